#include "ui/resulttextview.h"

#include "support/testsupport.h"
#include "text/displaycuts.h"
#include "ui/environment.h"
#include "ui/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kCursor = QString(QChar(ResultTextView::kStreamingCursor));

struct ResultViewTest : ::testing::Test {
    ResultViewTest() {
        view.resize(600, 400);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    ResultTextView view;
};

// Records every change the document reports, to tell appends from replacements.
struct ChangeLog {
    explicit ChangeLog(QTextDocument *doc) {
        QObject::connect(doc, &QTextDocument::contentsChange, &context, [this](int position, int removed, int added) {
            changes.push_back({position, removed, added});
        });
    }
    // Ends the recording with the log.
    QObject context;
    struct Change {
        int position, removed, added;
    };
    std::vector<Change> changes;
};

} // namespace

TEST(ResultTextViewMarker, ListMarkersAreTheFourPrefixesOnly) {
    using M = ResultTextView::BulletMarker;
    struct Case {
        const char16_t *text;
        std::optional<M> expected;
    };
    const Case cases[] = {
        {u"- item", M{0, 1, 1}},
        {u"* item", M{0, 1, 1}},
        {u"\u2022 item", M{0, 1, 1}},
        {u"  - indented", M{2, 1, 1}},
        {u"\t* tabbed", M{1, 1, 1}},
        {u"\u30FB\u65E5\u672C\u8A9E", M{0, 1, 0}},
        {u"-word", std::nullopt},
        {u"\u2022word", std::nullopt},
        {u"1. numbered", std::nullopt},
        {u"\u2013 en dash", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"text - with hyphen", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResultTextView::bulletMarker(QStringView(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

// A preview elsewhere shows the bullet the view draws, not the hyphen or asterisk under it.
TEST(ResultTextViewMarker, APreviewDrawsTheBulletsOfListLines) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("- one\n- two"), QStringLiteral("\u2022 one\n\u2022 two")},
        {QStringLiteral("Intro\r\n  * nested\r\n\u2022 kept"),
         QStringLiteral("Intro\r\n  \u2022 nested\r\n\u2022 kept")},
        {QStringLiteral("\u30FB\u4F1A\u8B70\u2028- after a line separator"),
         QStringLiteral("\u30FB\u4F1A\u8B70\u2028\u2022 after a line separator")},
        {QStringLiteral("-dash\n1. number\na - b\n-"), QStringLiteral("-dash\n1. number\na - b\n-")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResultTextView::withDrawnBullets(c.text), c.expected) << c.text.toStdString();
}

TEST_F(ResultViewTest, AResultLongerThanTheViewShowsAScrollBarAndAShortOneNone) {
    view.setResult(QStringLiteral("A short result."), false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    QString longer;
    for (int line = 0; line < 200; ++line)
        longer += QStringLiteral("Line %1 of a long result.\n").arg(line);
    view.setResult(longer, false);
    EXPECT_TRUE(test::waitUntil([&] { return view.verticalScrollBar()->isVisible(); }));
    view.setResult(QStringLiteral("A short result."), false);
    EXPECT_TRUE(test::waitUntil([&] { return !view.verticalScrollBar()->isVisible(); }));
}

TEST_F(ResultViewTest, StreamingAppendsOnlyTheNewTailAndKeepsEarlierText) {
    view.setResult(QStringLiteral("Hello"), true);
    EXPECT_EQ(view.document()->toPlainText(), "Hello" + kCursor);
    EXPECT_TRUE(view.isReadOnly());

    ChangeLog log(view.document());
    view.setResult(QStringLiteral("Hello, w"), true);
    ASSERT_FALSE(log.changes.empty());
    // Only the old cursor and beyond were replaced: nothing before position 5 was touched.
    for (const auto &change : log.changes)
        EXPECT_GE(change.position, 5);
    EXPECT_EQ(view.document()->toPlainText(), "Hello, w" + kCursor);

    // A text that is not a continuation (the last letter changed) replaces the whole.
    log.changes.clear();
    view.setResult(QStringLiteral("Hello, x"), true);
    ASSERT_FALSE(log.changes.empty());
    EXPECT_EQ(log.changes.front().position, 0);
    EXPECT_EQ(view.document()->toPlainText(), "Hello, x" + kCursor);

    // The end of the run drops the cursor and makes the text editable.
    view.setResult(QStringLiteral("Hello, x."), false);
    EXPECT_EQ(view.document()->toPlainText(), "Hello, x.");
    EXPECT_FALSE(view.isReadOnly());
    EXPECT_FALSE(view.document()->isUndoAvailable());
}

// The run's end, with or without a last tail, only drops the typing cursor: a long result is
// never set again whole, and what the user types afterwards is theirs to undo.
TEST_F(ResultViewTest, TheRunsEndDropsTheCursorInPlace) {
    const QString streamed = QStringLiteral("word ").repeated(2000) + QStringLiteral("\n- an item");
    for (const QString &last : {streamed, streamed + QStringLiteral(" and its end.")}) {
        SCOPED_TRACE(last.size());
        view.setResult(QString(), false);
        view.setResult(streamed, true);
        ChangeLog log(view.document());
        view.setResult(last, false);
        ASSERT_FALSE(log.changes.empty());
        for (const auto &change : log.changes) {
            EXPECT_GE(change.position, streamed.size());
            EXPECT_LE(change.added, last.size() - streamed.size());
        }
        EXPECT_EQ(view.resultText(), last);
        EXPECT_EQ(view.shownText(), last);
        EXPECT_FALSE(view.isReadOnly());
        EXPECT_FALSE(view.isStreaming());
        // The cursor's colour went with it: the text's last letter is the reading text's.
        QTextCursor end(view.document());
        end.movePosition(QTextCursor::End);
        EXPECT_EQ(end.charFormat().foreground().color(), Environment::color(&view, ColorName::TextPrimary));
        // The list line's bullet is kept.
        EXPECT_TRUE(view.document()->lastBlock().blockFormat().leftMargin() > 0);

        EXPECT_FALSE(view.document()->isUndoAvailable());
        QSignalSpy edits(&view, &ResultTextView::edited);
        view.setFocus(Qt::MouseFocusReason);
        QTextCursor cursor = view.textCursor();
        cursor.movePosition(QTextCursor::End);
        view.setTextCursor(cursor);
        QTest::keyClicks(&view, QStringLiteral("!"));
        ASSERT_EQ(edits.size(), 1);
        EXPECT_EQ(edits.last().first().toString(), last + QStringLiteral("!"));
        view.document()->undo();
        EXPECT_EQ(view.resultText(), last);
        EXPECT_FALSE(view.document()->isUndoAvailable());
        view.clearFocus();
    }
}

TEST_F(ResultViewTest, TheCursorIsAccentColouredAndTheTextInTheReadingStyle) {
    Environment::setTextSize(&view, TextSize::Larger);
    view.setResult(QStringLiteral("Streaming"), true);
    const QTextBlock block = view.document()->lastBlock();
    QTextCharFormat textFormat, cursorFormat;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text().contains(kCursor))
            cursorFormat = it.fragment().charFormat();
        else
            textFormat = it.fragment().charFormat();
    }
    EXPECT_EQ(cursorFormat.foreground().color(), Environment::color(&view, ColorName::Accent));
    EXPECT_EQ(textFormat.foreground().color(), Environment::color(&view, ColorName::TextPrimary));
    EXPECT_EQ(textFormat.font().pixelSize(), pointSize(Typography::Reading, TextSize::Larger));
    EXPECT_EQ(block.blockFormat().lineHeight(), lineSpacing(Typography::Reading, TextSize::Larger));
}

TEST_F(ResultViewTest, ChangingTheTextSizeWhileStreamingRestylesAllAndKeepsTheCursor) {
    view.setResult(QStringLiteral("One\nTwo"), true);
    Environment::setTextSize(&view, TextSize::Largest);
    view.setResult(QStringLiteral("One\nTwo three"), true);
    EXPECT_EQ(view.document()->toPlainText(), "One\nTwo three" + kCursor);
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_EQ(it.fragment().charFormat().font().pixelSize(), 21);
    }
}

TEST_F(ResultViewTest, ReplacingClearsUndoAndUserEditsAreReportedWhole) {
    view.setResult(QStringLiteral("First result"), false);
    QSignalSpy edits(&view, &ResultTextView::edited);
    view.setFocus(Qt::MouseFocusReason);
    QTextCursor cursor = view.textCursor();
    cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    QTest::keyClicks(&view, QStringLiteral("!!"));
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits.last().first().toString(), "First result!!");
    EXPECT_TRUE(view.document()->isUndoAvailable());

    // Undo takes back the user's own typing, nothing older.
    view.document()->undo();
    EXPECT_EQ(view.document()->toPlainText(), "First result");
    EXPECT_FALSE(view.document()->isUndoAvailable());

    // A programmatic replace leaves no undo step leading back to the old text.
    view.setResult(QStringLiteral("Second result"), false);
    EXPECT_FALSE(view.document()->isUndoAvailable());
    view.document()->undo();
    EXPECT_EQ(view.document()->toPlainText(), "Second result");
}

