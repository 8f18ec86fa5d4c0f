#include "core/log.h"
#include "llm/faketextgenerator.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/streamedreply.h"
#include "standinserver.h"

#include <QJsonArray>
#include <QTimer>

namespace velmora {
void PrintTo(const StreamedReply::End &end, std::ostream *os) {
    *os << end.description().toStdString();
}
} // namespace velmora

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;
using End = StreamedReply::End;
using Result = StreamedReply::Result;

namespace {

LLMChatRequest ask(const QString &text) {
    LLMChatRequest r;
    r.messages = {{QStringLiteral("user"), text}};
    r.temperature = 0;
    r.maxTokens = 200;
    return r;
}

} // namespace

TEST(StreamedReplyRun, HowARunEnds) {
    struct Case {
        const char *name;
        std::vector<FakeTextGenerator::Step> steps;
        QString text;
        End end;
        std::optional<qint64> completionTokens;
        QString outcome;
    };
    using S = FakeTextGenerator;
    const std::vector<Case> cases = {
        {"stop",
         {S::ready(), S::text(" Hello"), S::text(" world\n"), S::finished("stop")},
         QStringLiteral("Hello world"),
         End::finished(),
         7,
         QStringLiteral("completed")},
        {"length",
         {S::ready(), S::text("Hi"), S::finished("length")},
         QStringLiteral("Hi"),
         End::truncated(),
         7,
         QStringLiteral("partial")},
        {"empty finish reason",
         {S::ready(), S::text("Hi"), S::finished("")},
         QStringLiteral("Hi"),
         End::truncated(),
         7,
         QStringLiteral("partial")},
        {"failure before text",
         {S::ready(), S::fail(LLMServerError::exited())},
         QString(),
         End::failed(QStringLiteral("Velmora.LLMServerError 2")),
         {},
         QStringLiteral("failed")},
        {"failure keeps the text",
         {S::ready(), S::text("Par"), S::fail(LLMServerError::http(500))},
         QStringLiteral("Par"),
         End::failed(QStringLiteral("Velmora.LLMServerError 0")),
         {},
         QStringLiteral("failed")},
        {"only white space",
         {S::ready(), S::text(" \n "), S::finished("stop")},
         QString(),
         End::finished(),
         7,
         QStringLiteral("failed")},
        {"finished a moment before the budget",
         {S::ready(), S::text("A"), S::finished("stop")},
         QStringLiteral("A"),
         End::finished(),
         7,
         QStringLiteral("completed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTextGenerator llm;
        llm.steps = c.steps;
        const Result r = run(StreamedReply::run(ask(QStringLiteral("x")), llm, 5s, {}));
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.completionTokens, c.completionTokens);
        EXPECT_EQ(r.outcome(), c.outcome);
        EXPECT_EQ(r.firstText.has_value(), c.steps.size() > 2 && c.steps[1].event.has_value());
        EXPECT_GE(r.duration, r.firstText.value_or(0ns));
    }
}

TEST(StreamedReplyRun, ProgressSeesTrimmedTextWhileInnerWhiteSpaceIsKept) {
    FakeTextGenerator llm;
    // Pieces a frame or more apart, each an update of its own.
    llm.steps = {FakeTextGenerator::ready(), FakeTextGenerator::text("  Hello"), FakeTextGenerator::text(" ", 40ms),
                 FakeTextGenerator::text("world ", 40ms), FakeTextGenerator::finished("stop")};
    QStringList seen;
    const Result r =
        run(StreamedReply::run(ask(QStringLiteral("x")), llm, 5s, [&](const QString &t) { seen.append(t); }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Hello"), QStringLiteral("Hello"), QStringLiteral("Hello world")}));
    EXPECT_EQ(r.text, QStringLiteral("Hello world"));
}

TEST(StreamedReplyRun, TheBudgetEndsASlowReplyWithItsTextSoFar) {
    FakeTextGenerator llm;
    llm.steps = {FakeTextGenerator::ready(), FakeTextGenerator::text("First"),
                 FakeTextGenerator::text(" second", 2000ms), FakeTextGenerator::finished("stop")};
    const Result r = run(StreamedReply::run(ask(QStringLiteral("x")), llm, 200ms, {}));
    EXPECT_EQ(r.end, End::timedOut());
    EXPECT_EQ(r.text, QStringLiteral("First"));
    EXPECT_EQ(r.outcome(), QStringLiteral("partial"));
    EXPECT_FALSE(r.completionTokens);
}

TEST(StreamedReplyRun, TheBudgetStartsWhenTheServerTakesTheRequest) {
    // A cold model: readiness comes after longer than the whole budget.
    FakeTextGenerator llm;
    llm.steps = {FakeTextGenerator::ready(600ms), FakeTextGenerator::text("Done", 50ms),
                 FakeTextGenerator::finished("stop")};
    const Result r = run(StreamedReply::run(ask(QStringLiteral("x")), llm, 300ms, {}));
    EXPECT_EQ(r.end, End::finished());
    EXPECT_EQ(r.text, QStringLiteral("Done"));
    // The measured times still count from the run's start, load included.
    ASSERT_TRUE(r.firstText);
    EXPECT_GE(*r.firstText, 600ms);
    EXPECT_GE(r.duration, *r.firstText);
}

TEST(StreamedReplyRun, CancellingTheCallerStopsTheRunUnlessItHadEnded) {
    for (const bool finishedFirst : {false, true}) {
        SCOPED_TRACE(finishedFirst ? "finished first" : "still streaming");
        FakeTextGenerator llm;
        llm.steps = {FakeTextGenerator::ready(), FakeTextGenerator::text("Part")};
        if (finishedFirst)
            llm.steps.push_back(FakeTextGenerator::finished("stop"));
        // Far later than the cancellation, which ends the run; the budget is later still.
        llm.steps.push_back(FakeTextGenerator::text(" more", 20s));
        CancellationSource caller;
        // The caller gives up once the text has arrived, in a later turn than the run took in
        // whatever came with it.
        const auto cancelLater = [&](const QString &) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&] { caller.cancel(); }, Qt::QueuedConnection);
        };
        const Result r = run(StreamedReply::run(ask(QStringLiteral("x")), llm, 40s, cancelLater, caller.token()));
        EXPECT_EQ(r.end, finishedFirst ? End::finished() : End::stopped());
        EXPECT_EQ(r.text, QStringLiteral("Part"));
        EXPECT_EQ(llm.streams, 1);
        // The run's end stopped the script as well.
        EXPECT_TRUE(waitUntil([&] { return *llm.playing == 0; }));
    }
}

