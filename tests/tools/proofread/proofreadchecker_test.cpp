/*
 * Follows a text through ProofreadChecker: plan picks the language and cuts chunks, run asks the
 * model for one chunk after another and hands results to a callback, and trimTrailing shortens a
 * correction. The plan and trim tests need no model. The others use the fixture, whose model
 * answers requests that the tests read back with requests(). Chunks and suggestions carry ranges
 * in the whole text, whereas EditExtractor gives ranges inside one chunk. Replies set with write()
 * and the rewrite hook have to be in place before the check they are meant for.
 */
#include "proofreadfixture.h"

#include "text/fakespellchecker.h"
#include "text/spellchecker.h"
#include "text/spellingservice.h"
#include "tools/proofread/editextractor.h"
#include "tools/proofread/proofreadchecker.h"

using namespace velmora;
using namespace velmora::test;
using Result = ProofreadChecking::ChunkResult;

namespace {

// Works from the last suggestion to the first, because a replacement of another length shifts all
// that follows it but leaves earlier offsets valid. The suggestions therefore have to come in
// rising order and must not overlap.
QString applied(QString text, const QList<ProofreadSuggestion> &suggestions) {
    for (qsizetype i = suggestions.size() - 1; i >= 0; --i)
        text.replace(suggestions[i].range.start, suggestions[i].range.length(), suggestions[i].replacement);
    return text;
}

} // namespace

