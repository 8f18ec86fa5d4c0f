#include "ui/longtextview.h"

#include "support/testsupport.h"
#include "ui/environment.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Words to a length, one paragraph.
QString words(qsizetype length, const QString &word = QStringLiteral("meeting ")) {
    QString text;
    text.reserve(length + word.size());
    while (text.size() < length)
        text += word;
    text.truncate(length);
    return text;
}

// The lengths of the blocks a text is shown in: its paragraphs, cut.
QList<qsizetype> blockLengths(const QString &text, const QList<qsizetype> &cuts) {
    QList<qsizetype> starts = cuts;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\n')
            starts.append(i + 1);
    std::sort(starts.begin(), starts.end());
    QList<qsizetype> lengths;
    qsizetype from = 0;
    for (qsizetype start : std::as_const(starts)) {
        lengths.append(start - from - (start > 0 && text.at(start - 1) == u'\n' ? 1 : 0));
        from = start;
    }
    lengths.append(text.size() - from);
    return lengths;
}

struct Shown {
    Shown() {
        view.resize(600, 400);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Waits for a paint of what is on screen now.
    void painted() {
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    LongTextView view;
};

} // namespace

// However long a paragraph, no block is longer than the bound: cut after a word where a line may
// break, else between characters (a long run without spaces, Japanese, a pair of surrogates).
TEST(LongTextView, NoBlockIsLongerThanTheBound) {
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char *name;
        QString text;
        bool afterSpaces;
    };
    const Case cases[] = {
        {"a paragraph of words", words(1'400'000), true},
        {"paragraphs of words", words(5000) + u'\n' + words(300) + u'\n' + words(9000), true},
        {"no break at all", QString(20'000, u'x'), false},
        {"Japanese", words(50'000, QStringLiteral("東京での会議の資料を共有します。")), false},
        {"surrogate pairs", words(9001, emoji), false},
        {"a short text", QStringLiteral("Thank you."), true},
    };
    for (const Case &c : cases) {
        const QList<qsizetype> cuts = LongTextView::cutsOf(c.text);
        for (qsizetype length : blockLengths(c.text, cuts))
            EXPECT_LE(length, LongTextView::kBlockLength) << c.name;
        EXPECT_TRUE(std::is_sorted(cuts.cbegin(), cuts.cend())) << c.name;
        for (qsizetype cut : cuts) {
            ASSERT_GT(cut, 0) << c.name;
            EXPECT_FALSE(c.text.at(cut).isLowSurrogate()) << c.name;
            if (c.afterSpaces) {
                EXPECT_EQ(c.text.at(cut - 1), u' ') << c.name << " at " << cut;
            }
        }
        if (c.text.size() > LongTextView::kBlockLength && !c.text.contains(u'\n')) {
            // As few blocks as the bound allows, give or take one.
            EXPECT_GE(cuts.size() + 1, c.text.size() / LongTextView::kBlockLength) << c.name;
        }
    }
    // A break is never made where a line can't break: a Japanese cut falls between characters a
    // line may break between.
    const QString japanese = words(20'000, QStringLiteral("東京での会議の資料を共有します。"));
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, japanese);
    for (qsizetype cut : LongTextView::cutsOf(japanese)) {
        lines.setPosition(cut);
        EXPECT_TRUE(lines.isAtBoundary()) << cut;
    }
}

// A text of 1.4 million characters in one paragraph, shown and scrolled: only the blocks on
// screen are laid out, none longer than the bound, wherever the view stands.
TEST(LongTextView, ShowingALongParagraphLaysOutWhatIsOnScreen) {
    Shown shown;
    LongTextView &view = shown.view;
    const QString text = words(1'400'000);
    view.setText(text);
    shown.painted();
    EXPECT_EQ(view.text(), text);
    EXPECT_GT(view.laidOutCharacters(), 0);
    // What fills 400 pixels and the last page (the scroll bar's range) at most.
    const qsizetype bound = 8 * LongTextView::kBlockLength;
    EXPECT_LE(view.laidOutCharacters(), bound);
    EXPECT_LE(view.longestLaidOutBlock(), LongTextView::kBlockLength);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    shown.painted();
    EXPECT_LE(view.laidOutCharacters(), 2 * bound);
    EXPECT_LE(view.longestLaidOutBlock(), LongTextView::kBlockLength);
    // Wider: laid out again, still only what is shown.
    view.resize(900, 400);
    shown.painted();
    EXPECT_LE(view.laidOutCharacters(), 2 * bound);
}

// A selection across a cut copies the text as given: the cut adds no line break.
TEST(LongTextView, ASelectionAcrossACutCopiesTheTextAsGiven) {
    Shown shown;
    LongTextView &view = shown.view;
    const QString text = words(10'000, QStringLiteral("alpha beta\ngamma ")) + words(9000);
    view.setText(text);
    ASSERT_FALSE(view.cuts().isEmpty());
    const qsizetype cut = view.cuts().first();
    // From 30 characters before the first cut to 30 after it: one separator more in the document.
    QTextCursor cursor(view.document());
    cursor.setPosition(int(cut - 30));
    cursor.setPosition(int(cut + 31), QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    EXPECT_EQ(view.selectedText(), text.mid(cut - 30, 60));
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(cut - 30, 60));
    // The text's own line breaks stay.
    view.selectAll();
    EXPECT_EQ(view.selectedText(), text);
}

// The search terms are marked in the blocks on screen as they come, a match far on only once
// it is shown; a match that a cut would split is marked whole.
TEST(LongTextView, MarksTheTermsInTheBlocksOnScreen) {
    Shown shown;
    LongTextView &view = shown.view;
    QString text = words(400'000);
    text.replace(10, 6, QStringLiteral("Tokyo "));
    const qsizetype far = 300'000;
    text.replace(far, 6, QStringLiteral("tokyo "));
    view.setText(text, {QStringLiteral("tokyo")});
    shown.painted();
    using Range = std::pair<qsizetype, qsizetype>;
    ASSERT_TRUE(test::waitUntil([&] { return view.markedRanges().contains(Range{10, 15}); }));
    EXPECT_FALSE(view.markedRanges().contains(Range{far, far + 5}));
    // Every marked block is one on screen, or one before it.
    EXPECT_LE(view.markedRanges().size(), 1);

    // Scrolled to the block that holds the far match (each cut before it is one separator more).
    const auto before = std::upper_bound(view.cuts().cbegin(), view.cuts().cend(), far) - view.cuts().cbegin();
    const QTextBlock block = view.document()->findBlock(int(far + before));
    ASSERT_TRUE(block.isValid());
    // The scroll bar counts lines: one for a block not laid out.
    view.verticalScrollBar()->setValue(block.firstLineNumber());
    shown.painted();
    EXPECT_TRUE(test::waitUntil([&] { return view.markedRanges().contains(Range{far, far + 5}); }));

    // A phrase across a cut is marked on both sides.
    LongTextView phrase;
    const QString spaced = words(20'000);
    phrase.resize(600, 400);
    phrase.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&phrase));
    phrase.setText(spaced, {QStringLiteral("meeting meeting")});
    const qsizetype cut = phrase.cuts().first();
    phrase.viewport()->repaint();
    QCoreApplication::processEvents();
    // Marks touching and overlapping merge into one run over the whole first block.
    const QList<Range> marked = phrase.markedRanges();
    ASSERT_FALSE(marked.isEmpty());
    EXPECT_EQ(marked.first().first, 0);
    EXPECT_EQ(marked.first().second, cut);
}

// New terms mark in place: the marks of the old terms go, the blocks on screen are marked at
// once as a view given the text with the new terms marks them, nothing is cut or laid out again
// but those blocks, and a block off screen is marked for the new terms when it comes on screen.
TEST(LongTextView, NewTermsAreMarkedInPlace) {
    Shown shown;
    LongTextView &view = shown.view;
    QString text = words(400'000);
    text.replace(10, 6, QStringLiteral("Tokyo "));
    text.replace(40, 6, QStringLiteral("Kyoto "));
    const qsizetype far = 300'000;
    text.replace(far, 6, QStringLiteral("tokyo "));
    text.replace(far + 30, 6, QStringLiteral("kyoto "));
    view.setText(text, {QStringLiteral("tokyo")});
    const QList<qsizetype> cuts = view.cuts();
    // The far block is marked once scrolled to, then the view goes back to the top.
    const auto before = std::upper_bound(cuts.cbegin(), cuts.cend(), far) - cuts.cbegin();
    // The scroll bar counts lines, and a block laid out has more than one: asked each time.
    const auto farLine = [&] { return view.document()->findBlock(int(far + before)).firstLineNumber(); };
    view.verticalScrollBar()->setValue(farLine());
    shown.painted();
    view.verticalScrollBar()->setValue(0);
    shown.painted();
    using Range = std::pair<qsizetype, qsizetype>;
    ASSERT_TRUE(view.markedRanges().contains(Range(far, far + 5)));
    const qsizetype laidOut = view.laidOutCharacters();

    Shown fresh;
    const auto sameAsFresh = [&](const QStringList &terms) {
        fresh.view.setText(text, terms);
        fresh.painted();
        EXPECT_EQ(view.markedRanges(), fresh.view.markedRanges()) << qPrintable(terms.join(u' '));
    };
    view.setSearchTerms({QStringLiteral("kyoto")});
    EXPECT_EQ(view.markedRanges(), QList<Range>({{40, 45}}));
    sameAsFresh({QStringLiteral("kyoto")});
    view.setSearchTerms({QStringLiteral("kyoto"), QStringLiteral("tokyo")});
    EXPECT_EQ(view.markedRanges(), QList<Range>({{10, 15}, {40, 45}}));
    sameAsFresh({QStringLiteral("kyoto"), QStringLiteral("tokyo")});
    view.setSearchTerms({});
    EXPECT_EQ(view.markedRanges(), QList<Range>());
    sameAsFresh({});
    view.setSearchTerms({QStringLiteral("kyoto")});
    EXPECT_EQ(view.searchTerms(), QStringList({QStringLiteral("kyoto")}));
    shown.painted();
    EXPECT_EQ(view.cuts(), cuts);
    EXPECT_EQ(view.laidOutCharacters(), laidOut);

    // Scrolled to again, the far block shows the new terms' marks alone.
    view.verticalScrollBar()->setValue(farLine());
    shown.painted();
    EXPECT_TRUE(view.markedRanges().contains(Range(far + 30, far + 35)));
    EXPECT_FALSE(view.markedRanges().contains(Range(far, far + 5)));
}

// In a page that scrolls, the wheel over the view moves the page until the view is wholly in
// sight, then the text; back up, the text to its start, then the page.
TEST(LongTextView, TheWheelMovesThePageUntilTheViewIsInSight) {
    QScrollArea page;
    page.resize(600, 400);
    page.setWidgetResizable(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addSpacing(300);
    auto *view = new LongTextView;
    view->setFixedHeight(300);
    view->setText(words(100'000));
    layout->addWidget(view);
    layout->addSpacing(600);
    page.setWidget(column);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QScrollBar *outer = page.verticalScrollBar();
    QScrollBar *inner = view->verticalScrollBar();
    const auto top = [&] { return view->mapTo(page.viewport(), QPoint(0, 0)).y(); };
    const auto wheel = [&](int delta) {
        const QPointF at(10, 10);
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };

    int turns = 0;
    while (inner->value() == 0 && turns++ < 100) {
        const int topBefore = top();
        const int outerBefore = outer->value();
        wheel(-120);
        if (inner->value() == 0) {
            EXPECT_GT(topBefore, 0);
            EXPECT_GT(outer->value(), outerBefore);
        } else {
            EXPECT_LE(topBefore, 0);
            EXPECT_EQ(outer->value(), outerBefore);
        }
    }
    ASSERT_GT(inner->value(), 0);
    EXPECT_GT(outer->value(), 0);

    // Up: the text back to its start first, the page after.
    const int outerAtText = outer->value();
    turns = 0;
    while (outer->value() == outerAtText && turns++ < 100) {
        const int innerBefore = inner->value();
        wheel(120);
        if (outer->value() != outerAtText) {
            EXPECT_EQ(innerBefore, 0);
        }
    }
    EXPECT_LT(outer->value(), outerAtText);
    EXPECT_EQ(inner->value(), 0);
}