TEST_F(ResultViewTest, TypingIsImpossibleWhileStreaming) {
    view.setResult(QStringLiteral("Growing"), true);
    QSignalSpy edits(&view, &ResultTextView::edited);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClicks(&view, QStringLiteral("xyz"));
    EXPECT_EQ(view.document()->toPlainText(), "Growing" + kCursor);
    EXPECT_EQ(edits.size(), 0);
}

TEST_F(ResultViewTest, BulletsGetAHangingIndentAndAreDrawnOnTheFirstLineOnly) {
    view.setBulletSpacing(6);
    const QString longItem = QStringLiteral("- ") + QString(QStringLiteral("wrapping words ")).repeated(30);
    view.setResult(QStringLiteral("Intro line\n") + longItem + QStringLiteral("\n  - indented\n1. number\n-word"),
                   false);
    QApplication::processEvents();
    const QTextBlock intro = view.document()->firstBlock();
    const QTextBlock item = intro.next();
    EXPECT_EQ(intro.blockFormat().leftMargin(), 0);
    EXPECT_GT(item.blockFormat().leftMargin(), 0);
    EXPECT_EQ(item.blockFormat().textIndent(), -item.blockFormat().leftMargin());
    EXPECT_EQ(item.blockFormat().bottomMargin(), 6);
    ASSERT_GT(item.layout()->lineCount(), 1);
    // Continuation lines start under the item's text, not under the marker.
    EXPECT_NEAR(item.layout()->lineAt(1).x(), item.blockFormat().leftMargin(), 1.0);

    const QList<QRectF> bullets = view.bulletRects();
    ASSERT_EQ(bullets.size(), 2); // the long item and the indented one; not "1." or "-word"
    const QTextLine firstLine = item.layout()->lineAt(0);
    const QRectF itemBounds = view.document()->documentLayout()->blockBoundingRect(item);
    EXPECT_LT(bullets[0].top(), itemBounds.top() + firstLine.height());
    EXPECT_EQ(bullets[0].width(), 5); // 15 px reading text: 0.34 x 15 rounds to 5
    // The indented item's bullet sits further right than the first.
    EXPECT_GT(bullets[1].left(), bullets[0].left());
}

