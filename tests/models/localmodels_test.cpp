// The pair of model stores: free space, progress, failure texts, downloads of both stores.

#include "core/defaults.h"
#include "modelfixture.h"
#include "models/localmodels.h"
#include "models/modelssettings.h"
#include "platform/fakesleepinhibitor.h"
#include "support/testsupport.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;
using Kind = ModelStore::State::Kind;

namespace {

constexpr qint64 kMargin = ModelDownload::kSpaceMargin;
const QString kFolder = QStringLiteral("/home/ann/.local/share/com.velmora.app/Models");

class PairTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString dir = home.path() + QStringLiteral("/served/");
        const QString shaS = writeSampleFile(dir + QStringLiteral("s.bin"), kPart + 10, 1);
        const QString shaW = writeSampleFile(dir + QStringLiteral("w.bin"), 2 * kPart + 20, 2);
        const QString shaD = writeSampleFile(dir + QStringLiteral("d.bin"), 4000, 3);
        speechServer = std::make_unique<RangeServer>(dir + QStringLiteral("s.bin"));
        writingServer = std::make_unique<RangeServer>(dir + QStringLiteral("w.bin"));
        draftServer = std::make_unique<RangeServer>(dir + QStringLiteral("d.bin"));
        setup.speechManifests = {ModelManifest{speechServer->url(), QStringLiteral("speech.gguf"), kPart + 10, shaS}};
        setup.speechFolder = modelsFolder(QStringLiteral("Speech"));
        setup.textManifests = {
            ModelManifest{writingServer->url(), QStringLiteral("writing.gguf"), 2 * kPart + 20, shaW},
            ModelManifest{draftServer->url(), QStringLiteral("draft.gguf"), 4000, shaD}};
        setup.textFolder = modelsFolder(QStringLiteral("Text"));
        setup.spaceFolder = home.dataHome();
        setup.tuning.partBytes = kPart;
        setup.tuning.retryDelays = {1ms};
        setup.tuning.availableSpace = [this](const QString &) { return available; };
        setup.machineMemory = [] { return quint64(15.5 * double(1ULL << 30)); };
    }

    int requests() const {
        return speechServer->requestCount() + writingServer->requestCount() + draftServer->requestCount();
    }

    static void settle(LocalModels &models) {
        run(models.speech().operationEnded());
        run(models.text().operationEnded());
    }

    TempHome home;
    Defaults defaults{QString{}};
    FakeSleepInhibitor inhibitor;
    std::unique_ptr<RangeServer> speechServer, writingServer, draftServer;
    LocalModels::Setup setup;
    std::optional<qint64> available;
};

TEST_F(PairTest, TooLittleSpaceFailsBothStoresAndNamesTheNeed) {
    LocalModels models(defaults, inhibitor, setup);
    ASSERT_EQ(models.speech().state(), Kind::Unavailable);
    ASSERT_EQ(models.text().state(), Kind::Unavailable);
    const qint64 need = kMargin + 2 * (kPart + 10) + 2 * (2 * kPart + 20) + 2 * 4000;
    EXPECT_EQ(models.requiredFreeBytes(), need);
    EXPECT_EQ(models.pendingBytes(), models.totalBytes());

    available = need - 1;
    models.download();
    EXPECT_EQ(models.speech().state(), ModelStore::State::failed(ModelFailure::Space));
    EXPECT_EQ(models.text().state(), ModelStore::State::failed(ModelFailure::Space));
    EXPECT_FALSE(models.speech().hasOperation());
    EXPECT_EQ(requests(), 0);
    // The need is far above the size the pane shows beside it: the text names its two shares,
    // and the disk by the folder the models go into, as every text of a full disk does.
    EXPECT_EQ(models.failureMessage(),
              QStringLiteral("Not enough disk space. The download needs %1 free on the disk holding %4: %2 for its "
                             "parts and the file they're joined into, and %3 to spare. Free up some space there, then "
                             "click Retry.")
                  .arg(LocalModels::formatFileSize(need), QStringLiteral("6.3\u00a0MB"), QStringLiteral("67.1\u00a0MB"),
                       QDir::toNativeSeparators(QFileInfo(setup.speechFolder).absolutePath())));
}