TEST(ProofreadCheckerPlan, DecidesTheLanguageOnTheMaskedBlocks) {
    // Code spans and addresses are masked only for the choice of language: the address in the
    // fourth row has more Latin letters than its sentence has Japanese ones, yet the plan is
    // Japanese, and the chunk still holds the address in full. With nothing to check, the language
    // falls back to English and there are no chunks.
    const struct {
        const char *name;
        QString text;
        ProofreadLanguage language;
        QStringList chunks;
    } cases[] = {
        {"empty", QString(), ProofreadLanguage::English, {}},
        {"only fences and tables",
         QStringLiteral("```\n日本語のコード\n```\n| 表 | です |\n---"),
         ProofreadLanguage::English,
         {}},
        {"code spans weigh nothing",
         QStringLiteral("Run `日本語のコードです` now."),
         ProofreadLanguage::English,
         {QStringLiteral("Run `日本語のコードです` now.")}},
        {"addresses weigh nothing",
         QStringLiteral("詳細は https://example.com/very/long/address/path を参照。"),
         ProofreadLanguage::Japanese,
         {QStringLiteral("詳細は https://example.com/very/long/address/path を参照。")}},
        {"headings and items apart",
         QStringLiteral("# 見出し\n- 項目です。\n本文です。"),
         ProofreadLanguage::Japanese,
         {QStringLiteral("見出し"), QStringLiteral("項目です。\n本文です。")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProofreadChecking::Plan plan = ProofreadChecker::plan(c.text);
        EXPECT_EQ(plan.profile.language, c.language);
        // Markers such as the hash of a heading are not part of a chunk's text. In the last row
        // the heading has a chunk of its own, while the item and the line below it share one, line
        // end included.
        QStringList chunks;
        for (const auto &chunk : plan.chunks)
            chunks.append(chunk.text);
        EXPECT_EQ(chunks, c.chunks);
    }
}

TEST(ProofreadCheckerPlan, BadInputStillGivesWellFormedChunksAndEdits) {
    // Letters decide whether there are chunks, not length: 2,500 emoji fill 5,000 units and give
    // none, while 5,000 letters in a row give chunks that must keep to the limit although there is
    // no space or full stop to cut at.
    const struct {
        const char *name;
        QString text;
        bool hasChunks;
    } cases[] = {
        {"only lines without letters", QStringLiteral("123\n---\n!!!\n\n***"), false},
        {"an unclosed fence", QStringLiteral("Before it.\n```js\nlet a = 1;\nmore code"), true},
        {"CRLF and lone CR", QStringLiteral("# Title\r\nOne line.\rTwo line.\r\n- item\r"), true},
        {"emoji and marks at every cut", QStringLiteral("👍🏽e\u0301🇯🇵 ").repeated(400), true},
        {"Korean and mixed scripts", QStringLiteral("안녕하세요. Hello там. 日本語です。 Ελλάδα! ").repeated(40), true},
        {"5,000 letters without a space or full stop", QString(5000, u'a'), true},
        {"5,000 kana without a full stop", QString(5000, u'あ'), true},
        {"5,000 emoji", QStringLiteral("😀").repeated(2500), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ProofreadChecking::Plan plan = ProofreadChecker::plan(c.text);
        EXPECT_EQ(!plan.chunks.isEmpty(), c.hasChunks);
        // Either limit of the profile may be the larger one, so a chunk is held against the
        // greater of the two.
        const qsizetype longest = std::max(plan.profile.chunkTarget, plan.profile.sentenceCap);
        qsizetype end = 0;
        for (const Chunker::Chunk &chunk : plan.chunks) {
            EXPECT_GE(chunk.range.start, end);
            EXPECT_LE(chunk.range.length(), longest);
            EXPECT_EQ(chunk.text, c.text.sliced(chunk.range.start, chunk.range.length()));
            // A chunk that began with a low surrogate or ended with a high one would have cut a
            // character such as 😀 in two and left malformed UTF-16.
            EXPECT_FALSE(chunk.text.front().isLowSurrogate());
            EXPECT_FALSE(chunk.text.back().isHighSurrogate());
            end = chunk.range.end;
            // A reworded correction still yields edits inside the chunk, on its own characters.
            const QString correction = plan.profile.normalize(chunk.text).toUpper() + QStringLiteral(" x");
            // Upper-casing changes nothing in kana, so the added x makes sure that the correction
            // still differs from the chunk. Edit ranges count from the start of the chunk, which
            // is why they are held against chunk.text and not against the whole text.
            for (const EditExtractor::Edit &edit : EditExtractor::edits(chunk.text, correction, plan.profile)) {
                EXPECT_GE(edit.range.start, 0);
                EXPECT_LE(edit.range.end, chunk.text.size());
                EXPECT_EQ(edit.original, chunk.text.sliced(edit.range.start, edit.range.length()));
            }
        }
    }
}

TEST(ProofreadCheckerTrim, CutsOnlyWhatTheModelRanOnWithPastTheEnd) {
    // The endings of both texts decide. If the correction goes on after the source's final mark
    // without ending in a mark of its own, it is cut back: "Release notes. Draft" becomes "Release
    // notes.". "See below." closes with a mark and stays. A correction that lost the final mark
    // stays too, since cutting it would remove real words, and a source without a mark gives no
    // place to cut at.
    const struct {
        const char *name;
        const LanguageProfile &profile;
        QString source;
        QString correction;
        QString trimmed;
    } cases[] = {
        {"a word after the full stop", LanguageProfile::english(), QStringLiteral("Release notes."),
         QStringLiteral("Release notes. Draft"), QStringLiteral("Release notes.")},
        {"a whole sentence after it", LanguageProfile::english(), QStringLiteral("Release notes."),
         QStringLiteral("Release notes. See below."), QStringLiteral("Release notes. See below.")},
        {"an emoji after it", LanguageProfile::english(), QStringLiteral("Done."), QStringLiteral("Done. 😀 yes"),
         QStringLiteral("Done.")},
        {"a dropped full stop cuts no words", LanguageProfile::english(), QStringLiteral("Review the follow-up items."),
         QStringLiteral("Review the follow-up items"), QStringLiteral("Review the follow-up items")},
        {"a dropped question mark cuts no words", LanguageProfile::english(), QStringLiteral("What's new?"),
         QStringLiteral("What's new"), QStringLiteral("What's new")},
        {"a source without a mark", LanguageProfile::english(), QStringLiteral("Title"),
         QStringLiteral("Title and more"), QStringLiteral("Title and more")},
        {"an empty source", LanguageProfile::english(), QString(), QStringLiteral("Anything"),
         QStringLiteral("Anything")},
        {"an empty correction", LanguageProfile::english(), QStringLiteral("Notes."), QString(), QString()},
        {"Japanese run-on", LanguageProfile::japanese(), QStringLiteral("お知らせ。"), QStringLiteral("お知らせ。以上"),
         QStringLiteral("お知らせ。")},
        {"curly quotes in the source", LanguageProfile::english(), QStringLiteral("The “plan”."),
         QStringLiteral("The \"plan\". More"), QStringLiteral("The \"plan\".")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The correction goes first and the source second; both are strings, so swapped arguments
        // would still compile. As the last row shows, curly quotes in one and straight quotes in
        // the other do not hide the place to cut at.
        EXPECT_EQ(ProofreadChecker::trimTrailing(c.correction, c.source, c.profile), c.trimmed);
    }
}

class ProofreadCheckerTest : public ProofreadTest {
protected:
    // Plans the text, runs the check to its end and returns the results in the order the callback
    // got them. The unqualified run belongs to the fixture; it has to finish the work before this
    // method returns, because the callback writes to a local list.
    QList<Result> check(ProofreadChecker &checker, const QString &text, CancellationToken token = {}) {
        QList<Result> results;
        run(checker.run(
            ProofreadChecker::plan(text), [&](const Result &r) { results.append(r); }, token));
        return results;
    }
};

TEST_F(ProofreadCheckerTest, EachChunkIsAskedForWithItsOwnMessagesAndComesBackAsSuggestions) {
    ProofreadChecker checker(*model, nullptr);
    const QString text = QStringLiteral("# title here\n\nthe the cat sat. it is is fine.\n\n- an item item");
    const QList<Result> results = check(checker, text);
    ASSERT_EQ(results.size(), 3);
    const QList<QJsonObject> sent = requests();
    ASSERT_EQ(sent.size(), 3);
    const QStringList chunks{QStringLiteral("title here"), QStringLiteral("the the cat sat. it is is fine."),
                             QStringLiteral("an item item")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonArray messages = messagesOf(sent[i]);
        // The prompt comes first and the chunk last, wrapped in text tags. The 18 messages between
        // them are counted but not compared, so adding or removing one means changing this number
        // and the index 19 below.
        ASSERT_EQ(messages.size(), 20);
        EXPECT_EQ(messages[0].toObject().value("content").toString(), ProofreadChecker::englishPrompt);
        EXPECT_EQ(messages[19].toObject().value("content").toString(),
                  QStringLiteral("<text>\n") + chunks[i] + QStringLiteral("\n</text>"));
        // Half the chunk's length, rounded down, plus 64: "title here" has 10 units and gives 69,
        // the middle chunk has 31 and gives 15 + 64 = 79.
        EXPECT_EQ(sent[i].value("max_tokens").toInteger(), qint64(chunks[i].size() / 2) + 64);
        EXPECT_EQ(sent[i].value("stop").toArray(), QJsonArray{QStringLiteral("</corrected>")});
        EXPECT_EQ(sent[i].value("temperature").toDouble(-1), 0.0);
        EXPECT_EQ(results[i].index, i);
        EXPECT_FALSE(results[i].failed);
        EXPECT_FALSE(results[i].cached);
        EXPECT_TRUE(results[i].promptTokens.has_value());
    }
    QList<ProofreadSuggestion> all;
    for (const Result &r : results)
        all.append(r.suggestions);
    // Suggestion ranges point into the whole text and not into their chunk. Gathered in chunk
    // order they rise through the text, which is what applied needs to put them all in at once.
    for (const ProofreadSuggestion &s : std::as_const(all))
        EXPECT_EQ(text.sliced(s.range.start, s.range.length()), s.original);
    EXPECT_EQ(applied(text, all), QStringLiteral("# Title here\n\nThe cat sat. it is fine.\n\n- An item"));
}

TEST_F(ProofreadCheckerTest, ACachedChunkMakesNoRequest) {
    ProofreadChecker checker(*model, nullptr);
    const QString text = QStringLiteral("it is is fine.");
    const QList<Result> first = check(checker, text);
    // The same checker serves both calls. The second result has the same ranges but new ids, so
    // ids cannot match suggestions between two checks, and it has no token counts because no
    // request was made.
    const QList<Result> again = check(checker, text);
    EXPECT_EQ(requests().size(), 1);
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].cached);
    EXPECT_FALSE(again[0].failed);
    EXPECT_FALSE(again[0].promptTokens);
    EXPECT_FALSE(again[0].completionTokens);
    ASSERT_EQ(again[0].suggestions.size(), first[0].suggestions.size());
    EXPECT_EQ(again[0].suggestions[0].range, first[0].suggestions[0].range);
    EXPECT_NE(again[0].suggestions[0].id, first[0].suggestions[0].id);
    const QStringList lines = log.messages("proofread");
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString &m) {
        // Token counts that are missing from the result appear in the log as 0/0.
        return m.startsWith(QStringLiteral("Proofread chunk 0: cached true, ")) &&
               m.contains(QStringLiteral(" tokens 0/0, "));
    })) << lines.join(u'\n').toStdString();
}

