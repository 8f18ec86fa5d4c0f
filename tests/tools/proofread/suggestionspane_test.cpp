/*
 * Drives the suggestions pane through a real session on a fake model and reads back its cards,
 * messages, buttons and spoken text. Tests either load a named sample state or write a text and
 * add suggestions to it; edits, ignoring and selection then go through the session, and the pane
 * has to follow. The context shown around a change is compared both with fixed strings and with a
 * slower reference that scans the whole line. Positions are compared in pixels, so the pane is
 * shown first, and layout that may settle late is waited for.
 */
#include "tools/proofread/suggestionspane.h"

#include "llm/faketextgenerator.h"
#include "support/testsupport.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"
#include "tools/proofread/suggestiondelegate.h"
#include "ui/environment.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The session gets a bare pointer to the model, so the caller has to declare the model first and
// keep it alive longer. With std::nullopt as the state, callers go on to write their own text.
std::unique_ptr<ProofreadSession> sampleSession(FakeTextGenerator &model, const std::optional<QString> &state) {
    ProofreadSession::Dependencies deps;
    deps.llm = &model;
    auto session = std::make_unique<ProofreadSession>(std::move(deps));
    session->applyPreviewState(state);
    return session;
}

} // namespace

TEST(SuggestionsPane, EachSampleStateShowsItsMessageOrCards) {
    FakeTextGenerator model;
    const struct {
        const char *state;
        int cards;
        QString title;
        QStringList notes;
        std::optional<QString> footer;
    } cases[] = {
        {"empty", 0, ProofreadText::emptySuggestions(), {}, std::nullopt},
        {"clean", 0, ProofreadText::noMistakes(), {"English"}, std::nullopt},
        {"reviewed", 0, ProofreadText::allReviewed(), {"English"}, std::nullopt},
        {"failed", 0, ProofreadText::partsFailed(), {"English"}, std::nullopt},
        {"stopped", 2, {}, {"English"}, ProofreadText::stoppedEarly()},
        {"checking", 2, {}, {ProofreadText::checking(), "English"}, std::nullopt},
        {"suggestions", 3, {}, {"English"}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        auto session = sampleSession(model, QString::fromUtf8(c.state));
        SuggestionsPane pane(*session);
        pane.resize(340, 500);
        pane.show();
        // Notes and messages are worked out from the session alone by static functions, so they
        // can be checked without asking the pane.
        EXPECT_EQ(SuggestionsPane::notes(*session), c.notes);
        EXPECT_EQ(pane.suggestionCount(), c.cards);
        EXPECT_EQ(pane.showsMessage(), c.cards == 0);
        // A title is compared only for states without cards; the others leave it empty in the
        // table.
        if (c.cards == 0) {
            EXPECT_EQ(pane.shownMessage().title, c.title);
        } else {
            // Only the selected card, the first, carries Accept and Ignore.
            EXPECT_EQ(pane.actionsFor(), pane.suggestionId(0));
            ASSERT_TRUE(pane.actions()->isVisible());
            EXPECT_TRUE(pane.cardRect(pane.suggestionId(0)).contains(pane.actions()->geometry()));
            EXPECT_FALSE(pane.cardRect(pane.suggestionId(1)).intersects(pane.actions()->geometry()));
            EXPECT_EQ(pane.list()->currentId(), pane.suggestionId(0).toString(QUuid::WithoutBraces));
        }
    }
}

TEST(SuggestionsPane, NothingToCheckIsNotNoMistakes) {
    FakeTextGenerator model;
    auto session = sampleSession(model, std::nullopt);
    // Digits and a space hold no words to check, so start() has to end in Done before it returns:
    // the next line looks at the phase without waiting.
    session->applyUserEdit({0, 0}, QStringLiteral("123 456"), QStringLiteral("123 456"));
    session->start();
    ASSERT_EQ(session->phase(), ProofreadSession::Phase::Done);
    EXPECT_EQ(SuggestionsPane::message(*session).title, ProofreadText::nothingToCheck());
}

TEST(SuggestionsPane, TheChangeLineKeepsWholeWordsOfItsOwnLine) {
    // The range is half open and starts at the first occurrence, so the original must occur in the
    // text, and the first time it does must be the one meant.
    const auto change = [](const QString &text, const QString &original, const QString &replacement) {
        const qsizetype at = text.indexOf(original);
        return ProofreadSuggestion{QUuid::createUuid(), {at, at + original.size()}, original, replacement};
    };
    const QString english =
        QStringLiteral("First line.\nThe quick brown fox jumps over teh lazy dog and runs far away.\nNext.");
    // "The quick brown fox jumps over " is 31 characters. The last 28 begin at the space after
    // "The", and dropping everything up to that first space leaves "quick". After the change, "
    // lazy dog and runs far away." is exactly 28, yet " away." is dropped as the last word, which
    // is why an ellipsis follows "far".
    const auto c = SuggestionChange::context(change(english, "teh", "the"), english, false);
    EXPECT_EQ(c.before, QStringLiteral("…quick brown fox jumps over "));
    // Words dropped to keep whole words are marked too.
    EXPECT_EQ(c.after, QStringLiteral(" lazy dog and runs far…"));
    const QString start = QStringLiteral("Teh start.");
    EXPECT_EQ(SuggestionChange::context(change(start, "Teh", "The"), start, false).before, QString());
    const QString japanese = QStringLiteral("今日はとても良い天気ですが明日わ雨が降るそうなので傘を持って行きます。");
    // Japanese takes 10 characters a side and cuts anywhere, as there are no spaces to cut at: 15
    // stand before the change, and the last 10 begin at も.
    const auto j = SuggestionChange::context(change(japanese, "わ", "は"), japanese, true);
    EXPECT_EQ(j.before, QStringLiteral("…も良い天気ですが明日"));
    EXPECT_EQ(j.after, QStringLiteral("雨が降るそうなので傘…"));
    // A stale suggestion has no context.
    EXPECT_EQ(SuggestionChange::context(change(english, "teh", "the"), QStringLiteral("short"), false).before,
              QString());
    // Text made of spaces alone would be invisible on a card, so each space becomes a mark; with
    // any letter beside it the space stays as it is.
    EXPECT_EQ(SuggestionChange::visible(QStringLiteral("  ")), QStringLiteral("␣␣"));
    EXPECT_EQ(SuggestionChange::visible(QStringLiteral(" a")), QStringLiteral(" a"));
}

namespace {

// The change line worked out from the whole line, as the pane looks only as far as it shows.
SuggestionChange::Context wholeLineContext(const ProofreadSuggestion &s, const QString &text, bool isJapanese) {
    const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); };
    // The widths are in UTF-16 units, 28 or 10 for each side of the change.
    const qsizetype loc = s.range.start, end = s.range.end, w = isJapanese ? 10 : 28;
    qsizetype ls = loc;
    while (ls > 0 && !isBreak(text.at(ls - 1)))
        --ls;
    qsizetype le = end;
    // A change that itself ends in a line break already reaches the end of its line, so the scan
    // is skipped. The test for an empty range comes first because such a range has no last
    // character, and at position 0 the index would be -1.
    if (end == loc || !isBreak(text.at(end - 1))) {
        while (le < text.size() && !isBreak(text.at(le)))
            ++le;
        // Takes in one break character, so of "\r\n" only the "\r" is counted in le.
        if (le < text.size())
            ++le;
    }
    // Strictly greater: with 28 characters before the change all are shown and nothing is marked,
    // with 29 the first is cut.
    const bool beforeCut = loc - w > ls;
    QString before = text.mid(std::max(ls, loc - w), loc - std::max(ls, loc - w));
    const qsizetype afterEnd = std::min(end + w, le);
    QString after = text.mid(end, afterEnd - end);
    // When the change stands at the end of its line, the text after it can begin with the break
    // itself, which must not show.
    while (!after.isEmpty() && isBreak(after.front()))
        after.remove(0, 1);
    while (!after.isEmpty() && isBreak(after.back()))
        after.chop(1);
    bool afterTrimmed = false;
    if (!isJapanese) {
        // A cut may fall inside a word, so everything up to the first space goes. Without any
        // space the piece stays whole, since dropping it would leave nothing.
        if (beforeCut && before.contains(u' '))
            before = before.mid(before.indexOf(u' ') + 1);
        if (end + w < le && after.contains(u' ')) {
            const qsizetype kept = after.lastIndexOf(u' ');
            // Decides whether the drop is worth an ellipsis: losing " away." is, losing only
            // trailing spaces is not.
            afterTrimmed = !after.mid(kept).trimmed().isEmpty();
            after = after.left(kept);
        }
    }
    if (beforeCut)
        before.prepend(u'\u2026');
    // Where the line ends in a break, le - 1 leaves that break out, so reaching the last visible
    // character does not count as cut.
    if (afterEnd < le - 1 || afterTrimmed)
        after.append(u'\u2026');
    return {before, after};
}

} // namespace

