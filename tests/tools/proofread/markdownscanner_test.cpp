/*
 * Runs MarkdownScanner::scan over small tables of Markdown and compares the two lists it returns:
 * the blocks of prose and the protected ranges. Both hold half-open offsets into the scanned text,
 * counted in UTF-16 units. Blocks are compared as offsets with a kind, while protected ranges are
 * first turned into the text they cover, so a failing row shows what was cut. The first two tests
 * take line structure and inline syntax apart; the last one checks order and size of the ranges on
 * one mixed text.
 */
#include "tools/proofread/markdownscanner.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora;
using Kind = MarkdownScanner::BlockKind;
using Block = MarkdownScanner::Block;

namespace velmora {
// gtest finds PrintTo through the namespace of the argument's type, so both overloads have to
// stand in velmora. In the unnamed namespace below they would not be found when a failure is
// printed.
inline void PrintTo(const TextRange &r, std::ostream *os) {
    *os << '[' << r.start << ',' << r.end << ')';
}
inline void PrintTo(const MarkdownScanner::Block &b, std::ostream *os) {
    *os << '[' << b.range.start << ',' << b.range.end << ") kind " << int(b.kind);
}
} // namespace velmora

namespace {

// The texts of the ranges, for readable expectations.
QStringList texts(const QString &text, const QList<TextRange> &ranges) {
    // The order of the ranges is kept, and overlapping ranges each give their full text, so one
    // character can turn up in two entries.
    QStringList out;
    for (const TextRange &r : ranges)
        out.append(text.sliced(r.start, r.length()));
    return out;
}

} // namespace

TEST(MarkdownScanner, CutsBlocksAndProtectsLinePrefixes) {
    // In the task item row the prefix takes 0 to 6 and the item runs from 6, over the line end at
    // 14 and the indent at 15, to 25. One block thus covers both lines, and the indent inside it
    // is protected on its own. The brackets of the box appear twice, once in the prefix and once
    // as single characters after all prefixes, so protected ranges may overlap and need not be in
    // text order.
    const struct {
        const char *name;
        QString text;
        // Line ends count towards the offsets. In the CRLF row the pair takes 3 and 4, so the
        // paragraph starts at 5; the lone CR at 6 ends a line inside that paragraph, which runs on
        // to 8.
        QList<Block> blocks;
        QStringList protectedTexts;
    } cases[] = {
        {"empty", QString(), {}, {}},
        {"one sentence", QStringLiteral("It works."), {{{0, 9}, Kind::Paragraph}}, {}},
        {"two plain lines are one paragraph", QStringLiteral("One line\nand more."), {{{0, 18}, Kind::Paragraph}}, {}},
        {"heading, then a paragraph",
         QStringLiteral("# Title\nBody text."),
         {{{2, 7}, Kind::Heading}, {{8, 18}, Kind::Paragraph}},
         {QStringLiteral("# ")}},
        {"task item continued on an indented line",
         QStringLiteral("- [ ] Buy milk\n  and eggs"),
         {{{6, 25}, Kind::ListItem}},
         {QStringLiteral("- [ ] "), QStringLiteral("  "), QStringLiteral("["), QStringLiteral("]")}},
        {"ordered items with a parenthesis",
         QStringLiteral("1) First\n2) Second"),
         {{{3, 8}, Kind::ListItem}, {{12, 18}, Kind::ListItem}},
         {QStringLiteral("1) "), QStringLiteral("2) ")}},
        {"ten digits are no list marker", QStringLiteral("1234567890. Done"), {{{0, 16}, Kind::Paragraph}}, {}},
        {"quote marker", QStringLiteral("> Quoted words"), {{{2, 14}, Kind::Paragraph}}, {QStringLiteral("> ")}},
        {"nested quote markers together",
         QStringLiteral(">> Deep"),
         {{{3, 7}, Kind::Paragraph}},
         {QStringLiteral(">> ")}},
        {"blank line separates",
         QStringLiteral("One.\n\nTwo."),
         {{{0, 4}, Kind::Paragraph}, {{6, 10}, Kind::Paragraph}},
         {}},
        {"rule separates",
         QStringLiteral("One.\n---\nTwo."),
         {{{0, 4}, Kind::Paragraph}, {{9, 13}, Kind::Paragraph}},
         {}},
        {"digits-only line separates",
         QStringLiteral("One.\n2024\nTwo."),
         {{{0, 4}, Kind::Paragraph}, {{10, 14}, Kind::Paragraph}},
         {}},
        {"fenced code is skipped",
         QStringLiteral("```\ncode here\n```\nAfter it."),
         {{{18, 27}, Kind::Paragraph}},
         {QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("`"),
          QStringLiteral("`")}},
        {"tilde line closes a backtick fence",
         QStringLiteral("```\ncode\n~~~\nAfter."),
         {{{13, 19}, Kind::Paragraph}},
         {QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("~"), QStringLiteral("~"),
          QStringLiteral("~")}},
        {"unclosed fence leaves the rest unchecked",
         QStringLiteral("Before.\n~~~\nNever checked."),
         {{{0, 7}, Kind::Paragraph}},
         {QStringLiteral("~"), QStringLiteral("~"), QStringLiteral("~")}},
        {"table row", QStringLiteral("| a | b |"), {}, {}},
        {"heading marker without a space", QStringLiteral("#tag words"), {{{0, 10}, Kind::Paragraph}}, {}},
        {"ideographic spaces lead a Japanese line",
         QStringLiteral("\u3000\u3000本日は晴天です。"),
         {{{2, 10}, Kind::Paragraph}},
         {QStringLiteral("\u3000\u3000")}},
        {"heading without text", QStringLiteral("## \nText"), {{{4, 8}, Kind::Paragraph}}, {}},
        {"CRLF and a lone CR end lines",
         QStringLiteral("# A\r\nB\rC"),
         {{{2, 3}, Kind::Heading}, {{5, 8}, Kind::Paragraph}},
         {QStringLiteral("# ")}},
        {"line and paragraph separators end lines",
         QStringLiteral("# A\u2028B\u2029- C"),
         {{{2, 3}, Kind::Heading}, {{4, 5}, Kind::Paragraph}, {{8, 9}, Kind::ListItem}},
         {QStringLiteral("# "), QStringLiteral("- ")}},
    };
    // Skipped lines differ in what they leave behind: a closed code fence gives six single
    // protected marks but no range for the code between them, whereas a table row or a rule gives
    // nothing in either list.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const MarkdownScanner::Scan scan = MarkdownScanner::scan(c.text);
        EXPECT_EQ(scan.blocks, c.blocks);
        EXPECT_EQ(texts(c.text, scan.protectedRanges), c.protectedTexts);
    }
}