TEST_F(ProofreadCheckerTest, NothingIsAskedAfterACancellation) {
    ProofreadChecker checker(*model, nullptr);
    CancellationSource before;
    before.cancel();
    // With a token that is already cancelled, not even the first chunk is asked for and the
    // callback is not called.
    EXPECT_TRUE(check(checker, QStringLiteral("One. Two."), before.token()).isEmpty());
    EXPECT_EQ(requests().size(), 0);

    write({{"stallMs", 60000}});
    const QString text = QStringLiteral("First paragraph.\n\nSecond paragraph.");
    QList<Result> results;
    CancellationSource during;
    auto running = checker.run(
        ProofreadChecker::plan(text), [&](const Result &r) { results.append(r); }, during.token());
    // Waiting for the first request places the cancellation after the check has begun. The chunk
    // under way then gives neither a result nor a log line, and the second paragraph is not asked
    // for.
    ASSERT_TRUE(waitUntil([&] { return requests().size() == 1; }, std::chrono::seconds(60)));
    during.cancel();
    // The cancelled task is still run to its end, as its callback refers to the local list.
    run(std::move(running));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(requests().size(), 1);
    EXPECT_TRUE(log.messages("proofread").isEmpty());
}

TEST_F(ProofreadCheckerTest, AFailedChunkDoesNotStopTheNext) {
    // The first request reaches the model without its chunk, so the reply holds nothing to use.
    model->rewrite = [](int index, LLMChatRequest &request) {
        if (index == 0)
            request.messages = {{QStringLiteral("user"), QString()}};
    };
    ProofreadChecker checker(*model, nullptr);
    const QList<Result> results = check(checker, QStringLiteral("it is is one.\n\nit is is two."));
    // A failed chunk still reaches the callback, so there is one result for each chunk, and the
    // failed flag tells it from a chunk that simply has no suggestions.
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].failed);
    EXPECT_TRUE(results[0].suggestions.isEmpty());
    EXPECT_EQ(results[0].droppedEdits, 0);
    EXPECT_FALSE(results[0].cached);
    EXPECT_FALSE(results[1].failed);
    EXPECT_FALSE(results[1].suggestions.isEmpty());
    EXPECT_TRUE(log.contains("proofread", LogLevel::Error, QStringLiteral("Proofread chunk 0 failed: finished")));
    // Two requests for two chunks: the failed one is not asked for a second time.
    EXPECT_EQ(requests().size(), 2);
}