TEST_F(ResultViewTest, CentredColumnWidthsFollowTheTextSize) {
    view.setCentered(true);
    view.setInset(QSizeF(16, 12));
    const std::array<qreal, 4> expected{672, 760, 852, 940};
    for (TextSize size : allTextSizes()) {
        Environment::setTextSize(&view, size);
        EXPECT_EQ(view.columnWidth(), expected[position(size)]);
    }
    Environment::setTextSize(&view, TextSize::Standard);
    view.resize(1200, 400);
    QApplication::processEvents();
    EXPECT_NEAR(view.horizontalInset(), (view.contentsRect().width() - 672) / 2.0, 0.5);
    EXPECT_EQ(view.viewport()->width(), 672);
    // Narrower than the column: just the inset.
    view.resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(view.horizontalInset(), 16);
    view.setCentered(false);
    EXPECT_EQ(view.columnWidth(), std::nullopt);
}

TEST_F(ResultViewTest, FocusComesOnlyFromAClickOrAKey) {
    view.setResult(QStringLiteral("Done"), false);
    view.activateWindow();
    QSignalSpy focus(&view, &ResultTextView::focusChanged);
    view.setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(view.isFocusedForEditing());
    EXPECT_TRUE(test::waitUntil([&] { return !view.hasFocus(); }));
    EXPECT_EQ(focus.size(), 0);

    view.setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(view.isFocusedForEditing());
    ASSERT_EQ(focus.size(), 1);
    EXPECT_TRUE(focus.last().first().toBool());
    view.clearFocus();
    EXPECT_FALSE(view.isFocusedForEditing());
    ASSERT_EQ(focus.size(), 2);
    EXPECT_FALSE(focus.last().first().toBool());
}