// A server sends a token a piece and stops at the request's max tokens (200 here): a reply that
// goes on past that, in pieces or in text, is cut where it passed the bound, its text so far kept.
TEST(StreamedReplyRun, AReplyPastAnyAnswerIsCutWhereItPassedTheBound) {
    using S = FakeTextGenerator;
    const LLMChatRequest request = ask(QStringLiteral("x"));
    ASSERT_EQ(StreamedReply::maxPieces(request), 264);
    ASSERT_EQ(StreamedReply::maxCharacters(request), 4224);
    const auto pieces = [](int count, const char *text) {
        std::vector<S::Step> steps{S::ready()};
        for (int i = 0; i < count; ++i)
            steps.push_back(S::text(text));
        steps.push_back(S::finished("stop"));
        return steps;
    };
    const QByteArray wide(2400, 'w');
    struct Case {
        const char *name;
        std::vector<S::Step> steps;
        qsizetype length; // of the text kept
        End end;
    };
    const End cut = End::failed(QString::fromLatin1(StreamedReply::kPastAnyAnswer));
    const std::vector<Case> cases = {
        {"a word a piece, to the bound", pieces(264, "word "), 264 * 5 - 1, End::finished()},
        {"a word a piece, past the bound", pieces(265, "word "), 264 * 5 - 1, cut},
        {"a word a piece without end", pieces(5000, "word "), 264 * 5 - 1, cut},
        {"wide pieces, to the bound", pieces(1, wide.constData()), 2400, End::finished()},
        {"wide pieces, past the bound", pieces(2, wide.constData()), 2400, cut},
        {"wide pieces without end", pieces(100, wide.constData()), 2400, cut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTextGenerator llm;
        llm.steps = c.steps;
        QString shown;
        LogCapture capture;
        const Result r = run(StreamedReply::run(request, llm, 20s, [&](const QString &text) { shown = text; }));
        EXPECT_EQ(r.text.size(), c.length);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.end.isPastAnyAnswer(), c.end == cut);
        EXPECT_FALSE(r.end.isTooLong());
        // The page saw what is kept, nothing past it.
        EXPECT_EQ(shown, r.text);
        EXPECT_EQ(capture.messages(QStringLiteral("llm")).filter(QStringLiteral("longer than any answer")).size(),
                  c.end == cut ? 1 : 0);
        // The rest of the stream was let go of.
        EXPECT_TRUE(waitUntil([&] { return *llm.playing == 0; }));
    }
}

