#include "quickswitcher/quickswitcherresults.h"

#include "library/library.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "workspace/toolgroup.h"
#include "workspace/workspacepage.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

QList<QuickSwitcherItem> toolItems(const QList<WorkspaceTool> &tools) {
    QList<QuickSwitcherItem> items;
    items.reserve(tools.size());
    for (WorkspaceTool tool : tools)
        items.append(QuickSwitcherItem::page(WorkspacePage::tool(tool)));
    return items;
}

void appendUnlessEmpty(QList<QuickSwitcherSection> &sections, QuickSwitcherSection section) {
    if (!section.items.isEmpty())
        sections.append(std::move(section));
}

// A note without a title line (blank, or block markers alone) is listed neither on open nor by a search.
bool hasTitle(const LibraryNote &note) {
    return NoteSummary::hasTitle(note.text);
}

} // namespace

QuickSwitcherResults::QuickSwitcherResults(Folding folding) : m_folding(std::move(folding)) {}

std::optional<NotesStore::Searched> QuickSwitcherResults::searched(const LibraryNote &note) {
    if (m_folding)
        return m_folding(note);
    Folded &cached = m_folded[note.id];
    if (!cached.text.isSharedWith(note.text) && (cached.text.isNull() || cached.text != note.text)) {
        cached.text = note.text;
        QString folded = NotesStore::folded(note.text);
        const NotesStore::Searched::Units units = NotesStore::Searched::unitsOf(folded);
        cached.searched = {std::move(folded), hasTitle(note), units};
    }
    return cached.searched;
}

QList<QuickSwitcherItem> QuickSwitcherResults::noteItems(const QList<LibraryNote> &notes,
                                                         const QStringList &foldedTerms,
                                                         std::optional<qsizetype> limit) {
    if (m_found && m_found->notes.isSharedWith(notes) && m_found->limit == limit && m_found->foldedTerms == foldedTerms)
        return m_found->items;
    NotesFound found{notes, foldedTerms, limit, {}, {}, {}};
    if (foldedTerms.isEmpty()) {
        // The first notes with a title: a handful, summarised at once to know that they have one.
        for (qsizetype i = 0; i < notes.size() && (!limit || found.items.size() < *limit); ++i) {
            if (!hasTitle(notes.at(i)))
                continue;
            found.matched.append(i);
            found.items.append(QuickSwitcherItem::note(notes.at(i)));
        }
        m_found = found;
        return found.items;
    }
    // A term made of marks alone folds to nothing and is in no note.
    if (foldedTerms.contains(QString())) {
        m_found = found;
        return {};
    }
    // Every note that holds the longer terms held the shorter ones the last search looked for.
    const auto narrows = [&](const QStringList &before) {
        if (before.isEmpty())
            return false;
        for (const QString &shorter : before) {
            // An empty term is in every term but matched no note: it never narrows.
            if (shorter.isEmpty())
                return false;
            if (std::none_of(foldedTerms.cbegin(), foldedTerms.cend(),
                             [&](const QString &term) { return term.contains(shorter); }))
                return false;
        }
        return true;
    };
    QList<qsizetype> candidates;
    const bool fromLast =
        m_found && m_found->notes.isSharedWith(notes) && !m_found->limit && !limit && narrows(m_found->foldedTerms);
    if (fromLast)
        candidates = m_found->matched;
    std::vector<QStringMatcher> matchers;
    std::vector<NotesStore::Searched::Units> termUnits;
    matchers.reserve(foldedTerms.size());
    for (const QString &term : foldedTerms) {
        matchers.emplace_back(term, Qt::CaseSensitive);
        termUnits.push_back(NotesStore::Searched::unitsOf(term));
    }
    // The last search's notes all had a title: only a fresh search asks, and only it has each
    // note's units at hand.
    const auto holdsAll = [&](const NotesStore::Searched &note) {
        const QString &folded = note.folded;
        for (std::size_t k = 0; k < matchers.size(); ++k) {
            if (!fromLast && !note.mayHold(termUnits[k]))
                return false;
            // One character is found by the vectorised search, many times faster over a note
            // without it than a matcher's skip table, which moves one character at a time then.
            const QString &term = foldedTerms.at(qsizetype(k));
            if ((term.size() == 1 ? folded.indexOf(term.front()) : matchers[k].indexIn(folded)) < 0)
                return false;
        }
        return fromLast || note.hasTitle;
    };
    const qsizetype count = fromLast ? candidates.size() : notes.size();
    // A grown query keeps most of the notes the last one found.
    if (fromLast) {
        found.matched.reserve(count);
        found.folded.reserve(count);
    }
    QList<qsizetype> kept; // of a grown query: which of the last notes found
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype i = fromLast ? candidates.at(k) : k;
        if (limit && found.matched.size() >= *limit)
            break;
        // The last notes found keep their folded texts at hand, without a lookup per note.
        const std::optional<NotesStore::Searched> folded =
            fromLast ? NotesStore::Searched{m_found->folded.at(k), true} : searched(notes.at(i));
        if (!folded) {
            // Listed whole once the store has folded every note, never a part that grows.
            m_found.reset();
            m_waitsForNotes = true;
            return {};
        }
        const NotesStore::Searched &note = *folded;
        if (holdsAll(note)) {
            found.matched.append(i);
            found.folded.append(note.folded);
            if (fromLast)
                kept.append(k);
        }
    }
    if (fromLast && found.matched.size() == count) {
        // Every note found again: the same items, shared rather than copied one by one.
        found.items = m_found->items;
    } else {
        found.items.reserve(found.matched.size());
        for (qsizetype n = 0; n < found.matched.size(); ++n) {
            // A note found again keeps its item.
            found.items.append(fromLast ? m_found->items.at(kept.at(n))
                                        : QuickSwitcherItem::note(notes.at(found.matched.at(n))));
        }
    }
    m_found = found;
    return found.items;
}