TEST_F(PairTest, TheNeedCountsPartsOnDiskAndSkipsFullSizeFiles) {
    const auto &writing = setup.textManifests[0];
    writeFile(setup.textFolder + u'/' + writing.workFolderName() + QStringLiteral("/part-0"), QByteArray(kPart, 'p'));
    writeFile(setup.textFolder + u'/' + writing.workFolderName() + QStringLiteral("/part-1"), QByteArray(100, 'p'));
    // The right size with the wrong bytes counts as present here (nothing is hashed).
    writeFile(setup.textFolder + QStringLiteral("/draft.gguf"), QByteArray(4000, 'x'));
    LocalModels models(defaults, inhibitor, setup);
    settle(models);
    ASSERT_EQ(models.text().state(), Kind::Unavailable); // the writing model is missing
    const qint64 need = kMargin + 2 * (kPart + 10) + 2 * (2 * kPart + 20) - (kPart + 100);
    EXPECT_EQ(models.requiredFreeBytes(), need);
}

TEST_F(PairTest, DownloadsBothStoresWhileCountingProgressToTheEnd) {
    LocalModels models(defaults, inhibitor, setup);
    EXPECT_EQ(models.percentText(QLocale(QLocale::English)), "0%");
    EXPECT_EQ(models.downloadProgress(), (std::pair<qint64, qint64>(0, 0)));
    EXPECT_FALSE(models.isVerifying());

    available = models.requiredFreeBytes();
    std::vector<std::pair<qint64, qint64>> progress;
    QObject::connect(&models, &LocalModels::changed, [&] { progress.push_back(models.downloadProgress()); });
    models.download();
    EXPECT_EQ(models.speech().state(), Kind::Downloading);
    EXPECT_EQ(models.text().state(), Kind::Downloading);
    EXPECT_EQ(models.pendingBytes(), 0);
    models.download(); // already running: nothing new starts
    settle(models);

    EXPECT_TRUE(models.isReady());
    EXPECT_FALSE(models.failureMessage().has_value());
    EXPECT_EQ(models.downloadProgress(), (std::pair<qint64, qint64>(models.totalBytes(), models.totalBytes())));
    EXPECT_EQ(models.percentText(QLocale(QLocale::English)), "100%");
    EXPECT_EQ(requests(), 2 + 3 + 1);
    // A store that finishes first keeps counting: the total never shrinks, done never passes it.
    qint64 lastTotal = 0;
    for (const auto &[done, total] : progress) {
        EXPECT_LE(done, total);
        EXPECT_GE(total, lastTotal);
        lastTotal = total;
    }
    EXPECT_EQ(lastTotal, models.totalBytes());
    EXPECT_EQ(models.speech().readyFileURLs(), QStringList{setup.speechFolder + QStringLiteral("/speech.gguf")});

    // A store ready at launch does not count in the next run's progress.
    LocalModels later(defaults, inhibitor, setup);
    EXPECT_TRUE(later.isReady());
    EXPECT_EQ(later.downloadProgress(), (std::pair<qint64, qint64>(0, 0)));
}

TEST_F(PairTest, TheSpeechStoresFailureIsShownFirst) {
    speechServer->setHandler([](const RangeServer::Request &) -> std::optional<RangeServer::Response> {
        RangeServer::Response r;
        r.status = 503;
        return r;
    });
    writingServer->setHandler([](const RangeServer::Request &) -> std::optional<RangeServer::Response> {
        RangeServer::Response r;
        r.status = 410;
        return r;
    });
    LocalModels models(defaults, inhibitor, setup);
    models.download();
    settle(models);
    EXPECT_EQ(models.speech().state(), ModelStore::State::failed(ModelFailure::Server));
    EXPECT_EQ(models.text().state(), ModelStore::State::failed(ModelFailure::Unavailable));
    EXPECT_EQ(models.failureMessage(), "The download server is busy. Wait a few minutes, then click Retry.");
    EXPECT_EQ(models.pendingBytes(), models.totalBytes());
}

