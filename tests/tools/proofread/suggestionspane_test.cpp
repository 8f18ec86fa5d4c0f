#include "tools/proofread/suggestionspane.h"

#include "llm/faketextgenerator.h"
#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"

#include <QAbstractButton>
#include <QPointer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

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
        EXPECT_EQ(SuggestionsPane::notes(*session), c.notes);
        EXPECT_EQ(pane.cardCount(), c.cards);
        EXPECT_EQ(pane.showsMessage(), c.cards == 0);
        if (c.cards == 0) {
            EXPECT_EQ(pane.shownMessage().title, c.title);
        } else {
            // Only the selected card, the first, carries Accept and Ignore.
            EXPECT_NE(pane.card(0)->findChild<QAbstractButton *>("accept"), nullptr);
            EXPECT_EQ(pane.card(1)->findChild<QAbstractButton *>("accept"), nullptr);
        }
    }
}

TEST(SuggestionsPane, NothingToCheckIsNotNoMistakes) {
    FakeTextGenerator model;
    auto session = sampleSession(model, std::nullopt);
    session->applyUserEdit({0, 0}, QStringLiteral("123 456"), QStringLiteral("123 456"));
    session->start();
    ASSERT_EQ(session->phase(), ProofreadSession::Phase::Done);
    EXPECT_EQ(SuggestionsPane::message(*session).title, ProofreadText::nothingToCheck());
}

TEST(SuggestionsPane, TheChangeLineKeepsWholeWordsOfItsOwnLine) {
    const auto change = [](const QString &text, const QString &original, const QString &replacement) {
        const qsizetype at = text.indexOf(original);
        return ProofreadSuggestion{QUuid::createUuid(), {at, at + original.size()}, original, replacement};
    };
    const QString english =
        QStringLiteral("First line.\nThe quick brown fox jumps over teh lazy dog and runs far away.\nNext.");
    const auto c = SuggestionChange::context(change(english, "teh", "the"), english, false);
    EXPECT_EQ(c.before, QStringLiteral("…quick brown fox jumps over "));
    // Words dropped to keep whole words are marked too.
    EXPECT_EQ(c.after, QStringLiteral(" lazy dog and runs far…"));
    const QString start = QStringLiteral("Teh start.");
    EXPECT_EQ(SuggestionChange::context(change(start, "Teh", "The"), start, false).before, QString());
    const QString japanese = QStringLiteral("今日はとても良い天気ですが明日わ雨が降るそうなので傘を持って行きます。");
    const auto j = SuggestionChange::context(change(japanese, "わ", "は"), japanese, true);
    EXPECT_EQ(j.before, QStringLiteral("…も良い天気ですが明日"));
    EXPECT_EQ(j.after, QStringLiteral("雨が降るそうなので傘…"));
    // A stale suggestion has no context.
    EXPECT_EQ(SuggestionChange::context(change(english, "teh", "the"), QStringLiteral("short"), false).before,
              QString());
    EXPECT_EQ(SuggestionChange::visible(QStringLiteral("  ")), QStringLiteral("␣␣"));
    EXPECT_EQ(SuggestionChange::visible(QStringLiteral(" a")), QStringLiteral(" a"));
}

namespace {

// The change line worked out from the whole line, as the pane looks only as far as it shows.
SuggestionChange::Context wholeLineContext(const ProofreadSuggestion &s, const QString &text, bool isJapanese) {
    const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); };
    const qsizetype loc = s.range.start, end = s.range.end, w = isJapanese ? 10 : 28;
    qsizetype ls = loc;
    while (ls > 0 && !isBreak(text.at(ls - 1)))
        --ls;
    qsizetype le = end;
    if (end == loc || !isBreak(text.at(end - 1))) {
        while (le < text.size() && !isBreak(text.at(le)))
            ++le;
        if (le < text.size())
            ++le;
    }
    const bool beforeCut = loc - w > ls;
    QString before = text.mid(std::max(ls, loc - w), loc - std::max(ls, loc - w));
    const qsizetype afterEnd = std::min(end + w, le);
    QString after = text.mid(end, afterEnd - end);
    while (!after.isEmpty() && isBreak(after.front()))
        after.remove(0, 1);
    while (!after.isEmpty() && isBreak(after.back()))
        after.chop(1);
    bool afterTrimmed = false;
    if (!isJapanese) {
        if (beforeCut && before.contains(u' '))
            before = before.mid(before.indexOf(u' ') + 1);
        if (end + w < le && after.contains(u' ')) {
            const qsizetype kept = after.lastIndexOf(u' ');
            afterTrimmed = !after.mid(kept).trimmed().isEmpty();
            after = after.left(kept);
        }
    }
    if (beforeCut)
        before.prepend(u'\u2026');
    if (afterEnd < le - 1 || afterTrimmed)
        after.append(u'\u2026');
    return {before, after};
}

} // namespace

