#include "notes/noteedit.h"

namespace velmora {

namespace {

bool endsLine(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

} // namespace

NoteLine NoteLine::at(const QString &text, qsizetype position) {
    position = std::clamp<qsizetype>(position, 0, text.size());
    NoteLine line;
    qsizetype start = position;
    while (start > 0 && !endsLine(text.at(start - 1)))
        --start;
    // A CR LF is one terminator: the LF after a CR does not start a line of its own.
    if (start > 0 && start == position && position < text.size() && text.at(position) == u'\n' &&
        text.at(start - 1) == u'\r') {
        --start;
        while (start > 0 && !endsLine(text.at(start - 1)))
            --start;
    }
    line.start = start;
    qsizetype end = start;
    while (end < text.size() && !endsLine(text.at(end)))
        ++end;
    line.contentsEnd = end;
    if (end < text.size()) {
        if (text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n')
            ++end;
        ++end;
    }
    line.end = end;
    return line;
}

NoteMarkdown::Range NoteLine::linesOf(const QString &text, NoteMarkdown::Range selection) {
    const NoteLine first = at(text, selection.location);
    // The last character of a selection decides its last line, so one that ends right after a
    // line break takes in no further line.
    const qsizetype last = selection.length > 0 ? selection.end() - 1 : selection.location;
    const NoteLine final = at(text, std::max(last, first.start));
    return {first.start, std::max(final.end, first.end) - first.start};
}

} // namespace velmora