TEST_F(PairTest, CancelReachesOnlyTheStoreThatDownloads) {
    // The speech model is already in place; only the text store downloads.
    copySlice(home.path() + QStringLiteral("/served/s.bin"), setup.speechFolder + QStringLiteral("/speech.gguf"), 0,
              kPart + 10);
    std::atomic<bool> release{false};
    writingServer->setHandler([&](const RangeServer::Request &) -> std::optional<RangeServer::Response> {
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(10ms);
        return std::nullopt;
    });
    LocalModels models(defaults, inhibitor, setup);
    settle(models);
    ASSERT_EQ(models.speech().state(), Kind::Ready);
    EXPECT_EQ(models.pendingBytes(), models.text().totalBytes());
    EXPECT_EQ(models.requiredFreeBytes(), kMargin + 2 * (2 * kPart + 20) + 2 * 4000);
    models.download();
    EXPECT_EQ(models.speech().state(), Kind::Ready);
    ASSERT_TRUE(waitUntil([&] { return writingServer->requestCount() > 0; }));
    models.cancel();
    EXPECT_EQ(models.text().state(), Kind::Canceled);
    EXPECT_EQ(models.speech().state(), Kind::Ready);
    settle(models);
    release = true;
    EXPECT_EQ(models.text().state(), Kind::Canceled);
    EXPECT_FALSE(models.failureMessage().has_value());
    EXPECT_EQ(models.pendingBytes(), models.text().totalBytes());
}

// A speech model a system package installs: ready while its files are there, never fetched, and
// counting for nothing in any download figure; a download fetches only the text models.
TEST_F(PairTest, ASystemSpeechModelIsReadyWhenPresentAndNeverDownloaded) {
    const QString folder = home.path() + QStringLiteral("/system/en-us");
    setup.speechSystemModel =
        SystemModel{folder, {QStringLiteral("am/mdef"), QStringLiteral("lm.bin")}, QStringLiteral("some-package")};
    const qint64 textBytes = 2 * kPart + 20 + 4000;
    struct Case {
        const char *what;
        QStringList files;
        Kind state;
    };
    const std::vector<Case> cases = {
        {"absent", {}, Kind::Unavailable},
        {"partly present", {QStringLiteral("lm.bin")}, Kind::Unavailable},
        {"present", {QStringLiteral("am/mdef"), QStringLiteral("lm.bin")}, Kind::Ready},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.path() + QStringLiteral("/system")).removeRecursively();
        for (const QString &file : c.files)
            writeFile(folder + u'/' + file, "x");
        LocalModels models(defaults, inhibitor, setup);
        ASSERT_TRUE(models.speech().systemModel().has_value());
        EXPECT_EQ(models.speech().state(), c.state);
        EXPECT_EQ(models.speech().totalBytes(), 0);
        EXPECT_EQ(models.totalBytes(), textBytes);
        EXPECT_EQ(models.pendingBytes(), textBytes);
        EXPECT_EQ(models.requiredFreeBytes(), kMargin + 2 * textBytes);
        EXPECT_EQ(models.speech().readyFileURLs(),
                  c.state == Kind::Ready ? std::optional<QStringList>(QStringList{folder}) : std::nullopt);

        // Too little space for the text models never fails the system model.
        available = 1;
        models.download();
        EXPECT_EQ(models.text().state(), ModelStore::State::failed(ModelFailure::Space));
        EXPECT_EQ(models.speech().state(), c.state);
        available.reset();
        models.download();
        settle(models);
        EXPECT_EQ(speechServer->requestCount(), 0);
        EXPECT_EQ(models.speech().state(), c.state);
        EXPECT_EQ(models.text().state(), Kind::Ready);
        EXPECT_EQ(models.isReady(), c.state == Kind::Ready);
        EXPECT_EQ(models.pendingBytes(), 0);
        QDir(setup.textFolder).removeRecursively();
    }

    // Files that go away make the ready model unavailable; their return makes it ready again.
    LocalModels models(defaults, inhibitor, setup);
    ASSERT_EQ(models.speech().state(), Kind::Ready);
    QFile::remove(folder + QStringLiteral("/lm.bin"));
    EXPECT_EQ(models.speech().readyFileURLs(), std::nullopt);
    EXPECT_EQ(models.speech().state(), Kind::Unavailable);
    writeFile(folder + QStringLiteral("/lm.bin"), "x");
    models.check();
    EXPECT_EQ(models.speech().state(), Kind::Ready);
}