TEST(SuggestionsPane, TheChangeLineIsTheSameWhereverTheLineEnds) {
    // A line break at every distance around the shown context, before and after the change.
    for (const bool japanese : {false, true}) {
        // Gaps from 0 to 35 pass both limits, 10 and 28, so each language is tried with the line
        // end inside, exactly at and beyond the context.
        for (int gap = 0; gap < 36; ++gap) {
            for (const QString &ending : {QStringLiteral("\n"), QStringLiteral("\r\n"), QString()}) {
                const QString word = japanese ? QStringLiteral("わ") : QStringLiteral("teh");
                const QString filler = japanese ? QStringLiteral("天気") : QStringLiteral("ab ");
                QString before, after;
                while (before.size() < gap)
                    before += filler;
                while (after.size() < gap)
                    after += filler;
                // The filler grows by whole pieces and may overshoot; the cut gives exactly the
                // gap, so a word can end up split at the edge.
                before = before.left(gap);
                after = after.left(gap);
                const QString text =
                    QStringLiteral("x y") + ending + before + word + after + ending + QStringLiteral("z w");
                // The 3 is the length of "x y". With "\r\n" and a gap of 5, the change starts at 3
                // + 2 + 5 = 10.
                const qsizetype at = 3 + ending.size() + before.size();
                // The empty original is a pure insertion: its range has no length, and the word
                // already in the text becomes part of what follows.
                for (const QString &original : {word, QString()}) {
                    const ProofreadSuggestion s{QUuid::createUuid(), {at, at + original.size()}, original, word};
                    const auto shown = SuggestionChange::context(s, text, japanese);
                    const auto whole = wholeLineContext(s, text, japanese);
                    EXPECT_EQ(shown.before, whole.before) << gap << japanese << ending.size() << original.size();
                    EXPECT_EQ(shown.after, whole.after) << gap << japanese << ending.size() << original.size();
                }
            }
        }
    }
}

