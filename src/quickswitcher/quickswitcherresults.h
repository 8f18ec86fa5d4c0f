#pragma once

#include "library/records.h"
#include "notes/notesstore.h"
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

#include <functional>
#include <optional>

namespace velmora {

// Builds what the quick switcher lists from the query, the chip, the suggested tools, the notes
// (newest edit first) and the History items already loaded for the query. Sections keep the
// order of their sources (no scoring) and an empty section is left out. Notes are searched in
// their folded texts (case and accents aside), as the notes list searches them, and their items
// are summarised only when a row is made (QuickSwitcherItem::summarized). A query that grows
// from the last one is looked for only in the notes the last one found.
class QuickSwitcherResults {
public:
    static constexpr int kSuggestedTools = 3;
    static constexpr int kAllNotes = 4;
    static constexpr int kAllHistory = 4;
    static constexpr int kScopeNotes = 50;

    // A note's text folded as NotesStore::folded does, and whether it has a title; the store keeps
    // them made, and gives none for a note it has not folded yet: the notes of a search are
    // listed once every one is folded. Without one the results make and keep them themselves.
    using Folding = std::function<std::optional<NotesStore::Searched>(const LibraryNote &note)>;
    explicit QuickSwitcherResults(Folding folding = {});

    QList<QuickSwitcherSection> build(const QString &query, QuickSwitcherScope scope,
                                      const QList<WorkspaceTool> &suggestedTools, const QList<LibraryNote> &notes,
                                      const QList<QuickSwitcherItem> &history);
    // Whether the last build left out the notes of its search because the store had not folded
    // every note yet: they are listed once it has.
    bool waitsForNotes() const { return m_waitsForNotes; }

private:
    std::optional<NotesStore::Searched> searched(const LibraryNote &note);
    // The items of the notes, in order, at most limit; with terms (folded) only those holding
    // every term.
    QList<QuickSwitcherItem> noteItems(const QList<LibraryNote> &notes, const QStringList &foldedTerms,
                                       std::optional<qsizetype> limit);
    // Forgets the foldings of the notes no longer listed.
    void prune(const QList<LibraryNote> &notes);

    Folding m_folding;
    struct Folded {
        QString text;
        NotesStore::Searched searched;
    };
    QHash<QUuid, Folded> m_folded; // without a folding given
    // The last notes found. Holding the list keeps its data from being changed or reused, so the
    // same data is the same notes.
    struct NotesFound {
        QList<LibraryNote> notes;
        QStringList foldedTerms;
        std::optional<qsizetype> limit;
        QList<qsizetype> matched; // indexes into notes
        QList<QString> folded;    // their folded texts, of a search with terms
        QList<QuickSwitcherItem> items;
    };
    std::optional<NotesFound> m_found;
    bool m_waitsForNotes = false;
};

} // namespace velmora