// A writing model file of the user's own, named by the launch argument: the text store is that
// file alone (the server then runs it without a draft), ready while it is there, and never
// fetched; the speech model still downloads.
TEST_F(PairTest, AWritingModelFileOfTheUsersOwnIsLoadedAloneAndNeverDownloaded) {
    const QString file = home.path() + QStringLiteral("/own/tiny.gguf");
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-textModelFile"), file});
    setup.textSystemModel = LocalModels::Setup::standard(defaults).textSystemModel;
    ASSERT_TRUE(setup.textSystemModel);

    LocalModels absent(defaults, inhibitor, setup);
    EXPECT_EQ(absent.text().state(), Kind::Unavailable);
    EXPECT_EQ(absent.text().readyFileURLs(), std::nullopt);
    EXPECT_FALSE(absent.text().isDownloadable());
    EXPECT_EQ(absent.pendingBytes(), kPart + 10);

    writeFile(file, "gguf");
    LocalModels models(defaults, inhibitor, setup);
    EXPECT_EQ(models.text().state(), Kind::Ready);
    EXPECT_EQ(models.text().readyFileURLs(), std::optional<QStringList>(QStringList{file}));
    models.download();
    settle(models);
    EXPECT_EQ(writingServer->requestCount() + draftServer->requestCount(), 0);
    EXPECT_GT(speechServer->requestCount(), 0);
    EXPECT_TRUE(models.isReady());

    // Without the argument the downloaded pair is the writing model.
    EXPECT_FALSE(LocalModels::Setup::standard(Defaults(QString{})).textSystemModel);
}

TEST_F(PairTest, MemoryFigureIsRoundedForTheGateAndTheNotice) {
    LocalModels models(defaults, inhibitor, setup);
    EXPECT_EQ(models.memoryGigabytes(), 16);
    EXPECT_TRUE(models.meetsMemoryRequirement());
    defaults.set(kFakeMemoryGB, qint64(8));
    LocalModels small(defaults, inhibitor, setup);
    EXPECT_EQ(small.physicalMemoryBytes(), 8589934592ULL);
    EXPECT_FALSE(small.meetsMemoryRequirement());
}

TEST(ModelDownloadSettings, TheProgramDownloadsWithTheProductionSettings) {
    // Every other test shortens them.
    TempHome home;
    Defaults defaults(QString{});
    const ModelStore::Tuning tuning = LocalModels::Setup::standard(defaults).tuning;
    EXPECT_EQ(tuning.partBytes, 67108864); // 64 MiB
    EXPECT_EQ(tuning.retryDelays, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 16s, 30s}));
    EXPECT_EQ(tuning.transferTimeout, 30s);
}

// A shown size back in bytes, as a reader takes it: "176.2 MB" is 176,200,000.
double shownBytes(const QString &amount, const QString &unit) {
    static const QHash<QString, double> scales{{QStringLiteral("KB"), 1e3},
                                               {QStringLiteral("MB"), 1e6},
                                               {QStringLiteral("GB"), 1e9},
                                               {QStringLiteral("TB"), 1e12}};
    return QString(amount).remove(u',').toDouble() * scales.value(unit);
}

// The smallest step of a shown size in its unit.
double shownStep(const QString &unit) {
    return unit == QStringLiteral("KB")   ? 1e3
           : unit == QStringLiteral("MB") ? 1e5
           : unit == QStringLiteral("GB") ? 1e7
                                          : 1e10;
}