// Tens of kilobytes of text per thousand tokens, never megabytes; a request without a token
// limit, or past the model's context, is held to the context.
TEST(StreamedReplyRun, TheBoundFollowsTheRequestsMaxTokens) {
    LLMChatRequest r;
    r.maxTokens = 5254; // a Translate of 5,000 characters
    EXPECT_EQ(StreamedReply::maxPieces(r), 5318);
    EXPECT_EQ(StreamedReply::maxCharacters(r), 85088);
    r.maxTokens.reset();
    EXPECT_EQ(StreamedReply::maxPieces(r), LLMServer::kContextTokens + 64);
    EXPECT_EQ(StreamedReply::maxCharacters(r), LLMServer::kContextTokens * 16 + 1024);
    r.maxTokens = 1'000'000;
    EXPECT_EQ(StreamedReply::maxPieces(r), LLMServer::kContextTokens + 64);
}

TEST(StreamedReplyLog, SummaryAndErrorLines) {
    struct Case {
        Result result;
        QStringList lines;
    };
    Result done{QStringLiteral("e\u0301t\u00e9 👨‍👩‍👧"), End::finished(), 12, 34, 456789us, 1999999us};
    Result cut{QStringLiteral("abc"), End::timedOut(), {}, {}, {}, 65000ms};
    Result failed{QString(), End::failed(QStringLiteral("Velmora.LLMServerError 2")), {}, {}, {}, 12ms};
    Result odd{QStringLiteral("x"), End::failed(QStringLiteral("a \"b\" \\c")), {}, {}, 1ms, 2ms};
    const std::vector<Case> cases = {
        {done,
         {QStringLiteral("Translate finished: completed (finished), 5 chars, tokens 12/34, first text 456 ms, total "
                         "1999 ms")}},
        {cut,
         {QStringLiteral("Translate finished: partial (timedOut), 3 chars, tokens -/-, first text - ms, total "
                         "65000 ms")}},
        {failed,
         {QStringLiteral("Translate finished: failed (failed(\"Velmora.LLMServerError 2\")), 0 chars, tokens -/-, "
                         "first text - ms, total 12 ms"),
          QStringLiteral("Translate failed: Velmora.LLMServerError 2")}},
        {odd,
         {QStringLiteral("Translate finished: failed (failed(\"a \\\"b\\\" \\\\c\")), 1 chars, tokens -/-, first "
                         "text 1 ms, total 2 ms"),
          QStringLiteral("Translate failed: a \"b\" \\c")}},
    };
    // The lines go to the logger given: a tool passes its own.
    static const Logger toolLog("streamedReplyTest");
    for (const auto &c : cases) {
        LogCapture capture;
        c.result.log(QStringLiteral("Translate"), toolLog);
        EXPECT_EQ(capture.messages(QStringLiteral("streamedReplyTest")), c.lines);
        if (c.lines.size() == 2) {
            EXPECT_TRUE(capture.contains(QStringLiteral("streamedReplyTest"), LogLevel::Default, c.lines[0]));
            EXPECT_TRUE(capture.contains(QStringLiteral("streamedReplyTest"), LogLevel::Error, c.lines[1]));
        }
    }
}