void QuickSwitcherResults::prune(const QList<LibraryNote> &notes) {
    if (m_folded.size() <= notes.size())
        return;
    QSet<QUuid> listed;
    listed.reserve(notes.size());
    for (const LibraryNote &note : notes)
        listed.insert(note.id);
    m_folded.removeIf([&](const auto &entry) { return !listed.contains(entry.key()); });
}

QList<QuickSwitcherSection> QuickSwitcherResults::build(const QString &query, QuickSwitcherScope scope,
                                                        const QList<WorkspaceTool> &suggestedTools,
                                                        const QList<LibraryNote> &notes,
                                                        const QList<QuickSwitcherItem> &history) {
    m_waitsForNotes = false;
    prune(notes);
    const std::optional<QStringList> terms = Library::searchTerms(query);
    QStringList folded;
    for (const QString &term : terms.value_or(QStringList())) {
        const QString foldedTerm = NotesStore::folded(term);
        if (!folded.contains(foldedTerm))
            folded.append(foldedTerm);
    }
    const auto section = [](const QString &id, QString title, QList<QuickSwitcherItem> items) {
        return QuickSwitcherSection{id, std::move(title), std::move(items)};
    };
    QList<QuickSwitcherSection> sections;
    switch (scope) {
    case QuickSwitcherScope::All:
        if (!terms) {
            appendUnlessEmpty(sections, QuickSwitcherSection::of(QuickSwitcherScope::Tools,
                                                                 toolItems(suggestedTools.first(std::min<qsizetype>(
                                                                     kSuggestedTools, suggestedTools.size())))));
            appendUnlessEmpty(sections,
                              QuickSwitcherSection::of(QuickSwitcherScope::Notes, noteItems(notes, {}, kAllNotes)));
            appendUnlessEmpty(
                sections, QuickSwitcherSection::of(QuickSwitcherScope::History,
                                                   history.first(std::min<qsizetype>(kAllHistory, history.size()))));
        } else {
            const QList<QuickSwitcherItem> pages{
                QuickSwitcherItem::page(WorkspacePage::home()), QuickSwitcherItem::page(WorkspacePage::notes()),
                QuickSwitcherItem::page(WorkspacePage::history()), QuickSwitcherItem::page(WorkspacePage::settings())};
            appendUnlessEmpty(sections, section(QStringLiteral("pages"),
                                                QCoreApplication::translate(
                                                    "QuickSwitcher", "Pages",
                                                    "Quick switcher section: Home, Notes, History and Settings"),
                                                QuickSwitcherItem::matching(pages, *terms)));
            appendUnlessEmpty(sections,
                              QuickSwitcherSection::of(QuickSwitcherScope::Tools,
                                                       QuickSwitcherItem::matching(toolItems(allTools()), *terms)));
            appendUnlessEmpty(
                sections, QuickSwitcherSection::of(QuickSwitcherScope::Notes, noteItems(notes, folded, std::nullopt)));
            appendUnlessEmpty(sections, QuickSwitcherSection::of(QuickSwitcherScope::History, history));
        }
        break;
    case QuickSwitcherScope::Tools:
        if (!terms) {
            for (ToolGroup group : allToolGroups())
                appendUnlessEmpty(sections,
                                  section(toolGroupId(group), toolGroupTitle(group), toolItems(toolGroupTools(group))));
        } else {
            appendUnlessEmpty(sections,
                              QuickSwitcherSection::of(QuickSwitcherScope::Tools,
                                                       QuickSwitcherItem::matching(toolItems(allTools()), *terms)));
        }
        break;
    case QuickSwitcherScope::Notes:
        appendUnlessEmpty(sections,
                          QuickSwitcherSection::of(
                              QuickSwitcherScope::Notes,
                              noteItems(notes, folded, terms ? std::nullopt : std::optional<qsizetype>(kScopeNotes))));
        break;
    case QuickSwitcherScope::History:
        appendUnlessEmpty(sections, QuickSwitcherSection::of(QuickSwitcherScope::History, history));
        break;
    }
    return sections;
}

} // namespace velmora