TEST_F(ProofreadCheckerTest, HeadingsAndItemsKeepTheirWordsWhenTheModelRunsOn) {
    // The reply has no closing tag, because requests name that tag as their stop text. It also
    // lacks the full stop of the source, so that full stop is all a suggestion may touch. If the
    // words were cut back to an earlier place, they would show up in s.original. Having no
    // suggestion at all passes as well.
    write({{"reply", "<corrected>\nReview the follow-up items\n"}});
    ProofreadChecker checker(*model, nullptr);
    const QList<Result> dropped = check(checker, QStringLiteral("- Review the follow-up items."));
    ASSERT_EQ(dropped.size(), 1);
    for (const ProofreadSuggestion &s : dropped[0].suggestions)
        EXPECT_TRUE(s.original == QStringLiteral(".")) << s.original.toStdString();
}

TEST_F(ProofreadCheckerTest, SpellingSwapsAreDroppedWithBothDictionaries) {
    write({{"reply", "<corrected>\nThe color is nice.\n"}});
    // One list knows "colour" and the other "color", so turning one into the other is a change of
    // spelling variant and counts as a dropped edit. The service is declared before the checker
    // that is given its address, so it is destroyed after it.
    auto fake = std::make_unique<FakeSpellChecker>();
    fake->words = {{QStringLiteral("en_US"), {QStringLiteral("color"), QStringLiteral("The")}},
                   {QStringLiteral("en_GB"), {QStringLiteral("colour"), QStringLiteral("The")}}};
    SpellingService spelling(std::move(fake));
    ProofreadChecker checker(*model, &spelling);
    const QList<Result> results = check(checker, QStringLiteral("The colour is nice."));
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].suggestions.isEmpty());
    EXPECT_EQ(results[0].droppedEdits, 1);
    // Without the British dictionary the swap is offered.
    auto usOnly = std::make_unique<FakeSpellChecker>();
    usOnly->words = {{QStringLiteral("en_US"), {QStringLiteral("color")}}};
    SpellingService american(std::move(usOnly));
    ProofreadChecker plain(*model, &american);
    // value(0) returns a default result if the list is empty, so a missing result shows up as a
    // wrong count and not as an index out of range.
    EXPECT_EQ(check(plain, QStringLiteral("The colour is nice.")).value(0).suggestions.size(), 1);
}