TEST_F(ResultViewTest, StreamingStartDropsFocus) {
    view.setResult(QStringLiteral("Old"), false);
    view.activateWindow();
    view.setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(view.hasFocus());
    view.setResult(QString(), true);
    EXPECT_TRUE(test::waitUntil([&] { return !view.hasFocus(); }));
    EXPECT_FALSE(view.isFocusedForEditing());
}

TEST_F(ResultViewTest, UpdatesDuringInputMethodCompositionWaitForTheNextOne) {
    view.setResult(QStringLiteral("Base"), false);
    view.setFocus(Qt::MouseFocusReason);
    QTextCursor cursor = view.textCursor();
    cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    QInputMethodEvent compose(QStringLiteral("\u306B\u307B"), {});
    QApplication::sendEvent(&view, &compose);
    view.setResult(QStringLiteral("Replaced"), false);
    EXPECT_TRUE(view.document()->toPlainText().startsWith(QStringLiteral("Base")));
    QInputMethodEvent commit;
    commit.setCommitString(QString());
    QApplication::sendEvent(&view, &commit);
    view.setResult(QStringLiteral("Replaced"), false);
    EXPECT_EQ(view.document()->toPlainText(), "Replaced");
}

TEST_F(ResultViewTest, SendToItemsJoinTheContextMenu) {
    struct Provider : TextMenuProvider {
        mutable int calls = 0;
        void addItems(QMenu *menu, QTextEdit *textView) const override {
            ++calls;
            EXPECT_NE(textView, nullptr);
            menu->insertAction(menu->actions().value(0), new QAction(QStringLiteral("Send to"), menu));
        }
    };
    auto provider = std::make_shared<Provider>();
    view.setSendTo(provider);
    view.setResult(QStringLiteral("Some text"), false);
    bool sawItem = false;
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            sawItem = !menu->actions().isEmpty() && menu->actions().first()->text() == "Send to";
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view.viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_EQ(provider->calls, 1);
    EXPECT_TRUE(sawItem);
}

TEST_F(ResultViewTest, HardTextsShowWithoutTrouble) {
    const QString texts[] = {
        QString(500, QChar(0x0301)),                                  // combining marks only
        QStringLiteral("\U0001F600\U0001F469\u200D\U0001F4BB emoji"), // emoji and a joiner sequence
        QStringLiteral("English \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 mixed"),
        QString(QStringLiteral("long ")).repeated(20000),
    };
    for (const QString &text : texts) {
        view.setResult(text.left(text.size() / 2), true);
        view.setResult(text, true);
        view.setResult(text, false);
        EXPECT_EQ(view.resultText(), text);
        EXPECT_EQ(view.shownText(), text);
        view.grab();
    }
}

namespace {

constexpr qsizetype kBound = DisplayCuts::kBlockLength;

qsizetype longestBlock(const QTextDocument *doc) {
    qsizetype longest = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length() - 1);
    return longest;
}

