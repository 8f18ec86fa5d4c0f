/*
 * Checks the typography functions against a hand-written table, then checks the fonts they yield.
 * The first test walks the table and compares weight, colour, size, spacing and padding for each
 * style and text size. The others look past the numbers: one asks Qt which font was matched for
 * code and for body text, and the last lays out real strings and measures the digit glyphs that
 * were drawn. Their results therefore depend on the fonts installed where they run.
 */
#include "ui/typography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The four-element arrays hold one value per text size, in the order position() gives, so a
// reordering of the text sizes needs these columns reordered too.
struct Row {
    Typography style;
    std::array<int, 4> sizes;
    QFont::Weight weight;
    ColorName color;
    std::array<int, 4> spacing;
    std::array<int, 4> fullLinePadding;
};

// The style table as the design gives it, written out independently of the code's own table.
const Row kRows[] = {
    {Typography::Title, {26, 28, 30, 32}, QFont::Bold, ColorName::TextPrimary, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {Typography::Description, {13, 15, 17, 19}, QFont::Normal, ColorName::TextSecondary, {2, 2, 3, 3}, {1, 1, 1, 1}},
    {Typography::SectionHeader, {13, 15, 17, 19}, QFont::DemiBold, ColorName::Accent, {2, 2, 3, 3}, {1, 1, 1, 1}},
    {Typography::Body, {13, 15, 17, 19}, QFont::Normal, ColorName::TextPrimary, {2, 2, 3, 3}, {1, 1, 1, 1}},
    {Typography::BodyEmphasis, {13, 15, 17, 19}, QFont::DemiBold, ColorName::TextPrimary, {2, 2, 3, 3}, {1, 1, 1, 1}},
    {Typography::CardTitle, {15, 17, 19, 21}, QFont::DemiBold, ColorName::TextPrimary, {2, 3, 3, 3}, {1, 1, 1, 1}},
    {Typography::Meta, {12, 13, 14, 15}, QFont::Normal, ColorName::TextTertiary, {1, 1, 1, 2}, {0, 0, 0, 1}},
    {Typography::Caption, {11, 12, 13, 14}, QFont::Normal, ColorName::TextTertiary, {1, 1, 1, 1}, {0, 0, 0, 0}},
    {Typography::Badge, {11, 12, 13, 14}, QFont::DemiBold, ColorName::TextOnAccent, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {Typography::Reading, {15, 17, 19, 21}, QFont::Normal, ColorName::TextPrimary, {5, 5, 6, 6}, {2, 2, 3, 3}},
    {Typography::NoteTitle, {22, 24, 26, 28}, QFont::Bold, ColorName::TextPrimary, {4, 5, 5, 6}, {2, 2, 2, 3}},
    {Typography::NoteHeading, {18, 20, 22, 24}, QFont::DemiBold, ColorName::TextPrimary, {3, 3, 3, 4}, {1, 1, 1, 2}},
    {Typography::NoteSubheading, {15, 17, 19, 21}, QFont::DemiBold, ColorName::TextPrimary, {2, 3, 3, 3}, {1, 1, 1, 1}},
    {Typography::Code, {14, 16, 18, 20}, QFont::Normal, ColorName::TextPrimary, {2, 2, 3, 3}, {1, 1, 1, 1}},
};

} // namespace

TEST(Typography, EveryStyleHasItsSizesWeightColourAndSpacingAtEachTextSize) {
    // A style added to the code without a row here stops the test at once, since the loop below
    // only visits styles that have a row. Rows are looked up by their style, so their order is
    // free.
    ASSERT_EQ(allTypographies().size(), int(std::size(kRows)));
    for (const Row &row : kRows) {
        const std::string name = toString(row.style).toStdString();
        EXPECT_EQ(weight(row.style), row.weight) << name;
        EXPECT_EQ(defaultColor(row.style), row.color) << name;
        for (TextSize size : allTextSizes()) {
            // One index serves all three arrays: for Body, position 2 means size 17, spacing 3 and
            // padding 1.
            const int i = position(size);
            EXPECT_EQ(pointSize(row.style, size), row.sizes[i]) << name << " " << i;
            EXPECT_EQ(lineSpacing(row.style, size), row.spacing[i]) << name << " " << i;
            EXPECT_EQ(fullLineHeightPadding(row.style, size), row.fullLinePadding[i]) << name << " " << i;
            const QFont font = fontFor(row.style, size);
            // The table's sizes are pixels to Qt: pixelSize() returns -1 for a font whose size was
            // set in points.
            EXPECT_EQ(font.pixelSize(), row.sizes[i]) << name;
            EXPECT_EQ(font.weight(), row.weight) << name;
        }
    }
}

TEST(Typography, CodeIsMonospacedAndTheRestSansSerifWithJapaneseBehindIt) {
    const QFont code = fontFor(Typography::Code, TextSize::Standard);
    // QFontInfo describes the font Qt matched, not the one requested, so this fails if the request
    // falls back to a proportional face.
    EXPECT_TRUE(QFontInfo(code).fixedPitch());
    const QFont body = fontFor(Typography::Body, TextSize::Standard);
    EXPECT_FALSE(QFontInfo(body).fixedPitch());
    // Japanese falls back to Noto Sans CJK JP when it is installed (the setup script installs it).
    if (QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP"))) {
        // Looks at the requested family list only; which font draws Japanese text is not tested
        // here.
        EXPECT_TRUE(body.families().contains(QStringLiteral("Noto Sans CJK JP")));
    }
    EXPECT_FALSE(body.families().isEmpty());
}

// Counts (meta) and badges keep each digit's width as a number changes, so a count does not
// jiggle while it is typed. Measured in the font that really draws the digits as they are laid
// out, beside English and beside Japanese text, at every text size.
TEST(Typography, CountsAndBadgesDrawTheirDigitsAtOneWidth) {
    const QString digits = QStringLiteral("0123456789");
    for (Typography style : {Typography::Meta, Typography::Badge}) {
        for (TextSize size : allTextSizes()) {
            for (const QString &around : {QStringLiteral("%1 / 5000 characters"), QStringLiteral("%1 / 5000 文字")}) {
                SCOPED_TRACE(toString(style).toStdString() + " " + toString(size).toStdString() + " " +
                             around.toStdString());
                // The digits replace %1, giving "0123456789 / 5000 characters", so all ten stand
                // in one unbroken stretch.
                QTextLayout layout(around.arg(digits), fontFor(style, size));
                // glyphRuns() has nothing to return until a line has been created between
                // beginLayout() and endLayout().
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                int runs = 0;
                for (const QGlyphRun &run : layout.glyphRuns()) {
                    const QRawFont font = run.rawFont();
                    const QList<quint32> glyphs = font.glyphIndexesForString(digits);
                    const QList<quint32> drawn = run.glyphIndexes();
                    // Glyph 0 means the font lacks that character. A run also counts only if it
                    // drew all ten digits, which passes over one holding just the Japanese words
                    // in a fallback font.
                    if (glyphs.contains(0) || !std::all_of(glyphs.begin(), glyphs.end(),
                                                           [&](quint32 glyph) { return drawn.contains(glyph); }))
                        continue;
                    ++runs;
                    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
                    // The advances follow the order of the digits string, so i is the digit itself
                    // and each is compared with the width of 0.
                    for (int i = 0; i < advances.size(); ++i)
                        EXPECT_DOUBLE_EQ(advances[i].x(), advances[0].x())
                            << font.familyName().toStdString() << " " << i;
                }
                // Without this, a layout in which no run matched would pass with no width
                // compared. Digits split between two fonts give 0 here and fail.
                EXPECT_EQ(runs, 1);
            }
        }
    }
}
