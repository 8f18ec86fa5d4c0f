#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::test {

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR at a fresh temporary folder for one test,
// restoring the previous values afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    QString tempDir() const { return m_dir.path() + QStringLiteral("/tmp"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldData, m_oldConfig, m_oldTmp;
};

// How long test::run waits for a task before failing the test.
constexpr std::chrono::milliseconds kRunTimeout{60'000};

// Thrown by test::run when the task has not finished in time (the test has failed by then).
class RunTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the task to completion in a nested event loop and returns its result or rethrows its
// error (QCoro's own waitFor never returns when the task throws). A task still running after
// the timeout fails the test and throws RunTimeout instead of hanging it.
template <typename T>
T run(QCoro::Task<T> &&task, std::chrono::milliseconds timeout = kRunTimeout) {
    // Shared with the driver, which outlives this call when the task never finishes.
    struct Outcome {
        QPointer<QEventLoop> loop;
        bool finished = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    };
    auto outcome = std::make_shared<Outcome>();
    auto driver = [](QCoro::Task<T> t, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out->result.emplace(true);
            } else {
                out->result.emplace(co_await std::move(t));
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
        if (out->loop)
            out->loop->quit();
    };
    auto running = driver(std::move(task), outcome);
    if (!outcome->finished) {
        QEventLoop loop;
        outcome->loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeout);
        loop.exec();
        if (!outcome->finished) {
            const std::string message = "test::run: the task did not finish within " + std::to_string(timeout.count()) +
                                        " ms (a promise that is never settled, or a lost wake-up?)";
            ADD_FAILURE() << message;
            throw RunTimeout(message);
        }
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->result);
}

// How long a test waits for something that is bound to happen: only a failing test waits this
// long, and a sanitised build running sixteen tests at once on eight cores needs far more than Qt
// test's 5 s defaults.
inline constexpr int kPatienceMs = 60'000;

// Spins the event loop until predicate is true or the timeout passes; returns predicate().
bool waitUntil(const std::function<bool()> &predicate,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(kPatienceMs));

// Runs what is still queued to this thread (coroutine resumptions, deferred deletes) until
// nothing of the kit's is left, so no coroutine a test settled stays suspended at exit.
void drainPostedEvents();

// The listeners every test program installs (call after InitGoogleTest): after each test, what
// is queued to this thread runs and every coroutine waiting on another thread resumes and ends.
void installListeners();

// Runs the event loop for the duration.
void spin(std::chrono::milliseconds duration);

// Installs the Japanese translation of every table the program links in (":/translations/*_ja.qm")
// for its lifetime, as switching the in-app language to Japanese does; open windows re-translate
// when it is made and again when it ends. A program without any fails the test.
class JapaneseTranslators {
public:
    JapaneseTranslators();
    ~JapaneseTranslators();
    JapaneseTranslators(const JapaneseTranslators &) = delete;
    JapaneseTranslators &operator=(const JapaneseTranslators &) = delete;
    // The tables installed, such as "ui" and "workspace".
    const QStringList &tables() const { return m_tables; }

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    QStringList m_tables;
};

// Writes bytes to a file, creating parent folders.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Garbage over every 4 KB page of a file that holds this text, as a failing disk leaves it; the
// file's first and last pages stay whole so that it still opens as a database. Returns how many
// pages were damaged: none (and the file untouched) when the text stands on neither or on the
// first or last page.
int damagePagesHolding(const QString &path, const QByteArray &text);

// Starts a server program that announces itself (its display, its address) in the first line it
// prints, and returns that line, trimmed; empty when it did not start or printed no whole line
// within 10 s.
QString startAndReadFirstLine(QProcess &process);
// Ends a program the test started: SIGTERM, and SIGKILL when it has not gone within 5 s.
void endProcess(QProcess &process);

// The path of a helper program built by this project (tests find them through
// VELMORA_HELPERS_DIR).
QString helperPath(const QString &name);

// What the HTTP threads of Qt's network access (one for each QNetworkAccessManager) have read from
// their connections so far: the bytes this program took off the network, whatever it then did
// with them. Only loopback traffic runs in a test, so that is what the test's servers sent us.
qint64 bytesReadByNetworkThreads();

} // namespace velmora::test
