#include "text/displaycuts.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace velmora {

namespace {

// What a text cursor takes for the end of a block.
bool endsBlock(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

} // namespace

qsizetype DisplayCuts::firstCut(QStringView paragraph, qsizetype bound) {
    // A little of what follows, so a break at the bound is judged with its context.
    const QStringView reach = paragraph.first(std::min(paragraph.size(), bound + 16));
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, reach);
    lines.setPosition(bound);
    qsizetype at = lines.isAtBoundary() ? bound : lines.toPreviousBoundary();
    if (at > bound / 2)
        return at;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, reach);
    characters.setPosition(bound);
    at = characters.isAtBoundary() ? bound : characters.toPreviousBoundary();
    if (at > 0)
        return at;
    // One character longer than the bound: never inside a surrogate pair.
    return reach.at(bound - 1).isHighSurrogate() ? bound - 1 : bound;
}

QList<qsizetype> DisplayCuts::of(QStringView text, qsizetype bound) {
    QList<qsizetype> cuts;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && !endsBlock(text.at(end)))
            ++end;
        while (end - start > bound) {
            start += firstCut(text.sliced(start, end - start), bound);
            cuts.append(start);
        }
        start = end + 1;
    }
    return cuts;
}

} // namespace velmora
