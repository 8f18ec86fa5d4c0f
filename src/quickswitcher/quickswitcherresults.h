#pragma once

#include "library/records.h"
#include "quickswitcher/quickswitcheritem.h"
#include "quickswitcher/quickswitcherscope.h"
#include "quickswitcher/quickswitchersection.h"
#include "text/searchmatches.h"
#include "workspace/workspacetool.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// Builds what the quick switcher lists from the query, the chip, the suggested tools, the notes
// (newest edit first) and the History items already loaded for the query. Sections keep the
// order of their sources (no scoring) and an empty section is left out. A note's title, preview
// and folded text are kept from one build to the next while its text and updatedAt stay the
// same, so typing over thousands of notes searches without summarising them again.
class QuickSwitcherResults {
public:
    static constexpr int kSuggestedTools = 3;
    static constexpr int kAllNotes = 4;
    static constexpr int kAllHistory = 4;
    static constexpr int kScopeNotes = 50;

    QList<QuickSwitcherSection> build(const QString &query, QuickSwitcherScope scope,
                                      const QList<WorkspaceTool> &suggestedTools, const QList<LibraryNote> &notes,
                                      const QList<QuickSwitcherItem> &history);

    // The item of a note: its first line that says something as the title, the rest flattened
    // as the detail; none for a blank note.
    static std::optional<QuickSwitcherItem> noteItem(const LibraryNote &note);

private:
    struct NoteEntry {
        QString text;
        QDateTime updatedAt;
        std::optional<QuickSwitcherItem> item;
        SearchableText searchable; // title, line feed, detail
    };
    const NoteEntry &entryOf(const LibraryNote &note);
    // The items of the notes, in order, at most limit; with terms only those holding every term.
    QList<QuickSwitcherItem> noteItems(const QList<LibraryNote> &notes, const QStringList &foldedTerms,
                                       std::optional<qsizetype> limit);
    // Forgets the notes no longer listed.
    void prune(const QList<LibraryNote> &notes);

    QHash<QUuid, NoteEntry> m_notes;
    // The last notes found. History's answer rebuilds the sections with the same notes and terms;
    // holding the list keeps its data from being changed or reused, so the same data is the same
    // notes.
    struct NotesFound {
        QList<LibraryNote> notes;
        QStringList foldedTerms;
        std::optional<qsizetype> limit;
        QList<QuickSwitcherItem> items;
    };
    std::optional<NotesFound> m_found;
};

} // namespace velmora