TEST(ProofreadPanes, TheSuggestionsPaneKeeps300To400) {
    // The outer two widths give the bounds themselves and the middle one a value between them, so
    // both the limits and the growth are covered.
    EXPECT_EQ(ProofreadPanes::suggestionsWidth(712), 300);
    EXPECT_EQ(ProofreadPanes::suggestionsWidth(1012), 380);
    EXPECT_EQ(ProofreadPanes::suggestionsWidth(1212), 400);
}

TEST(ProofreadText, TheCountShowsTheLimitFrom4500) {
    EXPECT_EQ(ProofreadText::characterCount(0), std::nullopt);
    // A count above zero has to give a text, because these lines dereference the optional without
    // looking.
    EXPECT_FALSE(ProofreadText::characterCount(4499)->contains(u'/'));
    EXPECT_TRUE(ProofreadText::characterCount(4500)->contains(u'/'));
    EXPECT_TRUE(ProofreadText::characterCount(5001)->contains(u'/'));
}

namespace {

// A pane on three suggestions, one a line, shown.
struct ThreeSuggestions {
    // Members are destroyed from the last to the first: the pane goes before the session it refers
    // to, and the session before its model. Reordering them would break that.
    FakeTextGenerator model;
    std::unique_ptr<ProofreadSession> session = sampleSession(model, std::nullopt);
    const QString text = QStringLiteral("one teh x\ntwo adn y\nthree becuase z");
    QList<ProofreadSuggestion> suggestions;
    // Optional so that it can be built at the end of the constructor, when the session already
    // holds the text and its suggestions.
    std::optional<SuggestionsPane> pane;