// Selects the text between two document positions.
void select(ResultTextView &view, int from, int to) {
    QTextCursor cursor(view.document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// The document position of an offset into a text shown with the given cuts.
int positionOf(const QList<qsizetype> &cuts, qsizetype offset) {
    return int(offset + std::count_if(cuts.begin(), cuts.end(), [&](qsizetype cut) { return cut <= offset; }));
}

// The document position where the first block after a cut starts, and its offset into the text
// shown.
std::optional<std::pair<int, qsizetype>> firstCut(const QTextDocument *doc, const QString &text) {
    qsizetype offset = 0;
    for (QTextBlock block = doc->firstBlock(); block.next().isValid(); block = block.next()) {
        offset += block.length() - 1;
        if (text.at(offset) != u'\n')
            return std::pair{block.next().position(), offset};
        ++offset;
    }
    return std::nullopt;
}

struct LongResult {
    const char *name;
    QString text;
    // Streamed this many characters a piece, each piece ending at a word's end where there are words.
    qsizetype piece;
    // Past this many characters, pieces of 64 times as long: a word at a time past the first
    // cuts' bound, the rest of a long paragraph faster.
    qsizetype wordByWordUntil = std::numeric_limits<qsizetype>::max();
};

QList<LongResult> longResults() {
    QString list = QStringLiteral("Intro\n- ") + QStringLiteral("item words ").repeated(600) +
                   QStringLiteral("\n- second item\nEnd.");
    return {
        {"Words85000WordByWord", QStringLiteral("word ").repeated(17000), 5, 4500},
        {"JapaneseWithoutSpaces", QStringLiteral("\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002").repeated(1500), 70},
        {"AListItemAmongShortLines", list, 33},
        {"OneWordLongerThanTheBound", QString(5000, u'x') + QStringLiteral(" end"), 40},
        {"ParagraphsAndACutOne",
         QStringLiteral("Short.\n\n") + QStringLiteral("long line ").repeated(700) + QStringLiteral("\nAfter."), 40},
    };
}

struct LongResultTest : ResultViewTest, ::testing::WithParamInterface<LongResult> {};

} // namespace

// A paragraph of any length is shown in blocks no longer than the bound while it streams and
// after, and what the view reports, copies and edits is the text as it came.
TEST_P(LongResultTest, IsShownInBoundedBlocksAndReportedAsItCame) {
    const LongResult &c = GetParam();
    view.setResult(QString(), false);
    qsizetype longestWhileStreaming = 0;
    for (qsizetype at = 0; at < c.text.size();) {
        at = std::min(c.text.size(), at + (at < c.wordByWordUntil ? c.piece : 64 * c.piece));
        view.setResult(c.text.first(at), true);
        longestWhileStreaming = std::max<qsizetype>(longestWhileStreaming, view.document()->lastBlock().length() - 1);
    }
    EXPECT_LE(longestWhileStreaming, kBound);
    EXPECT_LE(longestBlock(view.document()), kBound);
    EXPECT_EQ(view.resultText(), c.text);
    EXPECT_EQ(view.shownText(), c.text + kCursor);

    view.setResult(c.text, false);
    EXPECT_LE(longestBlock(view.document()), kBound);
    EXPECT_EQ(view.resultText(), c.text);
    EXPECT_EQ(view.shownText(), c.text);

    // Copied whole and across a cut.
    view.selectAll();
    EXPECT_EQ(view.selectedText(), c.text);
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), c.text);
    const auto cut = firstCut(view.document(), c.text);
    ASSERT_TRUE(cut);
    select(view, cut->first - 11, cut->first + 10);
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), c.text.sliced(cut->second - 10, 20));

    // Edited after the run: the edit is reported within the text as it came.
    QSignalSpy edits(&view, &ResultTextView::edited);
    view.setFocus(Qt::MouseFocusReason);
    QTextCursor end = view.textCursor();
    end.movePosition(QTextCursor::End);
    view.setTextCursor(end);
    QTest::keyClicks(&view, QStringLiteral("!"));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.last().first().toString(), c.text + QStringLiteral("!"));
    view.clearFocus();

    // Set whole (a new size restyles everything) it is cut as well.
    Environment::setTextSize(&view, TextSize::Larger);
    EXPECT_LE(longestBlock(view.document()), kBound);
    EXPECT_EQ(view.resultText(), c.text + QStringLiteral("!"));
    Environment::setTextSize(&view, TextSize::Standard);
}

