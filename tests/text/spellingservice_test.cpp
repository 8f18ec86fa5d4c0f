/*
 * Checks the asynchronous layer over a spell checker, using a fake that records the thread of each
 * lookup. The service owns the checker, runs lookups away from the main thread and resumes the
 * awaiting caller on its own thread. The last test destroys the service while lookups are pending.
 */
#include "text/spellingservice.h"

#include "core/error.h"
#include "support/testsupport.h"
#include "text/fakespellchecker.h"

#include <QCoreApplication>

using namespace velmora;

namespace {

std::unique_ptr<FakeSpellChecker> englishChecker() {
    auto checker = std::make_unique<FakeSpellChecker>();
    checker->words[QStringLiteral("en_US")] = {QStringLiteral("color"), QStringLiteral("center")};
    checker->words[QStringLiteral("en_GB")] = {QStringLiteral("colour"), QStringLiteral("centre")};
    return checker;
}

TEST(SpellingServiceTest, AnswersFromTheCheckerOffTheMainThread) {
    auto owned = englishChecker();
    // Kept before ownership moves into the service; the pointer is valid while the service lives.
    FakeSpellChecker *checker = owned.get();
    SpellingService service(std::move(owned));

    EXPECT_EQ(test::run(service.languages()), (QStringList{QStringLiteral("en_GB"), QStringLiteral("en_US")}));
    const struct {
        QString word;
        QString language;
        std::optional<bool> correct;
    } cases[] = {
        {QStringLiteral("colour"), QStringLiteral("en_GB"), true},
        {QStringLiteral("colour"), QStringLiteral("en_US"), false},
        {QStringLiteral("color"), QStringLiteral("en_US"), true},
        {QStringLiteral("color"), QStringLiteral("de_DE"), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(test::run(service.isSpelledCorrectly(c.word, c.language)), c.correct)
            << c.word.toStdString() << " in " << c.language.toStdString();
    }

    // One entry per row, the unknown language included, because the fake records the thread before
    // it looks for the language. The lookups have all been awaited by now, so the list is no
    // longer being written.
    ASSERT_EQ(checker->lookupThreads.size(), std::size(cases));
    for (QThread *thread : checker->lookupThreads)
        EXPECT_NE(thread, QCoreApplication::instance()->thread());
}

TEST(SpellingServiceTest, ResumesTheCallerOnTheThreadThatAwaited) {
    SpellingService service(englishChecker());
    QThread *resumedOn = nullptr;
    // The coroutine reaches its captures through this closure, so the closure is a named local
    // that outlives the run.
    auto lookup = [&]() -> QCoro::Task<std::optional<bool>> {
        const std::optional<bool> correct =
            co_await service.isSpelledCorrectly(QStringLiteral("centre"), QStringLiteral("en_GB"));
        resumedOn = QThread::currentThread();
        co_return correct;
    };
    EXPECT_EQ(test::run(lookup()), std::optional<bool>(true));
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST(SpellingServiceTest, LookupsOutlivingTheServiceEndCleanly) {
    // The lookups start at once; the service goes before any is awaited. Each one either ran
    // (the checker had not gone yet) or ends with CancelledError; none reaches a freed checker.
    auto service = std::make_unique<SpellingService>(englishChecker());
    std::vector<QCoro::Task<std::optional<bool>>> lookups;
    for (int k = 0; k < 20; ++k)
        lookups.push_back(service->isSpelledCorrectly(QStringLiteral("colour"), QStringLiteral("en_GB")));
    // Twenty lookups make it likely that some are still waiting when the service goes.
    service.reset();
    for (auto &lookup : lookups) {
        try {
            // A lookup that ran must give the right answer. Cancellation is the one exception
            // accepted, and any other fails the test.
            EXPECT_EQ(test::run(std::move(lookup)), std::optional<bool>(true));
        } catch (const CancelledError &) {
        }
    }
}

} // namespace