    ThreeSuggestions() {
        // The whole text is inserted at position 0, so the inserted piece and the resulting text
        // are the same string.
        session->applyUserEdit({0, 0}, text, text);
        // The ranges come out as 4 to 7 for "teh", 14 to 17 for "adn" and 26 to 33 for "becuase",
        // each on its own line.
        const auto on = [&](const QString &original, const QString &replacement) {
            const qsizetype at = text.indexOf(original);
            return ProofreadSuggestion{QUuid::createUuid(), {at, at + original.size()}, original, replacement};
        };
        suggestions = {on("teh", "the"), on("adn", "and"), on("becuase", "because")};
        session->addSuggestions(suggestions);
        pane.emplace(*session);
        pane->resize(340, 500);
        pane->show();
    }
    // What assistive technology reads of the card at an index of the list.
    QString spoken(int index) const {
        // Goes from index to id to row, because the model also has a heading row and a
        // suggestion's index is therefore not its row.
        const int row = pane->listModel()->rowOf(pane->suggestionId(index).toString(QUuid::WithoutBraces));
        return pane->listModel()->index(row).data(Qt::AccessibleTextRole).toString();
    }
};

} // namespace

TEST(SuggestionsPane, TypingChangesTheLinesOfTheSameRows) {
    ThreeSuggestions t;
    SuggestionsPane &pane = *t.pane;
    ASSERT_EQ(pane.suggestionCount(), 3);
    const QStringList before = {t.spoken(0), t.spoken(1), t.spoken(2)};
    EXPECT_EQ(before[1], QStringLiteral("two adn\u2002and y"));
    // The spies start after the pane is filled, so they count only what the edits below cause.
    QSignalSpy resets(pane.listModel(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(pane.listModel(), &QAbstractItemModel::rowsRemoved);

    // A word typed on the first line moves every suggestion, but changes the first line only:
    // the rows stay, so the list keeps its place.
    t.session->applyUserEdit({0, 0}, QStringLiteral("Here "), QStringLiteral("Here ") + t.text);
    ASSERT_EQ(pane.suggestionCount(), 3);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(t.spoken(0).contains(QStringLiteral("Here"))) << t.spoken(0).toStdString();
    EXPECT_FALSE(t.spoken(0).contains(u'<')) << "plain text, not the card's markup";
    EXPECT_EQ(t.spoken(1), before[1]);
    EXPECT_EQ(t.spoken(2), before[2]);

    // Ignoring the middle one takes out its row alone; a new selection moves the buttons.
    t.session->ignore(t.suggestions[1].id);
    ASSERT_EQ(pane.suggestionCount(), 2);
    EXPECT_EQ(resets.count(), 0);
    // The signal's arguments are the parent, the first and the last removed row, so equal values
    // at 1 and 2 mean a single row.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2); // the heading's row, then the first suggestion's
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
    EXPECT_EQ(pane.suggestionId(0), t.suggestions[0].id);
    EXPECT_EQ(pane.suggestionId(1), t.suggestions[2].id);
    // Selecting must leave the order of the cards alone; the last two lines of the test make sure
    // of it.
    t.session->setSelectedId(t.suggestions[2].id);
    EXPECT_EQ(pane.actionsFor(), t.suggestions[2].id);
    EXPECT_TRUE(pane.cardRect(t.suggestions[2].id).contains(pane.actions()->geometry()));
    EXPECT_EQ(pane.list()->currentId(), t.suggestions[2].id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(pane.suggestionId(0), t.suggestions[0].id);
    EXPECT_EQ(pane.suggestionId(1), t.suggestions[2].id);
}

// The selected card makes room for its buttons below its line; a card of many words shows three
// lines at most; the cards follow one another without overlapping.
TEST(SuggestionsPane, CardsMakeRoomForTheButtonsAndThreeLinesAtMost) {
    ThreeSuggestions t;
    SuggestionsPane &pane = *t.pane;
    const QRect first = pane.cardRect(t.suggestions[0].id);
    const QRect second = pane.cardRect(t.suggestions[1].id);
    // The first card is the selected one and so the only one with buttons; the second gives the
    // height of a line without them.
    EXPECT_GE(first.height(), second.height() + pane.actions()->height() + SuggestionDelegate::kPadding);
    // QRect::bottom() is the last pixel row inside the card, hence the 1 before the gap is added.
    EXPECT_EQ(second.top(), first.bottom() + 1 + SuggestionDelegate::kGap);
    EXPECT_GE(pane.actions()->height(), pane.actions()->findChild<QAbstractButton *>("accept")->sizeHint().height());
    EXPECT_GE(pane.actions()->geometry().top(), first.top() + SuggestionDelegate::kPadding);

    // A suggestion inside a line of many short words (every word of it in the context shown).
    QString words;
    // Twelve rounds make 72 characters on each side of the word, well over the 28 that the context
    // takes, so the shown line is as long as it gets.
    for (int i = 0; i < 12; ++i)
        words += QStringLiteral("ab cd ");
    const QString text = words + QStringLiteral("teh ") + words;
    // The range runs from 0 to the end of the current text, which replaces all of it.
    t.session->applyUserEdit({0, t.session->text().size()}, text, text);
    const qsizetype at = text.indexOf(QStringLiteral("teh"));
    const ProofreadSuggestion wide{QUuid::createUuid(), {at, at + 3}, QStringLiteral("teh"), QStringLiteral("the")};
    t.session->addSuggestions({wide});
    pane.resize(140, 500);
    // The card may take its new width some time after the resize; measuring earlier could read the
    // height of the wide layout.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QRect card = pane.cardRect(wide.id);
        return !card.isEmpty() && card.width() <= 140;
    }));
    // Without a selection the card has no buttons, so its height is just the padding and the lines
    // of text.
    t.session->setSelectedId(std::nullopt);
    const QRect card = pane.cardRect(wide.id);
    const int lines = QFontMetrics(fontFor(Typography::Body, TextSize::Standard)).lineSpacing();
    // The bounds lie between two lines and three and a half. At a line spacing of 20, for example,
    // the card without its padding must be over 40 and under 70 pixels high; the spare half line
    // allows for rounding.
    EXPECT_GT(card.height(), 2 * SuggestionDelegate::kPadding + 2 * lines) << "it wraps";
    EXPECT_LT(card.height(), 2 * SuggestionDelegate::kPadding + 3 * lines + lines / 2) << "to three lines at most";
}

