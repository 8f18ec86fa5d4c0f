// Model stores: start-up checks, the fingerprint cache, downloads from a loopback hub, cancel.

#include "core/defaults.h"
#include "core/log.h"
#include "modelfixture.h"
#include "models/modelstore.h"
#include "platform/fakesleepinhibitor.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;
using Kind = ModelStore::State::Kind;

namespace {

// Sets up two small model files, one loopback server for each, and manifests whose sizes and
// digests come from those files. Tests put files in place if they need them, create a store with
// makeStore(), and call settle() before looking at a final state. Stores made in the same test
// share the defaults and the folder, which is how a second store can stand for the next launch.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        servedA = home.path() + QStringLiteral("/served/a.bin");
        servedB = home.path() + QStringLiteral("/served/b.bin");
        // With parts of 1 MiB this file, 2097652 bytes long, takes three: two full ones and a last
        // one of 500 bytes. The other file fits into one part. Different seeds give them different
        // contents.
        const QString shaA = writeSampleFile(servedA, 2 * kPart + 500, 1);
        const QString shaB = writeSampleFile(servedB, 300000, 2);
        // The files have to exist by now, because the server's constructor opens its file and
        // measures it once.
        serverA = std::make_unique<RangeServer>(servedA);
        serverB = std::make_unique<RangeServer>(servedB);
        // The order counts: index 0 is the writing file and index 1 the draft, and the verified
        // key, the stored fingerprints and the downloads follow it.
        manifests = {ModelManifest{serverA->url(), QStringLiteral("writing.gguf"), 2 * kPart + 500, shaA},
                     ModelManifest{serverB->url(), QStringLiteral("draft.gguf"), 300000, shaB}};
        folder = modelsFolder(QStringLiteral("Text"));
        tuning.partBytes = kPart;
        // Delays of a millisecond keep a test with failing requests short.
        tuning.retryDelays = {1ms, 1ms};
        tuning.availableSpace = [](const QString &) { return std::optional<qint64>(); };
    }

    std::unique_ptr<ModelStore> makeStore() {
        auto store = std::make_unique<ModelStore>(manifests, folder, defaults, inhibitor, tuning);
        // The connection is made after construction, so states set inside the constructor do not
        // reach seen. The captured raw pointer cannot outlive the store, because the connection
        // ends with its sender.
        QObject::connect(store.get(), &ModelStore::stateChanged,
                         [this, s = store.get()] { seen.push_back(s->state().toString()); });
        return store;
    }

    // Copies both served files whole under their manifest names. Call it before makeStore() when
    // the start-up check is meant to find them.
    void placeFiles() {
        copySlice(servedA, folder + QStringLiteral("/writing.gguf"), 0, manifests[0].bytes);
        copySlice(servedB, folder + QStringLiteral("/draft.gguf"), 0, manifests[1].bytes);
    }

    static void settle(ModelStore &store) { run(store.operationEnded()); }

    // Declared first, so it is destroyed last, after the servers that hold files inside it open.
    TempHome home;
    Defaults defaults{QString{}};
    FakeSleepInhibitor inhibitor;
    QString servedA, servedB, folder;
    std::unique_ptr<RangeServer> serverA, serverB;
    std::vector<ModelManifest> manifests;
    ModelStore::Tuning tuning;
    QStringList seen;
};

TEST_F(StoreTest, FirstLaunchWithoutFilesIsUnavailableWithoutHashing) {
    auto store = makeStore();
    EXPECT_EQ(store->state(), Kind::Unavailable);
    // No event loop has run since construction, so the constructor alone must have reached this
    // verdict.
    EXPECT_FALSE(store->hasOperation());
    EXPECT_EQ(store->readyFileURLs(), std::nullopt);
    // The key joins the first 16 hex digits of each digest in manifest order. Pinning another file
    // therefore leads to another key, and fingerprints stored for the old set are not looked up.
    EXPECT_EQ(store->verifiedKey(),
              "verifiedModels." + manifests[0].sha256.left(16) + u'-' + manifests[1].sha256.left(16));
}