TEST_F(ProofreadCheckerTest, LongMarkdownInBothLanguagesIsCheckedEndToEnd) {
    QString english;
    // Whole blocks are added until the text has at least 4,800 units, so it ends on a complete
    // block and every mistake in it occurs many times. The fence holds a doubled word too, which
    // has to survive.
    while (english.size() < 4800)
        english +=
            QStringLiteral("## Notes on the the plan\n\nWe will will meet on `Monday` at [the office](https://"
                           "example.com/map). the team team brings the notes. Everyone reads them them first.\n\n"
                           "- check the the list\n- send the mail mail\n\n```\ncode code here\n```\n\n");
    QString japanese;
    while (japanese.size() < 4800)
        japanese +=
            QStringLiteral("## 来週の予定\n\n資料をを明日までに送ります。会議は会議室で行います。詳しくは "
                           "https://example.com/docs をご覧ください。\n\n- 議事録をを作る\n- 予算を確認する\n\n");
    for (const QString &text : {english, japanese}) {
        ProofreadChecker checker(*model, nullptr);
        const ProofreadChecking::Plan plan = ProofreadChecker::plan(text);
        QList<Result> results;
        run(checker.run(plan, [&](const Result &r) { results.append(r); }));
        // Fatal on a mismatch, since results and plan.chunks are read with the same index below.
        // The results must also come in the order of the chunks.
        ASSERT_EQ(results.size(), plan.chunks.size());
        qsizetype suggestions = 0;
        for (qsizetype i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].index, i);
            EXPECT_FALSE(results[i].failed);
            const TextRange chunk = plan.chunks[i].range;
            for (const ProofreadSuggestion &s : results[i].suggestions) {
                EXPECT_EQ(text.sliced(s.range.start, s.range.length()), s.original);
                EXPECT_GE(s.range.start, chunk.start);
                EXPECT_LE(s.range.end, chunk.end);
                ++suggestions;
            }
        }
        // Keeps the loops above from passing without suggestions to look at.
        EXPECT_GT(suggestions, 10);
        QList<ProofreadSuggestion> all;
        for (const Result &r : std::as_const(results))
            all.append(r.suggestions);
        const QString corrected = applied(text, all);
        // The doubled "code" would be changed if fences were checked, so an equal count shows that
        // they were left alone. The Japanese text has no fence and compares 0 with 0, but
        // addresses occur in both texts.
        EXPECT_EQ(corrected.count(QStringLiteral("```\ncode code here\n```")),
                  text.count(QStringLiteral("```\ncode code here\n```")));
        EXPECT_EQ(corrected.count(QStringLiteral("https://example.com/")),
                  text.count(QStringLiteral("https://example.com/")));
    }
}
