#include "quickswitcher/quickswitcherresults.h"

#include "library/library.h"
#include "notes/notesummary.h"
#include "workspace/toolgroup.h"
#include "workspace/workspacepage.h"

#include <QCoreApplication>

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

} // namespace

std::optional<QuickSwitcherItem> QuickSwitcherResults::noteItem(const LibraryNote &note) {
    const QStringList leading = NoteSummary::leadingLines(note.text);
    if (leading.isEmpty())
        return std::nullopt;
    return QuickSwitcherItem{
        .kind = QuickSwitcherItem::Kind::note(note.id),
        .title = leading.first(),
        .detail = NoteSummary::preview(note.text),
        .date = note.updatedAt,
    };
}

const QuickSwitcherResults::NoteEntry &QuickSwitcherResults::entryOf(const LibraryNote &note) {
    auto found = m_notes.find(note.id);
    if (found != m_notes.end() && found->updatedAt == note.updatedAt &&
        (found->text.isSharedWith(note.text) || found->text == note.text))
        return *found;
    NoteEntry entry{.text = note.text, .updatedAt = note.updatedAt, .item = noteItem(note), .searchable = {}};
    if (entry.item)
        entry.searchable = SearchableText(entry.item->title + u'\n' + entry.item->detail);
    return *m_notes.emplace(note.id, std::move(entry));
}

QList<QuickSwitcherItem> QuickSwitcherResults::noteItems(const QList<LibraryNote> &notes,
                                                         const QStringList &foldedTerms,
                                                         std::optional<qsizetype> limit) {
    if (m_found && m_found->notes.isSharedWith(notes) && m_found->limit == limit && m_found->foldedTerms == foldedTerms)
        return m_found->items;
    QList<QuickSwitcherItem> items;
    for (const LibraryNote &note : notes) {
        if (limit && items.size() >= *limit)
            break;
        const NoteEntry &entry = entryOf(note);
        if (entry.item && entry.searchable.containsAll(foldedTerms))
            items.append(*entry.item);
    }
    m_found = NotesFound{notes, foldedTerms, limit, items};
    return items;
}

void QuickSwitcherResults::prune(const QList<LibraryNote> &notes) {
    if (m_notes.size() <= notes.size())
        return;
    QSet<QUuid> listed;
    listed.reserve(notes.size());
    for (const LibraryNote &note : notes)
        listed.insert(note.id);
    m_notes.removeIf([&](const auto &entry) { return !listed.contains(entry.key()); });
}

QList<QuickSwitcherSection> QuickSwitcherResults::build(const QString &query, QuickSwitcherScope scope,
                                                        const QList<WorkspaceTool> &suggestedTools,
                                                        const QList<LibraryNote> &notes,
                                                        const QList<QuickSwitcherItem> &history) {
    prune(notes);
    const std::optional<QStringList> terms = Library::searchTerms(query);
    const QStringList folded = terms ? SearchableText::foldTerms(*terms) : QStringList();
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