TEST_F(StoreTest, UnknownFilesAreHashedOnceAndThenTrustedByFingerprint) {
    placeFiles();
    // Hashing runs on a pool thread and, on a busy machine, may end before the constructor
    // returns: what shows that it ran is the cache it fills.
    auto first = makeStore();
    EXPECT_NE(first->state(), Kind::Unavailable);
    settle(*first);
    EXPECT_EQ(first->state(), Kind::Ready);
    const QStringList paths{folder + QStringLiteral("/writing.gguf"), folder + QStringLiteral("/draft.gguf")};
    EXPECT_EQ(first->readyFileURLs(), paths);
    ASSERT_TRUE(first->storedFingerprints());
    EXPECT_EQ(first->storedFingerprints()->at(1), ModelFingerprint::ofFile(paths[1]));

    // The next launch is ready before construction returns, with nothing running.
    auto second = makeStore();
    // Both stores share the defaults, so this one finds the fingerprints the first one stored and
    // does not need to hash.
    EXPECT_EQ(second->state(), Kind::Ready);
    EXPECT_FALSE(second->hasOperation());

    // A touched file (same bytes, new date) is hashed again and the cache rewritten.
    const auto before = second->storedFingerprints();
    // Sets access and modification time to 1000 seconds after the epoch, far from the time of
    // copying, so the fingerprint is sure to differ while the bytes stay the same.
    struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(paths[0]).constData(), times, 0), 0);
    auto third = makeStore();
    settle(*third);
    EXPECT_EQ(third->state(), Kind::Ready);
    ASSERT_TRUE(third->storedFingerprints());
    EXPECT_NE(third->storedFingerprints(), before);
    EXPECT_EQ(third->storedFingerprints()->at(0), ModelFingerprint::ofFile(paths[0]));
    // Start-up checks work on local files alone; neither server may have been asked for anything.
    EXPECT_EQ(serverA->requestCount() + serverB->requestCount(), 0);
}

TEST_F(StoreTest, DamagedFileFailsVerificationAndDropsTheCache) {
    placeFiles();
    QByteArray bytes = readFile(folder + QStringLiteral("/draft.gguf"));
    // One flipped bit leaves the size unchanged, so it takes the digest to find the damage.
    bytes[10] = char(bytes[10] ^ 0x40);
    writeFile(folder + QStringLiteral("/draft.gguf"), bytes);
    // The bad cache entry must be in place before the real store is built, yet its key comes from
    // a store. A temporary one on another folder supplies it: the key depends on the digests and
    // not on the folder, and no check of the damaged file starts early.
    defaults.setData(
        ModelStore(manifests, home.path() + QStringLiteral("/elsewhere"), defaults, inhibitor).verifiedKey(),
        "not a fingerprint list");
    // Capturing has to start before the store exists, since its constructor already starts the
    // verification.
    LogCapture capture;
    auto store = makeStore();
    settle(*store);
    EXPECT_EQ(store->state(), ModelStore::State::failed(ModelFailure::Checksum));
    EXPECT_FALSE(defaults.contains(store->verifiedKey()));
    EXPECT_TRUE(capture.contains("models", LogLevel::Error, "Model Text failed verification"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/draft.gguf"))); // files stay on disk
}

TEST_F(StoreTest, ReadyStoreWhoseFileVanishesBecomesUnavailable) {
    placeFiles();
    auto store = makeStore();
    settle(*store);
    ASSERT_EQ(store->state(), Kind::Ready);
    QFile::remove(folder + QStringLiteral("/draft.gguf"));
    // No event loop turn separates the removal from these two lines, so the loss has to be noticed
    // within the calls themselves. Callers must expect that asking for the files can change the
    // state.
    EXPECT_EQ(store->readyFileURLs(), std::nullopt);
    EXPECT_EQ(store->state(), Kind::Unavailable);
    // With a file missing, another check ends at once and starts no operation.
    store->check();
    EXPECT_EQ(store->state(), Kind::Unavailable);
    EXPECT_FALSE(store->hasOperation());
}

TEST_F(StoreTest, ConstructionRemovesOnlyStaleWorkFolders) {
    // This folder belongs to a current manifest, so its part must survive. All the entries are
    // written before makeStore() because the clean-up happens during construction.
    const QString current = folder + u'/' + manifests[1].workFolderName();
    const QString stale = folder + QStringLiteral("/.download-0000000000000000");
    writeFile(current + QStringLiteral("/part-0"), "kept");
    writeFile(stale + QStringLiteral("/part-0"), "old");
    // A plain file with a work folder's name goes too, whereas the folder below lacks the leading
    // dot and stays.
    writeFile(folder + QStringLiteral("/.download-1111111111111111"), "stale file");
    writeFile(folder + QStringLiteral("/notes.txt"), "mine");
    writeFile(folder + QStringLiteral("/download-0000000000000000/x"), "not a work folder");
    auto store = makeStore();
    EXPECT_TRUE(QFileInfo::exists(current + QStringLiteral("/part-0")));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.download-1111111111111111")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/download-0000000000000000/x")));
}