// Up and Down in the list move the session's selection; a click selects the card under it.
TEST(SuggestionsPane, TheKeyboardAndTheMouseSelectSuggestions) {
    ThreeSuggestions t;
    SuggestionsPane &pane = *t.pane;
    pane.list()->setFocus();
    // The first card is selected at the start, so Down leads to the second, End to the third and
    // Up back to the second.
    QTest::keyClick(pane.list(), Qt::Key_Down);
    EXPECT_EQ(t.session->selectedId(), t.suggestions[1].id);
    EXPECT_EQ(pane.actionsFor(), t.suggestions[1].id);
    QTest::keyClick(pane.list(), Qt::Key_End);
    EXPECT_EQ(t.session->selectedId(), t.suggestions[2].id);
    QTest::keyClick(pane.list(), Qt::Key_Up);
    EXPECT_EQ(t.session->selectedId(), t.suggestions[1].id);

    // Card rectangles are in the viewport's coordinates, so the click goes to the viewport; 4
    // pixels in from the corner is inside the card.
    QTest::mouseClick(pane.list()->viewport(), Qt::LeftButton, {},
                      pane.cardRect(t.suggestions[0].id).topLeft() + QPoint(4, 4));
    EXPECT_EQ(t.session->selectedId(), t.suggestions[0].id);
    EXPECT_EQ(pane.actionsFor(), t.suggestions[0].id);
    // The gap between two cards belongs to neither.
    const QRect first = pane.cardRect(t.suggestions[0].id);
    // Two below bottom() is the second pixel row of the gap, so this needs a gap of at least 2.
    // The first card must stay selected: the click neither clears the selection nor passes it to
    // the second card.
    QTest::mouseClick(pane.list()->viewport(), Qt::LeftButton, {}, QPoint(first.center().x(), first.bottom() + 2));
    EXPECT_EQ(t.session->selectedId(), t.suggestions[0].id);

    // The buttons take the keyboard too.
    auto *accept = pane.actions()->findChild<QAbstractButton *>("accept");
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), ProofreadText::accept());
    EXPECT_NE(accept->focusPolicy() & Qt::TabFocus, 0);
    accept->setFocus();
    // Space presses the focused button, which replaces "teh" in the text and takes its card away;
    // the buttons then move to whichever suggestion the session selects next.
    QTest::keyClick(accept, Qt::Key_Space);
    EXPECT_EQ(t.session->text(), QStringLiteral("one the x\ntwo adn y\nthree becuase z"));
    EXPECT_EQ(pane.suggestionCount(), 2);
    EXPECT_EQ(pane.actionsFor(), t.session->selectedId());
}

