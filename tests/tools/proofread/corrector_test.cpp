/*
 * Checks the path of one chunk through the corrector: the request built for the model, the text
 * taken out of its reply, and the cache in between. Extraction and request building are tested as
 * plain functions. The fixture tests write a script that decides how the model answers, run
 * correct to its end, and look at the corrected text together with the way the reply ended. Those
 * two are separate results, since a reply can finish normally and still give no correction.
 */
#include "proofreadfixture.h"

#include "llm/faketextgenerator.h"

#include "tools/proofread/corrector.h"
#include "tools/proofread/proofreadchecker.h"

using namespace velmora;
using namespace velmora::test;

// The reply normally lacks its closing tag, because that tag is the stop string of the request.
// Extraction therefore takes the text after the last opening tag, or the whole reply if there is
// none, drops a closing tag if present and trims the rest. Nothing left gives nullopt, not an
// empty string, so an empty reply cannot pass for a correction that deletes the chunk.
TEST(CorrectorExtraction, TakesWhatFollowsTheLastOpeningTag) {
    const struct {
        const char *name;
        QString reply;
        std::optional<QString> text;
    } cases[] = {
        {"stopped at the stop string", QStringLiteral("<corrected>\nI received it.\n"),
         QStringLiteral("I received it.")},
        {"no tag at all", QStringLiteral("  I received it.</corrected> "), QStringLiteral("I received it.")},
        {"two opening tags", QStringLiteral("<corrected>\nfirst\n<corrected>\nsecond"), QStringLiteral("second")},
        {"the input's tags repeated", QStringLiteral("<corrected>\n<text>\nSo.\n</text>"),
         QStringLiteral("<text>\nSo.\n</text>")},
        {"empty", QStringLiteral("<corrected>\n \n</corrected>"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Corrector::extracted(c.reply), c.text);
    }
}

TEST(CorrectorRequest, HoldsThePromptTheFewShotsAndTheChunk) {
    const struct {
        const char *name;
        const LanguageProfile &profile;
        QString text;
        // One system message, the example pairs and the chunk itself: 20 is 1 + 9 * 2 + 1 and 28
        // is 1 + 13 * 2 + 1. Adding an example changes this by two.
        qsizetype messages;
        // The limit grows with the text, faster for Japanese. The figures fit 64 plus half the
        // length for English, rounded down (300 gives 214, 7 gives 67), and 64 plus the full
        // length for Japanese (150 gives 214).
        qint64 maxTokens;
        const QString &prompt;
    } cases[] = {
        {"English", LanguageProfile::english(), QString(300, u'a'), 20, 214, ProofreadChecker::englishPrompt},
        {"Japanese", LanguageProfile::japanese(), QString(150, u'あ'), 28, 214, ProofreadChecker::japanesePrompt},
        {"English, odd length", LanguageProfile::english(), QString(7, u'a'), 20, 67, ProofreadChecker::englishPrompt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LLMChatRequest request = ProofreadChecker::request(c.text, c.profile);
        ASSERT_EQ(request.messages.size(), c.messages);
        EXPECT_EQ(request.messages.first().role, QStringLiteral("system"));
        EXPECT_EQ(request.messages.first().content, c.prompt);
        // Steps over the user and assistant pairs. The bound i + 1 < size leaves out the last
        // message, which has no answer: with 20 messages the last pair is 17 and 18.
        for (qsizetype i = 1; i + 1 < request.messages.size(); i += 2) {
            EXPECT_EQ(request.messages[i].role, QStringLiteral("user"));
            EXPECT_TRUE(request.messages[i].content.startsWith(QStringLiteral("<text>\n")));
            EXPECT_TRUE(request.messages[i].content.endsWith(QStringLiteral("\n</text>")));
            EXPECT_EQ(request.messages[i + 1].role, QStringLiteral("assistant"));
            EXPECT_TRUE(request.messages[i + 1].content.startsWith(QStringLiteral("<corrected>\n")));
            EXPECT_TRUE(request.messages[i + 1].content.endsWith(QStringLiteral("\n</corrected>")));
        }
        EXPECT_EQ(request.messages.last(), (LLMMessage{QStringLiteral("user"), QStringLiteral("<text>\n") + c.text +
                                                                                   QStringLiteral("\n</text>")}));
        EXPECT_EQ(request.temperature, 0.0);
        EXPECT_EQ(request.maxTokens, c.maxTokens);
        EXPECT_EQ(request.stop, QStringList{QStringLiteral("</corrected>")});
        EXPECT_FALSE(request.stream);
    }
    // The first pair of each language, word for word.
    const auto english = ProofreadChecker::messages(QStringLiteral("x"), ProofreadLanguage::English);
    EXPECT_EQ(english[1].content,
              QStringLiteral("<text>\ni recieve the the package yesterday and it look damaged.\n</text>"));
    EXPECT_EQ(english[2].content,
              QStringLiteral("<corrected>\nI received the package yesterday and it looked damaged.\n</corrected>"));
    const auto japanese = ProofreadChecker::messages(QStringLiteral("x"), ProofreadLanguage::Japanese);
    // Pairs start at index 1, so 11 is the user half of the sixth example, the one with inline
    // code and a link.
    EXPECT_EQ(japanese[11].content, QStringLiteral("<text>\n`npm instal` を実行してから、[ドキュメント](https://"
                                                   "example.com/docs)の手順に従がってください。\n</text>"));
}

// The single pair of text tags found must be the wrapper's own, so the tags inside the chunk have
// to be sent in an altered form. Left as they are, a quoted </corrected> that the model repeats
// would stop its reply early.
TEST(CorrectorRequest, AChunksOwnTagsCannotCloseItsBlockOrStopTheReply) {
    const QString text = QStringLiteral("Use <text> and </corrected> here.");
    const QString last = ProofreadChecker::messages(text, ProofreadLanguage::English).last().content;
    EXPECT_EQ(last.count(QStringLiteral("<text>")), 1);
    EXPECT_EQ(last.count(QStringLiteral("</text>")), 1);
    EXPECT_FALSE(last.contains(QStringLiteral("</corrected>")));
}

class CorrectorTest : public ProofreadTest {};

TEST_F(CorrectorTest, RepeatedChunksAreAnsweredFromTheCachePerLanguage) {
    Corrector corrector(*model);
    const QString text = QStringLiteral("it is is fine.");
    const auto first = run(corrector.correct(text, LanguageProfile::english()));
    EXPECT_EQ(first.text, QStringLiteral("It is fine."));
    // A set reply means that the model was asked; an answer from the cache leaves it empty, as
    // checked below.
    ASSERT_TRUE(first.reply);
    EXPECT_EQ(first.reply->end, StreamedReply::End::finished());
    // The same text composed differently is the same chunk.
    const auto again =
        run(corrector.correct(text.normalized(QString::NormalizationForm_D), LanguageProfile::english()));
    EXPECT_EQ(again.text, first.text);
    EXPECT_FALSE(again.reply);
    EXPECT_EQ(requests().size(), 1);
    // The same text under another profile must reach the model again, since a correction made
    // under one language's prompt does not hold for the other.
    run(corrector.correct(text, LanguageProfile::japanese()));
    EXPECT_EQ(requests().size(), 2);
    EXPECT_EQ(corrector.cacheSize(), 2);
}

// The cache is cleared as a whole, not entry by entry: it fills to 500, and the next new text
// empties it and is stored alone, leaving 1. The inputs must all differ, as a repeated one would
// be a hit and add nothing.
TEST(CorrectorCache, IsEmptiedWhenFull) {
    FakeTextGenerator model;
    model.steps = {FakeTextGenerator::ready(), FakeTextGenerator::text("<corrected>\nSame.\n"),
                   FakeTextGenerator::finished("stop")};
    Corrector corrector(model);
    for (int i = 0; i < Corrector::kCacheLimit - 1; ++i)
        run(corrector.correct(QString::number(i), LanguageProfile::english()));
    EXPECT_EQ(corrector.cacheSize(), 499);
    run(corrector.correct(QStringLiteral("five hundred"), LanguageProfile::english()));
    EXPECT_EQ(corrector.cacheSize(), 500);
    run(corrector.correct(QStringLiteral("one more"), LanguageProfile::english()));
    EXPECT_EQ(corrector.cacheSize(), 1);
}

// The truncated reply does hold text, but its end may be missing, so it must not be used. None of
// these outcomes may enter the cache, or a later try with the same chunk would get the failure
// back without asking the model.
TEST_F(CorrectorTest, ARepliesWithoutUsableTextGiveNoCorrection) {
    const struct {
        const char *name;
        QJsonObject script;
        StreamedReply::End::Kind end;
    } cases[] = {
        {"cut at the token limit",
         {{"reply", "<corrected>\nAll of it.\n"}, {"finishReason", "length"}},
         StreamedReply::End::Kind::Truncated},
        {"empty", {{"reply", "<corrected>\n\n"}}, StreamedReply::End::Kind::Finished},
        {"failed", {{"httpStatus", 500}}, StreamedReply::End::Kind::Failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.script);
        run(runtime->unloadNow()); // the next load reads the script
        Corrector corrector(*model);
        const auto correction = run(corrector.correct(QStringLiteral("A text."), LanguageProfile::english()));
        EXPECT_FALSE(correction.text);
        ASSERT_TRUE(correction.reply);
        EXPECT_EQ(correction.reply->end.kind, c.end);
        EXPECT_EQ(corrector.cacheSize(), 0);
    }
}

// Shows the other half of the tag handling in the request: tags altered on the way to the model
// are restored in the correction.
TEST_F(CorrectorTest, TheChunksOwnTagsComeBackWhole) {
    Corrector corrector(*model);
    const QString text = QStringLiteral("write </corrected> and <text> as is");
    const auto correction = run(corrector.correct(text, LanguageProfile::english()));
    EXPECT_EQ(correction.text, QStringLiteral("Write </corrected> and <text> as is"));
    // A model that wrote the tag out whole cannot be lined up with the chunk.
    write({{"reply", "<corrected>\nWrite "}});
    run(runtime->unloadNow());
    // The first corrector has this text in its cache and would answer without reading the new
    // script.
    Corrector fresh(*model);
    EXPECT_FALSE(run(fresh.correct(text, LanguageProfile::english())).text);
}

// Loading takes 2500 ms against a budget of 2000 ms and must still finish, so the load is not
// counted. The stall of 60000 ms comes after the request has arrived and must end as TimedOut once
// 300 ms are used up.
TEST_F(CorrectorTest, TheBudgetStartsOnceTheServerHasTheRequest) {
    using namespace std::chrono_literals;
    const struct {
        const char *name;
        QJsonObject script;
        std::chrono::milliseconds budget;
        std::optional<QString> text;
        StreamedReply::End::Kind end;
    } cases[] = {
        // A cold model loading for longer than the budget still answers in time.
        {"slow load",
         {{"readyDelayMs", 2500}},
         2000ms,
         QStringLiteral("It is fine."),
         StreamedReply::End::Kind::Finished},
        {"stalled reply", {{"stallMs", 60000}}, 300ms, std::nullopt, StreamedReply::End::Kind::TimedOut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.script);
        // Also makes the model cold again; with one already loaded, the ready delay would not come
        // into play.
        run(runtime->unloadNow());
        Corrector corrector(*model, [&](const LLMChatRequest &) { return c.budget; });
        const auto correction = run(corrector.correct(QStringLiteral("it is is fine."), LanguageProfile::english()));
        EXPECT_EQ(correction.text, c.text);
        ASSERT_TRUE(correction.reply);
        EXPECT_EQ(correction.reply->end.kind, c.end);
    }
}