INSTANTIATE_TEST_SUITE_P(Texts, LongResultTest, ::testing::ValuesIn(longResults()),
                         [](const ::testing::TestParamInfo<LongResult> &info) { return info.param.name; });

// A line break typed or pasted at or inside a piece of a cut paragraph is one of the text; a cut
// is none, so Backspace and Delete beside it take the character beside it; undo brings back the
// text as it was.
TEST_F(ResultViewTest, EditsAtACutChangeTheTextAsAtTheCharactersBesideIt) {
    const QString text = QStringLiteral("word ").repeated(1000);
    const QList<qsizetype> cuts = DisplayCuts::of(text);
    ASSERT_FALSE(cuts.isEmpty());
    const qsizetype cut = cuts.first();
    const int pieceStart = positionOf(cuts, cut);
    ASSERT_EQ(pieceStart, cut + 1);
    const QString pasted = QStringLiteral("A\nB");
    struct Case {
        const char *name;
        int position;
        std::function<void(ResultTextView &)> act;
        QString expected;
        // Whether the document gains no block but the line break's.
        bool noEmptyLine;
    };
    const auto key = [](Qt::Key k) { return [k](ResultTextView &v) { QTest::keyClick(&v, k); }; };
    const auto paste = [&](ResultTextView &v) {
        QApplication::clipboard()->setText(pasted);
        v.paste();
    };
    const Case cases[] = {
        {"Enter inside a piece", pieceStart + 5, key(Qt::Key_Return), QString(text).insert(cut + 5, u'\n'), true},
        {"Enter at a piece's start", pieceStart, key(Qt::Key_Return), QString(text).insert(cut, u'\n'), true},
        {"Enter at the end before a cut", pieceStart - 1, key(Qt::Key_Return), QString(text).insert(cut, u'\n'), true},
        {"Enter inside the first block", 3, key(Qt::Key_Return), QString(text).insert(3, u'\n'), true},
        {"paste inside a piece", pieceStart + 5, paste, QString(text).insert(cut + 5, pasted), false},
        {"paste at a piece's start", pieceStart, paste, QString(text).insert(cut, pasted), false},
        {"paste at the end before a cut", pieceStart - 1, paste, QString(text).insert(cut, pasted), false},
        {"Backspace at a piece's start", pieceStart, key(Qt::Key_Backspace), QString(text).remove(cut - 1, 1), false},
        {"Delete at the end before a cut", pieceStart - 1, key(Qt::Key_Delete), QString(text).remove(cut, 1), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setResult(QString(), false);
        view.setResult(text, false);
        const int blocks = view.document()->blockCount();
        QSignalSpy edits(&view, &ResultTextView::edited);
        view.setFocus(Qt::MouseFocusReason);
        QTextCursor cursor(view.document());
        cursor.setPosition(c.position);
        view.setTextCursor(cursor);
        c.act(view);
        ASSERT_FALSE(edits.isEmpty());
        EXPECT_EQ(edits.last().first().toString(), c.expected);
        EXPECT_EQ(view.resultText(), c.expected);
        if (c.noEmptyLine) {
            int empty = 0;
            for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next())
                empty += block.length() == 1 ? 1 : 0;
            EXPECT_EQ(empty, 0);
            EXPECT_LE(view.document()->blockCount(), blocks + 1);
        }
        view.document()->undo();
        EXPECT_EQ(view.resultText(), text);
        view.document()->redo();
        EXPECT_EQ(view.resultText(), c.expected);
        view.document()->undo();
        EXPECT_EQ(view.resultText(), text);
        view.clearFocus();
    }
}