// The space text names the need and its two shares, the parts with the file joined from them and
// the spare margin: for every size they add up to the need as shown, and the first share is
// twice what is left to download, within what the shown figures round away.
TEST(ModelTexts, TheSpaceTextAddsUpToItsFigure) {
    const QLocale en(QLocale::English);
    struct Case {
        const char *name;
        // What is still to download (the size beside the text) and what of it is on disk.
        qint64 download;
        qint64 present;
    };
    const Case cases[] = {
        {"the stand-in writing model", 50331648 + 4194304, 0},
        {"every stand-in model", 25165824 + 50331648 + 4194304, 0},
        {"a draft model alone", 59678016, 0},
        {"a file of a few kilobytes", 4000, 0},
        {"every real model", 1770270208LL + 4215695776LL + 59678016LL, 0},
        {"the writing model half downloaded", 4215695776LL, 2147483648LL},
        {"a share that rounds up", 50050000, 0},
        {"a share that rounds down", 50040000, 0},
        {"a terabyte", 600000000000LL, 0},
    };
    const QRegularExpression sizes(QStringLiteral(R"(([\d.,]+)\x{00a0}(KB|MB|GB|TB))"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 need = ModelDownload::kSpaceMargin + 2 * c.download - c.present;
        const QString text = LocalModels::message(ModelFailure::Space, need, kFolder, en);
        QList<std::pair<double, QString>> shown;
        for (auto it = sizes.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            shown.append({shownBytes(m.captured(1), m.captured(2)), m.captured(2)});
        }
        ASSERT_EQ(shown.size(), 3) << text.toStdString();
        const auto &[total, totalUnit] = shown[0];
        const auto &[files, filesUnit] = shown[1];
        const auto &[spare, spareUnit] = shown[2];
        EXPECT_TRUE(text.startsWith(QStringLiteral("Not enough disk space. The download needs %1 free on the disk "
                                                   "holding %2: ")
                                        .arg(LocalModels::formatFileSize(need, en), kFolder)))
            << text.toStdString();
        EXPECT_NEAR(spare, double(ModelDownload::kSpaceMargin), shownStep(spareUnit) / 2) << text.toStdString();
        // The shares add up to the need as shown: exactly when they are shown in one unit.
        if (totalUnit == spareUnit && filesUnit == totalUnit)
            EXPECT_NEAR(files + spare, total, 1) << text.toStdString();
        else
            EXPECT_NEAR(files + spare, total, (shownStep(totalUnit) + shownStep(filesUnit) + shownStep(spareUnit)) / 2)
                << text.toStdString();
        EXPECT_NEAR(files, double(2 * c.download - c.present), shownStep(filesUnit)) << text.toStdString();
    }
}

TEST(ModelTexts, EveryFailureHasItsText) {
    const QLocale en(QLocale::English);
    struct Case {
        ModelFailure failure;
        const char *text;
    };
    const Case cases[] = {
        {ModelFailure::Network, "Download interrupted. Click Retry to continue."},
        {ModelFailure::Server, "The download server is busy. Wait a few minutes, then click Retry."},
        {ModelFailure::Unavailable, "This download is no longer available. Check for a Velmora update."},
        {ModelFailure::InvalidResponse,
         "Couldn't reach the download server. Check your internet connection, then click Retry."},
        {ModelFailure::Checksum, "The download was damaged. Click Retry to download it again."},
        {ModelFailure::Space,
         "Not enough disk space. The download needs 12.16\u00a0GB free on the disk holding "
         "/home/ann/.local/share/com.velmora.app/Models: 12.09\u00a0GB for its parts and the file they're joined "
         "into, and 67.1\u00a0MB to spare. Free up some space there, then click Retry."},
        {ModelFailure::FileSystem, "Couldn't save the download to this computer. Restart Velmora and try again."},
    };
    const qint64 firstDownload = kMargin + 2 * (1770270208LL + 4215695776LL + 59678016LL);
    for (const Case &c : cases)
        EXPECT_EQ(LocalModels::message(c.failure, firstDownload, kFolder, en), QString::fromUtf8(c.text));

    // In Japanese every text is translated and the needed size still appears.
    std::optional<test::JapaneseTranslators> translators(std::in_place);
    for (const Case &c : cases) {
        const QString text = LocalModels::message(c.failure, firstDownload, kFolder, QLocale(QLocale::Japanese));
        EXPECT_NE(text, QString::fromUtf8(c.text));
        EXPECT_FALSE(text.isEmpty());
    }
    EXPECT_TRUE(LocalModels::message(ModelFailure::Space, firstDownload, kFolder, QLocale(QLocale::Japanese))
                    .contains(QStringLiteral("12.16\u00a0GB")));
    translators.reset();

    // A no-break space holds each number to its unit.
    const std::pair<qint64, const char *> sizes[] = {{0, "Zero\u00a0KB"},
                                                     {999, "999\u00a0bytes"},
                                                     {1500, "2\u00a0KB"},
                                                     {67108864, "67.1\u00a0MB"},
                                                     {4215695776, "4.22\u00a0GB"}};
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(LocalModels::formatFileSize(bytes, en), QString::fromUtf8(text));
}

} // namespace
