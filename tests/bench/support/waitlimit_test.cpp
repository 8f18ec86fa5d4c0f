// The benchmarks' wait limits, through a benchmark program whose wait never ends: it must end at
// the limit with one failed row naming the wait, a status other than 0, the helper it started
// stopped and its scratch folder gone, however it waits.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ostream>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    pid_t helper = 0;
    QString scratch;
};

Outcome runStuck(const QString &mode) {
    QProcess program;
    program.start(QStringLiteral(STUCK_BENCH), {mode});
    // The program's own limits are under a second; this one only keeps a broken one from hanging the
    // test.
    const bool ended = program.waitForFinished(60'000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    Outcome outcome;
    outcome.out = QString::fromUtf8(program.readAllStandardOutput());
    for (const QString &line : outcome.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("helper ")))
            outcome.helper = pid_t(line.mid(7).toInt());
        else if (line.startsWith(QLatin1String("scratch ")))
            outcome.scratch = line.mid(8);
    }
    if (!ended) {
        ADD_FAILURE() << mode.toStdString() << ": the program had not ended after 60 s";
        if (outcome.helper > 0)
            ::kill(outcome.helper, SIGKILL);
        if (!outcome.scratch.isEmpty())
            QDir(outcome.scratch).removeRecursively();
        return {};
    }
    outcome.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return outcome;
}

// Whether the process has ended (or is gone), waiting up to the limit for it to.
bool ends(pid_t pid, std::chrono::milliseconds limit) {
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    const bool readable = ::poll(&ended, 1, int(limit.count())) == 1;
    ::close(fd);
    return readable;
}

QStringList rows(const QString &out) {
    QStringList found;
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("ROW\t")))
            found.append(line);
    return found;
}

struct Stuck {
    const char *mode;
    // The reason the row gives, as a pattern.
    const char *reason;
};

void PrintTo(const Stuck &stuck, std::ostream *os) {
    *os << stuck.mode;
}

class WaitLimitTest : public ::testing::TestWithParam<Stuck> {};

TEST_P(WaitLimitTest, EndsTheBenchmarkWithAFailedRowAtTheLimit) {
    const Outcome outcome = runStuck(QString::fromLatin1(GetParam().mode));
    EXPECT_EQ(outcome.exitCode, 1);
    // The road names the program and the wait; no figures, the aim not met.
    const QStringList found = rows(outcome.out);
    ASSERT_EQ(found.size(), 1) << outcome.out.toStdString();
    const QStringList cells = found.first().split(QLatin1Char('\t'));
    ASSERT_EQ(cells.size(), 9) << found.first().toStdString();
    const QRegularExpression reason(QStringLiteral("^stuck_bench: ") + QString::fromUtf8(GetParam().reason) +
                                    QLatin1Char('$'));
    EXPECT_TRUE(reason.match(cells[1]).hasMatch()) << cells[1].toStdString();
    EXPECT_EQ(cells.mid(2, 5), (QStringList{"-", "-", "-", "-", "NO"}));
    ASSERT_GT(outcome.helper, 0);
    EXPECT_TRUE(ends(outcome.helper, std::chrono::seconds(30))) << "the helper it started still runs";
    if (!ends(outcome.helper, std::chrono::milliseconds(0)))
        ::kill(outcome.helper, SIGKILL);
    ASSERT_FALSE(outcome.scratch.isEmpty());
    EXPECT_FALSE(QDir(outcome.scratch).exists());
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitLimitTest,
                         ::testing::Values(Stuck{"blocking", R"(waited over 0\.3 s for the blocked read)"},
                                           Stuck{"loop", R"(waited over 0\.3 s for a condition that never holds)"},
                                           Stuck{"task",
                                                 R"(waited over 0\.3 s for the task at stuckbench\.cpp:\d+ to end)"},
                                           // The limit taken back first never fires: the later one ends the program.
                                           Stuck{"released", R"(waited over 3 s for the later wait)"}),
                         [](const ::testing::TestParamInfo<Stuck> &info) { return std::string(info.param.mode); });

TEST(WaitLimitTest, AWaitThatEndsInTimeLeavesTheBenchmarkToFinish) {
    const Outcome outcome = runStuck(QStringLiteral("met"));
    EXPECT_EQ(outcome.exitCode, 0);
    const QStringList found = rows(outcome.out);
    ASSERT_EQ(found.size(), 1) << outcome.out.toStdString();
    EXPECT_TRUE(found.first().startsWith(QLatin1String("ROW\ta wait that ended\t"))) << found.first().toStdString();
}

} // namespace
