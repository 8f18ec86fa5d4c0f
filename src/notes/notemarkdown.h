#pragma once

// Reads the Markdown of a note into flat spans for the styler: block styles, inline styles and
// the ranges of the markers themselves. No tree, no state between calls: the same text and
// stretch always give the same spans in the same order. Offsets are UTF-16 code units of the
// whole text.

#include <QList>
#include <QString>
#include <QUrl>

namespace velmora {

class NoteMarkdown {
public:
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        qsizetype end() const { return location + length; }
        bool operator==(const Range &) const = default;
    };

    struct ListMarker {
        enum class Kind { Bullet, Number, Checkbox };
        Kind kind = Kind::Bullet;
        // The marker as typed ("1.", "12)") of a numbered item.
        QString number;
        bool checked = false;
        int level = 0;
        bool operator==(const ListMarker &) const = default;
    };

    struct Style {
        enum class Kind {
            Heading,
            Link,
            ListMarker,
            Bold,
            Italic,
            Strikethrough,
            Code,
            CodeBlock,
            Quote,
            Done,
            Divider,
            Syntax,
            Fence
        };
        Kind kind = Kind::Syntax;
        int level = 0;                   // a heading's
        QUrl url;                        // a link's
        NoteMarkdown::ListMarker marker; // a list marker's
        bool operator==(const Style &) const = default;

        static Style of(Kind kind) { return {kind, 0, {}, {}}; }
        static Style heading(int level) { return {Kind::Heading, level, {}, {}}; }
        static Style link(QUrl url) { return {Kind::Link, 0, std::move(url), {}}; }
        static Style listMarker(NoteMarkdown::ListMarker marker) {
            return {Kind::ListMarker, 0, {}, std::move(marker)};
        }
    };

    struct Span {
        Range range;
        Style style;
        bool operator==(const Span &) const = default;
    };

    // The spans of a stretch of whole paragraphs of the text, in rule order.
    static QList<Span> spans(const QString &text, Range range);
    // The same when it is known whether a fenced block is open where the stretch starts (the
    // text above it is not read).
    static QList<Span> spans(const QString &text, Range range, bool openFence);
    // The fence lines ("```" or "~~~" after at most three spaces) within the range.
    static qsizetype countFences(const QString &text, Range range);
    // Whether the line that starts there is a fence line.
    static bool isFenceLine(const QString &text, qsizetype lineStart);
};

} // namespace velmora
