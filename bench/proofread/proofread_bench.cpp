// The proofreading engine on a 5,000-character Markdown text in English and in Japanese:
// - planning it (Markdown scan, language decision, sentence chunks), beside a bare ICU
//   sentence-break pass over the same text;
// - checking it on the stand-in language-model server answering at once, per chunk, beside the
//   same chunks' requests sent bare through the runtime's streamed call: the difference is the
//   engine's own time (prompt, extraction, diff, filter, suggestions).

#include "core/continuousclock.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "llm/standinserver.h"
#include "llm/streamedreply.h"
#include "text/icubreaking.h"
#include "tools/proofread/proofreadchecker.h"

#include "../support/eventwait.h"
#include "../support/summaryrow.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using bench::Aim;
using bench::median;
using bench::row;
using namespace std::chrono;

namespace {

using Clock = ContinuousClock;

double msSince(Clock::time_point start) {
    return duration<double, std::milli>(Clock::now() - start).count();
}

QString englishText() {
    // Numbered, so that no two chunks are the same and none comes from the cache.
    QString text;
    for (int n = 1; text.size() < 5000; ++n)
        text +=
            QStringLiteral("## Notes on the the plan %1\n\nWe will will meet on `Monday` in room %1 at [the office]("
                           "https://example.com/map). the team brings the notes, and everyone reads part %1 "
                           "first. Questions go to list %1 before Friday.\n\n- check the the list %1\n- send "
                           "mail %1\n\n")
                .arg(n);
    return text.left(5000);
}

QString japaneseText() {
    QString text;
    for (int n = 1; text.size() < 5000; ++n)
        text += QStringLiteral("## 第%1回の予定\n\n資料をを%1日までに送ります。会議は第%1会議室で行います。詳しくは "
                               "https://example.com/docs をご覧ください。質問は%1日までにお願いします。\n\n"
                               "- 議事録をを%1部作る\n- 予算%1を確認する\n\n")
                    .arg(n);
    return text.left(5000);
}

int sentencePass(const QString &text, const char *language) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> sentences(
        icu::BreakIterator::createSentenceInstance(icu::Locale(language), status));
    const icu::UnicodeString unicode = unicodeView(text);
    sentences->setText(unicode);
    int count = 0;
    for (int32_t at = sentences->first(); at != icu::BreakIterator::DONE; at = sentences->next())
        ++count;
    return count;
}

QCoro::Task<int> measure(QString helper) {
    const QString texts[] = {englishText(), japaneseText()};
    const char *names[] = {"English", "Japanese"};
    const char *locales[] = {"en", "ja"};

    std::printf("planning 5,000 characters of Markdown, median of 50:\n");
    for (int t = 0; t < 2; ++t) {
        std::vector<double> plan, bare;
        qsizetype chunks = 0;
        for (int i = 0; i < 50; ++i) {
            auto start = Clock::now();
            chunks = ProofreadChecker::plan(texts[t]).chunks.size();
            plan.push_back(msSince(start));
            start = Clock::now();
            (void)sentencePass(texts[t], locales[t]);
            bare.push_back(msSince(start));
        }
        std::printf("  %-8s plan %.3f ms (%lld chunks), bare sentence pass %.3f ms (aim: plan under 10 ms)\n", names[t],
                    median(plan), qlonglong(chunks), median(bare));
        row(std::string("Proofread plan, ") + names[t] + " vs ICU sentences", median(plan), median(bare), "ms",
            Aim::under(10));
    }

    test::StandIn standIn({}, test::StandIn::Recording::Off);
    LLMServer server(helper);
    const std::unique_ptr<LLMRuntime> owned = test::standInRuntime(server, standIn, [] { return true; });
    LLMRuntime &runtime = *owned;
    runtime.hold();
    {
        const bench::WaitLimit limit("the warm-up reply", minutes(2));
        (void)co_await StreamedReply::run(test::userRequest(QStringLiteral("warm up")), runtime, seconds(60), {});
    }

    std::printf("checking it on a stand-in answering at once, per chunk, median of 5 checks:\n");
    for (int t = 0; t < 2; ++t) {
        const ProofreadChecking::Plan plan = ProofreadChecker::plan(texts[t]);
        const double chunks = double(plan.chunks.size());
        std::vector<double> engine, bare;
        qsizetype suggestions = 0, failed = 0, cached = 0;
        for (int round = 0; round < 5; ++round) {
            // A new checker each time, so no chunk comes from the cache.
            ProofreadChecker checker(runtime, nullptr);
            suggestions = failed = cached = 0;
            const bench::WaitLimit limit(std::string("the ") + names[t] + " checks and bare requests of round " +
                                             std::to_string(round),
                                         minutes(2));
            auto start = Clock::now();
            co_await checker.run(plan, [&](const ProofreadChecking::ChunkResult &r) {
                suggestions += r.suggestions.size();
                failed += r.failed ? 1 : 0;
                cached += r.cached ? 1 : 0;
            });
            engine.push_back(msSince(start) / chunks);
            start = Clock::now();
            for (const Chunker::Chunk &chunk : plan.chunks) {
                const LLMChatRequest request = ProofreadChecker::request(chunk.text, plan.profile);
                (void)co_await StreamedReply::run(request, runtime, StreamedReply::budgetFor(request), {});
            }
            bare.push_back(msSince(start) / chunks);
        }
        std::printf("  %-8s %lld chunks, %lld suggestions: engine %.3f ms, bare request %.3f ms, "
                    "engine's own %.3f ms (aim: under 2 ms)\n",
                    names[t], qlonglong(plan.chunks.size()), qlonglong(suggestions), median(engine), median(bare),
                    median(engine) - median(bare));
        row(std::string("Proofread per chunk, ") + names[t] + " vs bare request", median(engine), median(bare), "ms",
            Aim::addedUnder(2));
        if (failed || cached)
            std::printf("  (%lld failed, %lld cached)\n", qlonglong(failed), qlonglong(cached));
    }

    runtime.release();
    const bench::WaitLimit limit("the language model to stop", minutes(1));
    co_await runtime.prepareToQuit();
    co_return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QString helper = QStringLiteral(VELMORA_HELPERS_DIR "/") + QLatin1StringView(LLMServer::kExecutableName);
    if (argc > 1)
        helper = QString::fromLocal8Bit(argv[1]);
    // Each wait inside has its own limit; this one is only the sum of theirs.
    return bench::run(measure(helper), minutes(30));
}
