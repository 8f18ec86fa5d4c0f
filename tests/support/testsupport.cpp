#include "support/testsupport.h"

#include "core/threadcallqueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::test {

TempHome::TempHome()
    : m_oldData(qgetenv("XDG_DATA_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldTmp(qgetenv("TMPDIR")) {
    // Without its folder the home would be the file system's root ("/data", "/config"), and
    // removing it would empty the working directory: the test stops here instead.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary home can be made: " + m_dir.errorString().toStdString());
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    QDir().mkpath(tempDir());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("TMPDIR", QFile::encodeName(tempDir()));
}

namespace {
void restore(const char *name, const QByteArray &old) {
    if (old.isNull())
        qunsetenv(name);
    else
        qputenv(name, old);
}
} // namespace

TempHome::~TempHome() {
    restore("XDG_DATA_HOME", m_oldData);
    restore("XDG_CONFIG_HOME", m_oldConfig);
    restore("TMPDIR", m_oldTmp);
    // Folders made read-only by a test must not keep the temporary folder from going.
    QDir(m_dir.path()).removeRecursively();
}

bool waitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!predicate()) {
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void drainPostedEvents() {
    // As patient as the tests' other waits: on a loaded machine what a test settled can take
    // seconds to resume and finish.
    ThreadCallQueue::drainCurrent(std::chrono::milliseconds(kPatienceMs));
}

namespace {
class SettleAfterEachTest : public ::testing::EmptyTestEventListener {
    // What the test's end dropped may still be running on another thread (a Library read still
    // queued): its coroutine resumes here once it has, and only then frees its frame.
    void OnTestEnd(const ::testing::TestInfo &) override {
        if (!ThreadCallQueue::settleCurrent(std::chrono::milliseconds(kPatienceMs)))
            ADD_FAILURE() << "A coroutine still waits for another thread after the test's end";
    }
};
} // namespace

void installListeners() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettleAfterEachTest);
}

void spin(std::chrono::milliseconds duration) {
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString startAndReadFirstLine(QProcess &process) {
    process.start();
    if (!process.waitForStarted(kPatienceMs))
        return {};
    // An X server takes many seconds to start beside sixteen sanitised tests.
    QDeadlineTimer deadline(kPatienceMs);
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
        out += process.readAllStandardOutput();
    if (!out.contains('\n'))
        return {};
    return QString::fromUtf8(out.left(out.indexOf('\n')).trimmed());
}

void endProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(2000);
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "could not write " << path.toStdString();
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int damagePagesHolding(const QString &path, const QByteArray &text) {
    constexpr qsizetype kPage = 4096;
    QByteArray bytes = readFile(path);
    int pages = 0;
    for (qsizetype at = bytes.indexOf(text); at >= 0; at = bytes.indexOf(text, at + 1)) {
        const qsizetype page = at / kPage * kPage;
        if (page == 0 || page + kPage >= bytes.size())
            return 0;
        for (qsizetype i = 0; i < kPage; ++i)
            bytes[page + i] = char((i * 7919 + 13) & 0xff);
        ++pages;
    }
    if (pages > 0)
        writeFile(path, bytes);
    return pages;
}

QString helperPath(const QString &name) {
    QString dir = qEnvironmentVariable("VELMORA_HELPERS_DIR");
#ifdef VELMORA_HELPERS_DIR
    if (dir.isEmpty())
        dir = QStringLiteral(VELMORA_HELPERS_DIR);
#endif
    return dir + QLatin1Char('/') + name;
}

qint64 bytesReadByNetworkThreads() {
    // Qt names the thread "QNetworkAccessManager thread", which Linux keeps 15 characters of.
    const QString tasks = QStringLiteral("/proc/self/task/");
    qint64 total = 0;
    for (const QString &thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + thread + QStringLiteral("/comm"));
        QFile io(tasks + thread + QStringLiteral("/io"));
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("QNetworkAccess") ||
            !io.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("rchar:"))
                total += line.mid(6).trimmed().toLongLong();
        }
    }
    return total;
}

JapaneseTranslators::JapaneseTranslators() {
    const QDir folder(QStringLiteral(":/translations"));
    for (const QString &name : folder.entryList({QStringLiteral("*_ja.qm")}, QDir::Files, QDir::Name)) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(folder.filePath(name))) {
            ADD_FAILURE() << "cannot load " << name.toStdString();
            continue;
        }
        QCoreApplication::installTranslator(translator.get());
        m_translators.push_back(std::move(translator));
        m_tables.append(name.chopped(int(qstrlen("_ja.qm"))));
    }
    if (m_translators.empty())
        ADD_FAILURE() << "the program links in no Japanese translation";
}

JapaneseTranslators::~JapaneseTranslators() {
    for (auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
}

} // namespace velmora::test
