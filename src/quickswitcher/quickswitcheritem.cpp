/*
 * Makes switcher results from pages and notes, filters them by search terms, and derives their ids
 * and icons from their kind. A note starts out with only its date and whole text; summarized()
 * later turns that text into a title and detail. matching() reads title and detail alone, so it
 * suits items that already have them.
 */
#include "quickswitcher/quickswitcheritem.h"

#include "core/uuid.h"
#include "notes/notesummary.h"
#include "text/searchmatches.h"

namespace velmora {

QuickSwitcherItem QuickSwitcherItem::page(const WorkspacePage &page) {
    const std::optional<WorkspaceTool> tool = page.workspaceTool();
    return QuickSwitcherItem{
        .kind = Kind::page(page),
        .title = page.title(),
        .detail = tool ? toolSummary(*tool) : QString(),
        .date = std::nullopt,
        .noteText = {},
    };
}

QuickSwitcherItem QuickSwitcherItem::note(const LibraryNote &note) {
    return QuickSwitcherItem{
        .kind = Kind::note(note.id), .title = {}, .detail = {}, .date = note.updatedAt, .noteText = note.text};
}

QuickSwitcherItem QuickSwitcherItem::summarized(bool detail) const {
    // A null text means there is nothing left to summarize. An empty text that is not null still
    // goes on and gets the new-note title.
    if (kind.type() != Kind::Type::Note || noteText.isNull())
        return *this;
    QuickSwitcherItem item = *this;
    // Marks the copy as done. The text is gone even without the detail, so calling
    // summarized(true) on the result of summarized(false) adds nothing; start from the original
    // item.
    item.noteText = QString();
    const QStringList leading = NoteSummary::leadingLines(noteText, 1);
    item.title = leading.isEmpty() ? NoteSummary::newNoteTitle() : leading.first();
    if (detail)
        item.detail = NoteSummary::preview(noteText);
    return item;
}

QList<QuickSwitcherItem> QuickSwitcherItem::matching(const QList<QuickSwitcherItem> &items, const QStringList &terms) {
    const QStringList folded = SearchableText::foldTerms(terms);
    if (folded.isEmpty())
        return items;
    QList<QuickSwitcherItem> matched;
    for (const QuickSwitcherItem &item : items) {
        // The line break stops a term from matching across the seam: title "Foo" and detail "Bar"
        // do not match "foobar". Separate terms may still be found one in each.
        if (SearchableText(item.title + u'\n' + item.detail).containsAll(folded))
            matched.append(item);
    }
    return matched;
}

QLatin1StringView QuickSwitcherItem::idPrefix(Kind::Type type) {
    switch (type) {
    case Kind::Type::Page: return QLatin1StringView("page-");
    case Kind::Type::Note: return QLatin1StringView("note-");
    case Kind::Type::History: return QLatin1StringView("history-");
    }
    return {};
}

QString QuickSwitcherItem::id() const {
    // A page item carries no UUID, so its id comes from the page itself.
    if (kind.type() == Kind::Type::Page)
        return idPrefix(Kind::Type::Page) + kind.page().id();
    return uuidString(kind.id(), idPrefix(kind.type()));
}

QString QuickSwitcherItem::symbol() const {
    switch (kind.type()) {
    case Kind::Type::Page: return kind.page().symbol();
    case Kind::Type::Note: return QStringLiteral("note.text");
    case Kind::Type::History: return toolSymbol(kind.tool());
    }
    return {};
}

} // namespace velmora