TEST(StreamedReplyBudget, FifteenSecondsPlusOnePerTwentyTokens) {
    LLMChatRequest r;
    EXPECT_EQ(StreamedReply::budgetFor(r), 15s);
    r.maxTokens = 1000;
    EXPECT_EQ(StreamedReply::budgetFor(r), 65s);
    r.maxTokens = 333;
    EXPECT_EQ(StreamedReply::budgetFor(r), 31650ms);
}

// End to end through the runtime and the real stand-in server.
using StreamedReplyEndToEnd = RuntimeTest;

TEST_F(StreamedReplyEndToEnd, AColdStartDoesNotEatTheBudget) {
    // The load takes longer than the whole budget; the budget is still ample for the reply
    // itself on a busy machine.
    make({{"readyDelayMs", 5000}, {"reply", "Short answer."}});
    const Result r = run(StreamedReply::run(ask(QStringLiteral("x")), *runtime, 4000ms, {}));
    EXPECT_EQ(r.end, End::finished());
    EXPECT_EQ(r.text, QStringLiteral("Short answer."));
    EXPECT_EQ(r.promptTokens, 1);
    EXPECT_EQ(r.completionTokens, 2);
    ASSERT_TRUE(r.firstText);
    EXPECT_GE(*r.firstText, 5000ms);
}

TEST_F(StreamedReplyEndToEnd, AServerThatNeverAnswersTimesOut) {
    make({{"stallMs", 5000}});
    const Result r = run(StreamedReply::run(ask(QStringLiteral("x")), *runtime, 300ms, {}));
    EXPECT_EQ(r.end, End::timedOut());
    EXPECT_TRUE(r.text.isEmpty());
    EXPECT_EQ(r.outcome(), QStringLiteral("failed"));
    ASSERT_TRUE(waitUntil([&] { return runtime->requests() == 0 && runtime->holds() == 0; }));
    EXPECT_EQ(log.messages(QStringLiteral("llm")).filter(QStringLiteral("failed")), QStringList{});
}

// A model caught in a loop, one word a piece without end: the run is cut at the bound's piece,
// long before the transport's own bound on the body.
TEST_F(StreamedReplyEndToEnd, AnEndlessStreamOfWordsIsCutAtTheBoundsPiece) {
    // The transfer's time limit of the program's own: a loaded machine may keep its first bytes.
    make({{"tokens", QJsonArray{"word "}}, {"endlessPieces", true}}, runTimings());
    const LLMChatRequest request = ask(QStringLiteral("x"));
    const Result r = run(StreamedReply::run(request, *runtime, 60s, {}));
    EXPECT_EQ(r.end, End::failed(QString::fromLatin1(StreamedReply::kPastAnyAnswer)));
    EXPECT_EQ(r.text.count(QStringLiteral("word")), StreamedReply::maxPieces(request));
    EXPECT_EQ(r.outcome(), QStringLiteral("failed"));
    EXPECT_TRUE(log.contains(QStringLiteral("llm"), LogLevel::Error,
                             QStringLiteral("LLM reply cut after 264 pieces, 1320 chars: longer than any answer")));
    ASSERT_TRUE(waitUntil([&] { return runtime->requests() == 0 && runtime->holds() == 0; }));
}

TEST_F(StreamedReplyEndToEnd, AServerThatDiesMidReplyFails) {
    make({{"tokens", QJsonArray{"One ", "two ", "three"}}, {"exitAfter", 2}});
    const Result r = run(StreamedReply::run(ask(QStringLiteral("x")), *runtime, 5s, {}));
    EXPECT_EQ(r.end, End::failed(QStringLiteral("Velmora.LLMServerError 2")));
    EXPECT_EQ(r.text, QStringLiteral("One two"));
    EXPECT_EQ(r.outcome(), QStringLiteral("failed"));
    ASSERT_TRUE(waitUntil([&] { return !server->isReady(); }));
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return processGone(pids[0]); }));
}