TEST(MarkdownScanner, ProtectsInlineSyntaxAndAddresses) {
    // An address in a link target is listed twice, inside the closing part of the link and again
    // by itself. A full stop, comma or bracket next to an address stays outside it. In Japanese
    // text the address ends at the first Japanese character, as no space marks its end.
    const struct {
        const char *name;
        QString text;
        QStringList protectedTexts;
    } cases[] = {
        {"code span as a whole", QStringLiteral("Run `npm install` now."), {QStringLiteral("`npm install`")}},
        {"backtick without a partner", QStringLiteral("A ` alone."), {QStringLiteral("`")}},
        {"link brackets and target; its text stays checkable",
         QStringLiteral("See [docs](/guide) here."),
         {QStringLiteral("["), QStringLiteral("](/guide)")}},
        {"underscore and asterisks one by one",
         QStringLiteral("snake_case and *bold*"),
         {QStringLiteral("_"), QStringLiteral("*"), QStringLiteral("*")}},
        {"address inside a link target too",
         QStringLiteral("Open [docs](https://example.com/docs)."),
         {QStringLiteral("["), QStringLiteral("](https://example.com/docs)"),
          QStringLiteral("https://example.com/docs")}},
        {"sentence's full stop stays out",
         QStringLiteral("Go to www.example.org."),
         {QStringLiteral("www.example.org")}},
        {"bare domain with a path",
         QStringLiteral("It is at example.com/a?b=1, now"),
         {QStringLiteral("example.com/a?b=1")}},
        {"e-mail address", QStringLiteral("Mail ann.lee@example.co.uk!"), {QStringLiteral("ann.lee@example.co.uk")}},
        {"parenthesised address",
         QStringLiteral("(see https://example.net/x)"),
         {QStringLiteral("https://example.net/x")}},
        {"address in Japanese text",
         QStringLiteral("詳しくはhttps://example.com/docsを見てください。"),
         {QStringLiteral("https://example.com/docs")}},
        {"no address in ordinary words", QStringLiteral("Use e.g. this file.txt and Mr.Smith."), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(c.text, MarkdownScanner::scan(c.text).protectedRanges), c.protectedTexts);
    }
}

TEST(MarkdownScanner, BlocksAlwaysHoldALetterAndNeverOverlap) {
    // Mixes characters that are easy to miscount: an emoji of two UTF-16 units, a combining
    // accent, CRLF, a lone CR and a full-width digit. The four blocks are the heading, the item
    // with its indented second line, the numbered item and the last paragraph; the fence and the
    // table row add none.
    const QString text = QStringLiteral("# Héading 😀\r\n\r\n- item one\n  goes on\n1. ２番目\n```\nx\n```\n| t |\n"
                                        "Last e\u0301 line\rwith CR");
    const MarkdownScanner::Scan scan = MarkdownScanner::scan(text);
    // Fatal on a mismatch, because blocks 0 and 3 are indexed further down.
    ASSERT_EQ(scan.blocks.size(), 4);
    qsizetype end = 0;
    for (const Block &block : scan.blocks) {
        // Each start is held against the end of the block before, so blocks may touch but have to
        // rise through the text.
        EXPECT_GE(block.range.start, end);
        EXPECT_GT(block.range.length(), 0);
        end = block.range.end;
    }
    for (const TextRange &range : scan.protectedRanges)
        EXPECT_GT(range.length(), 0);
    // The heading stops before its CRLF, while the lone CR stays inside the last paragraph because
    // both of its lines belong to one block.
    EXPECT_EQ(texts(text, {scan.blocks[0].range, scan.blocks[3].range}),
              (QStringList{QStringLiteral("Héading 😀"), QStringLiteral("Last e\u0301 line\rwith CR")}));
}