// At every text size the selected card is as tall as its line and its buttons at that size, and
// every card's line grows with the text.
TEST(SuggestionsPane, TheCardsFollowTheTextSize) {
    ThreeSuggestions t;
    SuggestionsPane &pane = *t.pane;
    // Taken from the second card, which is not selected, so no button height is mixed into it.
    const int standardLine = pane.cardRect(t.suggestions[1].id).height();
    // Standard comes last, so that round also shows that the cards shrink back to the height
    // measured before.
    for (const TextSize size : {TextSize::Largest, TextSize::Large, TextSize::Standard}) {
        SCOPED_TRACE(int(size));
        Environment::setTextSize(&pane, size);
        auto *accept = pane.actions()->findChild<QAbstractButton *>("accept");
        // Waits until the buttons have their new height, lie inside the card and leave exactly the
        // padding below them. Only then is the other card measured, so a half-finished layout is
        // not taken for the result.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QRect card = pane.cardRect(t.suggestions[0].id);
            return pane.actions()->height() == accept->sizeHint().height() &&
                   card.contains(pane.actions()->geometry()) &&
                   card.bottom() + 1 - pane.actions()->geometry().bottom() - 1 == SuggestionDelegate::kPadding;
        })) << pane.actions()->height()
            << " " << accept->sizeHint().height();
        const int line = pane.cardRect(t.suggestions[1].id).height();
        if (size == TextSize::Standard)
            EXPECT_EQ(line, standardLine);
        else
            EXPECT_GT(line, standardLine);
    }
}

// The buttons speak the in-app language, as every other text of the pane.
TEST(SuggestionsPane, TheButtonsFollowTheInAppLanguage) {
    ThreeSuggestions t;
    auto *accept = t.pane->actions()->findChild<QAbstractButton *>("accept");
    auto *ignore = t.pane->actions()->findChild<QAbstractButton *>("ignore");
    const QString english = accept->text();
    // Held in an optional so that reset() can take the translators away in the middle of the test
    // and bring English back.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    EXPECT_TRUE(test::waitUntil([&] { return accept->text() != english; }));
    // The expected texts are looked up while the translators are installed, so they are in the
    // same language as the buttons. Only the first button was waited for; the others must have
    // changed by then too.
    EXPECT_EQ(accept->text(), ProofreadText::accept());
    EXPECT_EQ(ignore->text(), ProofreadText::ignore());
    EXPECT_EQ(t.pane->list()->accessibleName(), ProofreadText::suggestionsLabel());
    translators.reset();
    EXPECT_TRUE(test::waitUntil([&] { return accept->text() == english; }));
}

// A check stopped early says so below the last card, at every width the pane takes, with every
// card whole above it.
TEST(SuggestionsPane, TheFooterFollowsTheLastCard) {
    FakeTextGenerator model;
    auto session = sampleSession(model, QStringLiteral("stopped"));
    SuggestionsPane pane(*session);
    pane.resize(340, 500);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto *footer = pane.findChild<StyledLabel *>(QStringLiteral("suggestionsFooter"));
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(footer->isVisible());
    // The first round keeps the starting width, the second narrows the pane and the third widens
    // it beyond the start, so the footer has to move both ways.
    for (const int width : {340, 240, 420}) {
        SCOPED_TRACE(width);
        pane.resize(width, 500);
        const QUuid last = pane.suggestionId(pane.suggestionCount() - 1);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QRect card = pane.cardRect(last);
            // The footer and the card are measured in different widgets, so both are mapped to the
            // pane before they are compared.
            const int footerTop = footer->mapTo(&pane, QPoint(0, 0)).y();
            const int cardBottom = pane.list()->viewport()->mapTo(&pane, card.bottomLeft()).y();
            // No scroll bar and a last card that ends within the viewport together mean that the
            // list got its full height and the footer did not take any of it.
            return !pane.list()->verticalScrollBar()->isVisible() &&
                   card.bottom() < pane.list()->viewport()->height() && footerTop > cardBottom;
        }));
    }
}