TEST(SuggestionsPane, TheChangeLineIsTheSameWhereverTheLineEnds) {
    // A line break at every distance around the shown context, before and after the change.
    for (const bool japanese : {false, true}) {
        for (int gap = 0; gap < 36; ++gap) {
            for (const QString &ending : {QStringLiteral("\n"), QStringLiteral("\r\n"), QString()}) {
                const QString word = japanese ? QStringLiteral("わ") : QStringLiteral("teh");
                const QString filler = japanese ? QStringLiteral("天気") : QStringLiteral("ab ");
                QString before, after;
                while (before.size() < gap)
                    before += filler;
                while (after.size() < gap)
                    after += filler;
                before = before.left(gap);
                after = after.left(gap);
                const QString text =
                    QStringLiteral("x y") + ending + before + word + after + ending + QStringLiteral("z w");
                const qsizetype at = 3 + ending.size() + before.size();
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
    EXPECT_EQ(ProofreadPanes::suggestionsWidth(712), 300);
    EXPECT_EQ(ProofreadPanes::suggestionsWidth(1012), 380);
    EXPECT_EQ(ProofreadPanes::suggestionsWidth(1212), 400);
}

TEST(ProofreadText, TheCountShowsTheLimitFrom4500) {
    EXPECT_EQ(ProofreadText::characterCount(0), std::nullopt);
    EXPECT_FALSE(ProofreadText::characterCount(4499)->contains(u'/'));
    EXPECT_TRUE(ProofreadText::characterCount(4500)->contains(u'/'));
    EXPECT_TRUE(ProofreadText::characterCount(5001)->contains(u'/'));
}

TEST(SuggestionsPane, TypingRebuildsOnlyTheCardsWhoseLineChanged) {
    FakeTextGenerator model;
    auto session = sampleSession(model, std::nullopt);
    const QString text = QStringLiteral("one teh x\ntwo adn y\nthree becuase z");
    session->applyUserEdit({0, 0}, text, text);
    const auto on = [&](const QString &original, const QString &replacement) {
        const qsizetype at = text.indexOf(original);
        return ProofreadSuggestion{QUuid::createUuid(), {at, at + original.size()}, original, replacement};
    };
    const QList<ProofreadSuggestion> suggestions = {on("teh", "the"), on("adn", "and"), on("becuase", "because")};
    session->addSuggestions(suggestions);
    SuggestionsPane pane(*session);
    pane.resize(340, 500);
    ASSERT_EQ(pane.cardCount(), 3);
    const QList<QPointer<QWidget>> before = {pane.card(0), pane.card(1), pane.card(2)};
    const auto idOf = [&](int i) { return pane.card(i)->property("suggestionId").toUuid(); };

    // A word typed on the first line moves every suggestion, but changes the first line only.
    session->applyUserEdit({0, 0}, QStringLiteral("Here "), QStringLiteral("Here ") + text);
    ASSERT_EQ(pane.cardCount(), 3);
    EXPECT_TRUE(before[0].isNull()) << "its line shows the new word";
    EXPECT_TRUE(pane.card(0)->accessibleName().contains(QStringLiteral("Here")))
        << pane.card(0)->accessibleName().toStdString();
    EXPECT_EQ(pane.card(1), before[1]);
    EXPECT_EQ(pane.card(2), before[2]);

    // Ignoring the middle one drops its card; a new selection rebuilds the two cards it concerns.
    session->ignore(suggestions[1].id);
    ASSERT_EQ(pane.cardCount(), 2);
    EXPECT_EQ(idOf(0), suggestions[0].id);
    EXPECT_EQ(idOf(1), suggestions[2].id);
    EXPECT_EQ(pane.card(1), before[2]);
    session->setSelectedId(suggestions[2].id);
    EXPECT_EQ(pane.card(0)->findChild<QAbstractButton *>("accept"), nullptr);
    EXPECT_NE(pane.card(1)->findChild<QAbstractButton *>("accept"), nullptr);
    EXPECT_EQ(idOf(0), suggestions[0].id);
    EXPECT_EQ(idOf(1), suggestions[2].id);
}
