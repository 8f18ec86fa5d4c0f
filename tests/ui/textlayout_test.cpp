/*
 * Checks how WrappedText breaks text into lines and cuts it at a line limit, through line counts,
 * label heights and painted pixels. The pixel test needs something to compare with, so
 * wholeTextPicture lays the same text out with QTextLayout directly and cuts the last line itself.
 * The picture helper then paints the WrappedText on a canvas of the same kind, and equal images
 * mean equal breaks, spacing and ellipsis.
 */
#include "ui/textlayout.h"

#include "ui/styledlabel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;

// A plain text's line feeds end lines wherever the kit wraps text: a note's excerpt of three list
// items reads as three lines, not as the items run together.
TEST(WrappedText, LineFeedsEndLines) {
    const struct {
        const char *name;
        QString text;
        // Zero sets no limit: the three list items give three lines with 0, two with 2 and one
        // with 1.
        int maxLines;
        int lines;
    } cases[] = {
        {"three list items", QStringLiteral("milk\nfresh bread\ncoffee"), 0, 3},
        {"cut at a line limit", QStringLiteral("milk\nfresh bread\ncoffee"), 2, 2},
        {"an empty line kept", QStringLiteral("milk\n\ncoffee"), 0, 3},
        {"no line feed", QStringLiteral("milk fresh bread coffee"), 0, 1},
        {"a line separator", QStringLiteral("milk\u2028coffee"), 0, 2},
        {"one line allowed", QStringLiteral("milk\nfresh bread\ncoffee"), 1, 1},
    };
    const QFont font;
    // At width 1000 none of these short texts needs wrapping, as the row without a line feed shows
    // with its single line, so each further line comes from a break character.
    for (const auto &c : cases)
        EXPECT_EQ(WrappedText(c.text, font, 0, 1000, Qt::AlignLeft, c.maxLines).lineCount(), c.lines) << c.name;
}

TEST(WrappedText, ALabelOfListItemsIsAsTallAsItsLines) {
    StyledLabel label(QStringLiteral("milk\nfresh bread\ncoffee"), Typography::Body);
    label.setWordWrap(true);
    StyledLabel single(QStringLiteral("milk fresh bread coffee"), Typography::Body);
    single.setWordWrap(true);
    // The bound is loose on purpose: three lines exceed two single heights whatever spacing lies
    // between them, so the test need not know the typography's spacing.
    EXPECT_GT(label.heightForWidth(1000), 2 * single.heightForWidth(1000));
}

namespace {

// The whole text laid out, its last allowed line given the rest of the text cut with an
// ellipsis: the lines a limited text must show, however little of it is laid out.
QImage wholeTextPicture(const QString &text, const QFont &font, qreal spacing, qreal width, int maxLines) {
    QTextOption option(Qt::AlignLeft);
    // A word wider than the line is broken inside rather than left to overflow, which the long
    // address without spaces depends on.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    const auto layOut = [&](const QString &laid, QTextLayout &layout) {
        QString withBreaks = laid;
        // QTextLayout ends a line at a line separator, not at a line feed. The swap is one
        // character for one, so positions in the layout are still valid in the original text.
        withBreaks.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(withBreaks);
        layout.setFont(font);
        option.setTextDirection(laid.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        // The limit must be at least 1 here: with 0 no line would be created and lineAt below
        // would be asked for line -1.
        while (layout.lineCount() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // The count already includes the line just created, so spacing goes between lines and
            // not above the first: three lines get two gaps.
            if (layout.lineCount() > 1)
                y += spacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        // Text is left over when the last line ends before the text does. The height is rounded up
        // so that an image of whole pixels holds the last line.
        return std::pair{std::ceil(y), last.textStart() + last.textLength() < laid.size()};
    };
    QTextLayout layout;
    auto [height, leftOver] = layOut(text, layout);
    QString shown = text;
    if (leftOver) {
        // Text can only be left over when the loop stopped at the limit, so line maxLines - 1
        // exists.
        const int start = layout.lineAt(maxLines - 1).textStart();
        QString rest = text.mid(start);
        // The rest must fit on one line, so its breaks become spaces first. With a limit of 2,
        // "milk\nfresh bread\ncoffee" has the rest "fresh bread\ncoffee", which is cut as "fresh
        // bread coffee".
        for (QChar &c : rest) {
            if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        }
        // The text before the last allowed line is kept as it was, and the second pass reuses the
        // same layout object, so the drawing below shows the cut version.
        shown = text.left(start) + QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        height = layOut(shown, layout).first;
    }
    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(0, 0));
    return picture;
}

QImage picture(const WrappedText &text, qreal width) {
    QImage picture(int(width), int(text.height()), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    text.paint(&painter, QPointF(0, 0));
    return picture;
}

// Cuts the final copy short to reach exactly the given size. The piece must not be empty, or the
// loop would never end.
QString repeated(const QString &piece, qsizetype size) {
    QString text;
    while (text.size() < size)
        text += piece;
    return text.left(size);
}

} // namespace

// A long text with a line limit lays out only a part of itself: the lines it shows are still
// those of the whole text, the last one cut where the whole text's rest is cut.
TEST(WrappedText, ALimitedLongTextShowsTheWholeTextsFirstLines) {
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"words", repeated(QStringLiteral("the team shared the quarter's draft numbers after the meeting "), 600)},
        {"short lines", repeated(QStringLiteral("milk\nbread\n\ncoffee and tea\n"), 600)},
        {"narrow letters", repeated(QStringLiteral("iiii llll ijil.. "), 600)},
        {"wide letters", repeated(QStringLiteral("WWMM mmww QQWW "), 600)},
        {"no spaces", repeated(QStringLiteral("https://example.org/a/very/long/address/"), 600)},
        {"Japanese", repeated(QStringLiteral("会議の資料と予定を確認しました。"), 600)},
        {"Arabic", repeated(QStringLiteral("مرحبا بالعالم هذا نص طويل "), 600)},
        {"a line break where the part ends",
         repeated(QStringLiteral("word "), 150) + QStringLiteral("\n") + repeated(QStringLiteral("word "), 450)},
        {"fewer lines than the limit", QStringLiteral("a short note\nof two lines")},
    };
    QFont font;
    // A size in pixels keeps the line breaks independent of the screen's resolution.
    font.setPixelSize(13);
    for (const auto &c : cases) {
        for (const int maxLines : {1, 2, 5}) {
            for (const qreal width : {120.0, 200.0, 480.0}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(maxLines) + " lines, width " +
                             std::to_string(int(width)));
                const WrappedText text(c.text, font, 3, width, Qt::AlignLeft, maxLines);
                const QImage expected = wholeTextPicture(c.text, font, 3, width, maxLines);
                EXPECT_EQ(text.height(), expected.height());
                EXPECT_EQ(picture(text, width), expected);
            }
        }
    }
}