TEST_F(StoreTest, DownloadFetchesEachFileInTurnAndBecomesReady) {
    LogCapture capture;
    auto store = makeStore();
    qint64 lastBytes = 0;
    bool bytesWentDown = false;
    QObject::connect(store.get(), &ModelStore::downloadedBytesChanged, [&] {
        // A fall to 0 is accepted as a reset; any other decrease is an error. Going from 2097652
        // to 0 passes, going from 2097652 to 1048576 sets the flag.
        bytesWentDown = bytesWentDown || (store->downloadedBytes() < lastBytes && store->downloadedBytes() != 0);
        lastBytes = store->downloadedBytes();
    });
    store->download();
    // The state must have changed by the time download() returns, before any event is processed.
    EXPECT_EQ(store->state(), Kind::Downloading);
    EXPECT_TRUE(store->hasOperation());
    settle(*store);

    EXPECT_EQ(store->state(), Kind::Ready);
    EXPECT_EQ(store->downloadedBytes(), store->totalBytes());
    EXPECT_FALSE(bytesWentDown);
    EXPECT_TRUE(seen.contains("verifying"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/writing.gguf")), readFile(servedA));
    EXPECT_EQ(readFile(folder + QStringLiteral("/draft.gguf")), readFile(servedB));
    EXPECT_TRUE(store->storedFingerprints().has_value());
    EXPECT_TRUE(store->readyFileURLs().has_value());
    EXPECT_TRUE(capture.contains("models", LogLevel::Default, "Model Text download started"));
    EXPECT_TRUE(capture.contains("models", LogLevel::Default, "Model Text download finished"));
    // Two files were fetched, yet sleep was inhibited once: the hold spans the whole download and
    // is released at its end.
    EXPECT_EQ(inhibitor.begun, 1);
    EXPECT_EQ(inhibitor.ended, 1);
    EXPECT_EQ(inhibitor.lastReason, "Downloading models");
    // At 300000 bytes the draft is below the part size of 1048576, and no extra request is spent
    // on finding out its size.
    EXPECT_EQ(serverB->requestCount(), 1); // a single part
}

TEST_F(StoreTest, DownloadKeepsFilesThatAlreadyVerify) {
    placeFiles();
    auto store = makeStore();
    settle(*store);
    // A ready store accepts download() as well. It then checks the files on disk again and, as the
    // request counts below show, fetches none that pass.
    store->download();
    EXPECT_FALSE(store->storedFingerprints().has_value()); // dropped while downloading
    settle(*store);
    EXPECT_EQ(store->state(), Kind::Ready);
    EXPECT_EQ(store->downloadedBytes(), store->totalBytes());
    EXPECT_EQ(serverA->requestCount() + serverB->requestCount(), 0);
    EXPECT_TRUE(store->storedFingerprints().has_value());
}

TEST_F(StoreTest, AFailedFileEndsTheDownloadAndLeavesTheNextUntouched) {
    // Each request to the first server gets a 404, which the store reports as the failure
    // Unavailable, logged with code 2.
    serverA->setHandler([](const RangeServer::Request &) -> std::optional<RangeServer::Response> {
        RangeServer::Response r;
        r.status = 404;
        return r;
    });
    // A part left by an earlier download of the second file. It must outlive both the clean-up in
    // the constructor and the failure of the first file.
    const QString draftWork = folder + u'/' + manifests[1].workFolderName();
    writeFile(draftWork + QStringLiteral("/part-0"), "partial draft");
    LogCapture capture;
    auto store = makeStore();
    store->download();
    settle(*store);
    EXPECT_EQ(store->state(), ModelStore::State::failed(ModelFailure::Unavailable));
    EXPECT_TRUE(capture.contains("models", LogLevel::Error, "Model Text download failed: Velmora.ModelFailure 2"));
    EXPECT_EQ(serverB->requestCount(), 0);
    EXPECT_EQ(readFile(draftWork + QStringLiteral("/part-0")), "partial draft");
    EXPECT_EQ(inhibitor.ended, 1);
}

TEST_F(StoreTest, CancelStopsTheDownloadAndFencesItsLateResults) {
    auto store = makeStore();
    store->cancel(); // nothing runs: no effect
    EXPECT_EQ(store->state(), Kind::Unavailable);

    std::atomic<bool> release{false};
    // Stalls only the part that starts at byte 1048576; the rest is served as usual because an
    // empty optional means the honest answer. The wait is limited to 500 steps of 10 ms, about 5
    // seconds. The handler runs on a server thread, which is why release is atomic.
    serverA->setHandler([&](const RangeServer::Request &q) -> std::optional<RangeServer::Response> {
        if (q.range && q.range->first == kPart) {
            for (int i = 0; i < 500 && !release; ++i)
                std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    });
    LogCapture capture;
    store->download();
    // Requests are counted before their handler runs, so the stalled one is included and the
    // download is surely under way when it is cancelled.
    ASSERT_TRUE(waitUntil([&] { return serverA->requestCount() >= 2; }));
    store->cancel();
    EXPECT_EQ(store->state(), Kind::Canceled);
    EXPECT_TRUE(store->hasOperation()); // until the cancelled task has ended
    store->download();                  // ignored meanwhile
    EXPECT_EQ(store->state(), Kind::Canceled);
    // The operation is awaited before release is set, so its end does not depend on the test
    // letting the stalled answer go.
    settle(*store);
    release = true;
    EXPECT_EQ(store->state(), Kind::Canceled);
    // A cancellation is the user's choice and must not be logged as a failed download.
    EXPECT_FALSE(
        capture.contains("models", LogLevel::Error, "Model Text download failed: Velmora.CancellationError 1"));
    // Cancelling deletes the parts of the file in progress, unlike a failure, which leaves the
    // next file's parts alone.
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + manifests[0].workFolderName()));
    EXPECT_EQ(inhibitor.ended, 1);

    // An empty handler brings back the honest answers, so the same store can now complete a fresh
    // download.
    serverA->setHandler({});
    store->download();
    settle(*store);
    EXPECT_EQ(store->state(), Kind::Ready);
}

TEST(ModelStoreFailures, MapErrorsToTheFailureUsersSee) {
    struct Case {
        // Holding the errors as exception pointers lets unrelated types, even a plain
        // std::runtime_error, share one table.
        std::exception_ptr error;
        ModelFailure failure;
    };
    // Code 640 means lack of space in any domain, but 28, which is ENOSPC on Linux, does so only
    // as a POSIX error. The same 28 in another domain falls back to FileSystem, as do unknown
    // exceptions.
    const Case cases[] = {
        {std::make_exception_ptr(ModelFailureError(ModelFailure::Server)), ModelFailure::Server},
        {std::make_exception_ptr(ModelFailureError(ModelFailure::Checksum)), ModelFailure::Checksum},
        {std::make_exception_ptr(Error(QStringLiteral("Any.Domain"), 640)), ModelFailure::Space},
        {std::make_exception_ptr(PosixError(28)), ModelFailure::Space},
        {std::make_exception_ptr(PosixError(13)), ModelFailure::FileSystem},
        {std::make_exception_ptr(Error(QStringLiteral("Any.Domain"), 28)), ModelFailure::FileSystem},
        {std::make_exception_ptr(std::runtime_error("other")), ModelFailure::FileSystem},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModelStore::failure(c.error), c.failure) << Log::errorCode(c.error).toStdString();
}

} // namespace
