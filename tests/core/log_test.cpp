/*
 * Checks how log lines are worded and where they can be seen: formats are rendered with typed
 * arguments, errors are cut down to a domain and a code, and a LogCapture collects what loggers
 * write. The capture test joins these parts, looking up a rendered error code by category and
 * level.
 */
#include "core/error.h"
#include "core/log.h"

#include <gtest/gtest.h>

#include <system_error>
#include <thread>

using namespace velmora;

TEST(Log, RendersUnifiedLogFormats) {
    struct Case {
        const char *format;
        std::vector<LogArg> args;
        const char *expected;
    };
    // Annotations in braces leave no trace in the text, except that bool turns %d into true or
    // false. The flag not marked public is rendered as well.
    const std::vector<Case> cases = {
        {"Dictation finished: %{public}s, %ld s audio, %ld chunks",
         {"ok", 12, 3},
         "Dictation finished: ok, 12 s audio, 3 chunks"},
        {"flag %{bool,public}d / %{bool}d", {true, false}, "flag true / false"},
        {"ratio %.2f and %f", {0.5, 1.25}, "ratio 0.50 and 1.250000"},
        {"100%% done %{public}@", {"x"}, "100% done x"},
        {"unsigned %lu, long long %lld, int %d", {7u, -3LL, 4}, "unsigned 7, long long -3, int 4"},
        {"missing %{public}s", {}, "missing <missing>"},
        {"no args", {}, "no args"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Log::render(c.format, c.args).toStdString(), c.expected) << c.format;
}

TEST(Log, ErrorCodeIsDomainAndCodeOnly) {
    // The exact comparison proves that the error's message stays out of the result.
    EXPECT_EQ(Log::errorCode(Error("Velmora.LLMServerError", 2, "secret details")), "Velmora.LLMServerError 2");
    EXPECT_EQ(Log::errorCode(PosixError(ENOSPC)), "NSPOSIXErrorDomain 28");
    // A generic system error shares the domain of PosixError, while an exception without a code
    // falls back to its type name and 0.
    EXPECT_EQ(Log::errorCode(std::system_error(EACCES, std::generic_category())), "NSPOSIXErrorDomain 13");
    EXPECT_EQ(Log::errorCode(std::runtime_error("boom")), "std::runtime_error 0");
    EXPECT_EQ(Log::errorCode(std::make_exception_ptr(Error("D", -5))), "D -5");
    EXPECT_EQ(Log::errorCode(std::exception_ptr()), "none");
}

TEST(Log, CategoriesStandUnderTheBundleIdentifier) {
    EXPECT_EQ(Log::subsystem(), "com.velmora.app");
    // An empty identifier yields the fixed name.
    EXPECT_EQ(Log::subsystemFor(QString()), "Velmora");
    EXPECT_EQ(Log::app().category(), "app");
    EXPECT_EQ(QString::fromUtf8(Log::app().qtCategory().categoryName()), "com.velmora.app.app");
}

TEST(Log, CaptureSeesLinesFromAnyThreadWhileItLives) {
    // Static storage lets the thread's lambda use speech without capturing it.
    static const Logger library("library");
    static const Logger speech("speech");
    library.error("before capture");
    LogCapture capture;
    library.error("History delete failed: %{public}s", {Log::errorCode(PosixError(EIO))});
    std::thread t([] { speech.info("from a thread %ld", {5}); });
    // Joined before the capture is examined, so the thread's line has been written by then.
    t.join();
    EXPECT_TRUE(capture.contains("library", LogLevel::Error, "History delete failed: NSPOSIXErrorDomain 5"));
    EXPECT_FALSE(capture.contains("library", LogLevel::Info, "History delete failed: NSPOSIXErrorDomain 5"));
    EXPECT_EQ(capture.messages("speech"), QStringList{"from a thread 5"});
    EXPECT_FALSE(capture.contains("library", "before capture"));
    const auto lines = capture.lines();
    // Two lines, not three: the one logged before the capture existed is not in it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].subsystem, "com.velmora.app");
}
