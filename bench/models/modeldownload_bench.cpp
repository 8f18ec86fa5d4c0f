// Prints how long verifying and downloading a 1 GiB model file take, next to the same work
// done by `openssl dgst -sha256`, and by `curl` fetching the same ranged parts over as many
// connections at once, joined, flushed with `sync` and verified with `openssl dgst`, in the
// same run.
//
//   models_bench [size in MiB, default 1024]
//
// The files go to a fresh folder in /tmp and are deleted at the end.

#include "models/modeldownload.h"
#include "models/modelmanifest.h"
#include "platform/filedigest.h"
#include "rangeserver.h"

#include "../support/eventwait.h"
#include "../support/summaryrow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fixed seed yields the same bytes in every run of a given size, so runs hash and transfer
// identical data.
void writeRandomFile(const QString &path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    std::mt19937_64 random(42);
    std::vector<quint64> block(1 << 17); // 1 MiB
    for (qint64 left = size; left > 0;) {
        for (auto &w : block)
            w = random();
        // The last write is trimmed to what is left, so the file has exactly the requested size
        // even when that is no multiple of 1 MiB.
        const qint64 n = std::min<qint64>(left, qint64(block.size() * 8));
        file.write(reinterpret_cast<const char *>(block.data()), n);
        left -= n;
    }
}

// Runs a command line and returns its wall time; aborts when it fails. A gigabyte takes seconds;
// a command still running after the limit ends the benchmark.
double timeCommand(const QString &program, const QStringList &arguments) {
    // The tool's error output goes straight to the terminal, so its own message is visible when
    // the command fails.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = Clock::now();
    process.start(program, arguments);
    const bench::WaitLimit limit(program.toStdString() + " to end", std::chrono::minutes(10));
    // -1 turns off Qt's own 30 second timeout and leaves the limit above in charge. A program that
    // cannot be started also ends here, as the wait returns false.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return secondsSince(start);
}