// A piece of a cut paragraph that starts like a list line is no list paragraph: no bullet, no
// indent, no spacing; a cut list item keeps its hanging indent in every piece and its spacing
// after the last.
TEST_F(ResultViewTest, APieceOfACutParagraphIsNeverAListParagraphOfItsOwn) {
    view.setBulletSpacing(6);
    // A streaming reply's last paragraph is cut a little shorter than the bound: a line break
    // opportunity before the "-" within reach either way.
    const auto notAList = [](bool streamed) {
        return QString(streamed ? 1982 : 1998, u'x') + QStringLiteral(" - ") + QStringLiteral("y").repeated(300);
    };
    ASSERT_EQ(DisplayCuts::of(notAList(false)), QList<qsizetype>{1999});
    const QString item = QStringLiteral("- ") + QStringLiteral("item words ").repeated(400);
    ASSERT_GE(DisplayCuts::of(item).size(), 2);
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed);
        const QString text = notAList(streamed);
        view.setResult(QString(), false);
        if (streamed) {
            for (qsizetype at = 0; at < text.size(); at += 50)
                view.setResult(text.first(at), true);
        }
        view.setResult(text, false);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QApplication::processEvents();
        ASSERT_EQ(view.document()->blockCount(), 2);
        ASSERT_TRUE(view.document()->lastBlock().text().startsWith(QStringLiteral("- ")));
        EXPECT_EQ(view.resultText(), text);
        EXPECT_TRUE(view.bulletRects().isEmpty());
        EXPECT_EQ(view.document()->lastBlock().blockFormat().leftMargin(), 0);
        EXPECT_EQ(view.document()->lastBlock().blockFormat().bottomMargin(), 0);

        view.setResult(QString(), false);
        if (streamed) {
            for (qsizetype at = 0; at < item.size(); at += 24) {
                view.setResult(item.first(at), true);
                // No piece but the last has the paragraph's spacing after it, while it streams too.
                for (QTextBlock block = view.document()->firstBlock(); block.next().isValid(); block = block.next())
                    ASSERT_EQ(block.blockFormat().bottomMargin(), 0) << at;
            }
        }
        view.setResult(item, false);
        const QTextBlockFormat first = view.document()->firstBlock().blockFormat();
        EXPECT_GT(first.leftMargin(), 0);
        EXPECT_EQ(first.bottomMargin(), 0);
        for (QTextBlock block = view.document()->firstBlock().next(); block.isValid(); block = block.next()) {
            EXPECT_EQ(block.blockFormat().leftMargin(), first.leftMargin());
            EXPECT_EQ(block.blockFormat().textIndent(), 0);
            EXPECT_EQ(block.blockFormat().bottomMargin(), block.next().isValid() ? 0 : 6);
        }
        view.verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        EXPECT_EQ(view.bulletRects().size(), 1);
    }
}

// The centred column's width follows the view's without changing the document: the text is laid
// out again at the new width in its bounded blocks, and the margins beside the column scroll and
// select the text as the column does.
TEST_F(ResultViewTest, TheCentredColumnFollowsTheWidthWithoutChangingTheDocument) {
    view.setCentered(true);
    view.setInset(QSizeF(32, 24));
    view.resize(1200, 400);
    const QString text = QStringLiteral("word ").repeated(17000);
    view.setResult(text, false);
    QApplication::processEvents();
    ChangeLog log(view.document());
    for (int width : {1000, 1400, 700, 1200}) {
        view.resize(width, 400);
        QApplication::processEvents();
        EXPECT_NEAR(view.viewport()->width(),
                    std::min(672, view.contentsRect().width() - 64 - view.verticalScrollBar()->sizeHint().width()), 1);
    }
    EXPECT_TRUE(log.changes.empty());
    EXPECT_LE(longestBlock(view.document()), kBound);
    EXPECT_EQ(view.resultText(), text);

    // A wheel turned over the margin scrolls the text.
    const QPoint margin(10, 100);
    ASSERT_FALSE(view.viewport()->geometry().contains(margin));
    const int before = view.verticalScrollBar()->value();
    QWheelEvent wheel(margin, view.mapToGlobal(margin), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_GT(view.verticalScrollBar()->value(), before);
    // A click on the margin puts the cursor in the text beside it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, margin);
    EXPECT_TRUE(view.hasFocus());
    QTextCursor lineStart = view.textCursor();
    lineStart.movePosition(QTextCursor::StartOfLine);
    EXPECT_EQ(lineStart.position(), view.textCursor().position());
}
