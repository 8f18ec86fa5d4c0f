#include "ui/textlayout.h"

#include "ui/styledlabel.h"

#include <QFont>

#include <gtest/gtest.h>

using namespace velmora;

// A plain text's line feeds end lines wherever the kit wraps text: a note's excerpt of three list
// items reads as three lines, not as the items run together.
TEST(WrappedText, LineFeedsEndLines) {
    const struct {
        const char *name;
        QString text;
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
    for (const auto &c : cases)
        EXPECT_EQ(WrappedText(c.text, font, 0, 1000, Qt::AlignLeft, c.maxLines).lineCount(), c.lines) << c.name;
}

TEST(WrappedText, ALabelOfListItemsIsAsTallAsItsLines) {
    StyledLabel label(QStringLiteral("milk\nfresh bread\ncoffee"), Typography::Body);
    label.setWordWrap(true);
    StyledLabel single(QStringLiteral("milk fresh bread coffee"), Typography::Body);
    single.setWordWrap(true);
    EXPECT_GT(label.heightForWidth(1000), 2 * single.heightForWidth(1000));
}