// Takes a copy, so sorting leaves the caller's samples in order. Three values give index 1, an
// even count the upper of the two middle ones; the list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    // Shifting by 20 turns MiB into bytes: 1024 becomes 1073741824.
    const qint64 size = mib << 20;

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-models-bench-XXXXXX"));
    // Registered before the first qFatal below, which aborts without running the destructor of
    // dir.
    bench::removeOnFailure(dir.path().toStdString());
    if (!dir.isValid())
        qFatal("no temporary folder");
    const QString source = dir.filePath(QStringLiteral("model.bin"));
    std::printf("Preparing a %lld MiB file in %s\n", mib, qPrintable(dir.path()));
    writeRandomFile(source, size);
    // This digest goes into the manifest as the expected value for both the verification and the
    // download.
    const QString sha = sha256OfFile(source); // also brings the file into the page cache

    // --- verification -------------------------------------------------------------------
    const ModelManifest manifest{QUrl(), QStringLiteral("model.bin"), size, sha};
    std::vector<double> ours, openssl;
    // The two tools take turns on the same cached file, so a slow moment is less likely to hit
    // just one of them.
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        manifest.verify(source);
        ours.push_back(secondsSince(start));
        openssl.push_back(
            timeCommand(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), source}));
    }
    const double verifyOurs = median(ours), verifyOpenssl = median(openssl);
    std::printf("verify (median of 3):   Velmora %.3f s (%.0f MiB/s)   openssl dgst %.3f s   ratio %.2fx\n", verifyOurs,
                double(mib) / verifyOurs, verifyOpenssl, verifyOurs / verifyOpenssl);
    bench::row("Model verify vs openssl dgst", verifyOurs, verifyOpenssl, "s");

    // --- download -----------------------------------------------------------------------
    test::RangeServer server(source);
    ModelDownload download;
    download.manifest = manifest;
    download.manifest.url = server.url();
    download.folder = dir.filePath(QStringLiteral("Models/Bench"));
    // Gives no figure for free space, in place of a real query of the disk.
    download.availableSpace = [](const QString &) { return std::optional<qint64>(); };
    // Restarted after the setup, so server start and configuration are not timed.
    auto start = Clock::now();
    double partsDone = 0;
    // Called when verification begins, which splits the total into the transfer and the rest.
    download.verifying = [&] { partsDone = secondsSince(start); };
    bench::run(download.run(), std::chrono::minutes(10));
    const double downloadOurs = secondsSince(start);
    std::printf("  parts on disk after %.3f s; join, fsync and verify %.3f s\n", partsDone, downloadOurs - partsDone);
    // Gives the space back before the curl run writes its own parts and joined copy.
    QFile::remove(download.finalPath());

    // The same work by command line tools: the same parts over as many connections at once,
    // joined, flushed to disk and verified.
    const QString copy = dir.filePath(QStringLiteral("curl.bin"));
    start = Clock::now();
    const qint64 partBytes = ModelDownload::kPartBytes;
    // Rounds up so that a remainder gets its own part: 100 MiB in 64 MiB parts makes 2.
    const int parts = int((size + partBytes - 1) / partBytes);
    std::vector<std::unique_ptr<QProcess>> running;
    // next counts parts started and finished those ended, so next - finished is the number of
    // connections in use.
    int next = 0, finished = 0;
    bool failed = false;
    const auto startPart = [&] {
        const int index = next++;
        auto process = std::make_unique<QProcess>();
        const qint64 from = qint64(index) * partBytes;
        // HTTP ranges include their last byte, hence the -1. For 100 MiB, part 1 runs from
        // 67108864 to 104857599.
        const qint64 to = std::min(size, from + partBytes) - 1;
        // Connected before start(), so the end of a very quick transfer is not missed. With -f,
        // curl exits with an error code on an HTTP error instead of saving the error page as a
        // part.
        QObject::connect(process.get(), &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
            failed = failed || code != 0 || status != QProcess::NormalExit;
            ++finished;
        });
        process->start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-r"),
                                                QStringLiteral("%1-%2").arg(from).arg(to), QStringLiteral("-o"),
                                                copy + QStringLiteral(".part-%1").arg(index), server.url().toString()});
        // Keeps each process object alive after this lambda returns; destroying a running QProcess
        // would kill it.
        running.push_back(std::move(process));
    };
    while (next < std::min(parts, ModelDownload::kPartsInFlight))
        startPart();
    while (finished < parts && !failed) {
        // Several parts may end during one wait, so the count is compared with this snapshot and
        // the loop below refills every free slot, not just one.
        const int done = finished;
        bench::waitFor(
            "a part downloaded by curl", [&] { return finished > done; }, std::chrono::minutes(10));
        while (next < parts && next - finished < ModelDownload::kPartsInFlight)
            startPart();
    }
    if (failed || finished < parts)
        qFatal("curl failed");
    {
        // The block closes the joined file at its end, which writes out Qt's buffer before sync
        // and openssl look at the file.
        QFile joined(copy);
        if (!joined.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(copy));
        // Goes by index and not by order of arrival, as the parts may finish in any order.
        for (int index = 0; index < parts; ++index) {
            QFile part(copy + QStringLiteral(".part-%1").arg(index));
            if (!part.open(QIODevice::ReadOnly))
                qFatal("no part %d", index);
            while (!part.atEnd())
                joined.write(part.read(1 << 20));
            // Each part goes as soon as it is copied, so the disk holds at most about one part
            // twice.
            part.remove();
        }
    }
    // Flushing and hashing count towards curl's time, because the download measured above includes
    // them too.
    timeCommand(QStringLiteral("sync"), {copy});
    timeCommand(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), copy});
    const double downloadCurl = secondsSince(start);
    std::printf("download (64 MiB parts, %d at once, join, fsync, verify): Velmora %.3f s   curl, sync, openssl dgst "
                "%.3f s   ratio %.2fx\n",
                ModelDownload::kPartsInFlight, downloadOurs, downloadCurl, downloadOurs / downloadCurl);
    bench::row("Model download vs curl parts + sync + openssl", downloadOurs, downloadCurl, "s");
    dir.remove();
    return 0;
}
