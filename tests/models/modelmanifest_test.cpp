// Manifests, fingerprints, the SHA-256 verification and the memory figure.

#include "core/defaults.h"
#include "modelfixture.h"
#include "models/modelssettings.h"
#include "models/modelstore.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>

#include <cerrno>

using namespace velmora;
using namespace velmora::test;

namespace {

// The expected values are written out as literals, so moving to another file, size or revision has
// to be done in the manifest and here together. The work folder name is compared in full because a
// store's constructor removes work folders whose names match none of its manifests, as
// ConstructionRemovesOnlyStaleWorkFolders shows.
TEST(ModelManifests, NameTheThreePinnedFilesAndTheirWorkFolders) {
    struct Case {
        ModelManifest manifest;
        const char *filename;
        qint64 bytes;
        const char *work;
        const char *path;
    };
    const Case cases[] = {
        {ModelManifest::speech(), "cohere-transcribe-03-2026-Q5_K_M.gguf", 1770270208, ".download-14d02f1ad6dd77b3",
         "/cohere-transcribe-03-2026-gguf/resolve/ab667acedcb5d8d56837ef3ed3568c3ad50dde47/"
         "cohere-transcribe-03-2026-Q5_K_M.gguf"},
        {ModelManifest::writing(), "gemma-4-E4B-it-qat-UD-Q4_K_XL.gguf", 4215695776, ".download-df0fd4ee07072c60",
         "/gemma-4-E4B-it-qat-GGUF/resolve/8c5a9e4fd5482e2be20fe0bf013b4c262a8f4265/"
         "gemma-4-E4B-it-qat-UD-Q4_K_XL.gguf"},
        {ModelManifest::draft(), "mtp-gemma-4-E4B-it.gguf", 59678016, ".download-423074e537504b4f",
         "/gemma-4-E4B-it-qat-GGUF/resolve/8c5a9e4fd5482e2be20fe0bf013b4c262a8f4265/mtp-gemma-4-E4B-it.gguf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filename);
        EXPECT_EQ(c.manifest.filename, QLatin1String(c.filename));
        EXPECT_EQ(c.manifest.bytes, c.bytes);
        // A SHA-256 digest is 32 bytes, hence 64 hex digits. Lower case is a requirement and not a
        // matter of style: AcceptsOnlyTheExactFile shows that verify() rejects a good file when
        // the manifest holds the same digest in capitals.
        EXPECT_EQ(c.manifest.sha256.size(), 64);
        EXPECT_EQ(c.manifest.sha256, c.manifest.sha256.toLower());
        EXPECT_EQ(c.manifest.workFolderName(), QLatin1String(c.work));
        EXPECT_EQ(c.manifest.url.scheme(), "https");
        // Only the end of the path is compared, which leaves the account in front of the
        // repository out of the table. The slash count after it makes sure that exactly one more
        // segment stands there.
        EXPECT_TRUE(c.manifest.url.path().endsWith(QLatin1String(c.path))) << c.manifest.url.toString().toStdString();
        // account / repository / resolve / revision / file
        EXPECT_EQ(c.manifest.url.path().count(u'/'), 5);
    }
}

// The steps build on one Defaults object: first nothing is set, then a stored address, then launch
// arguments on top of it. Their order matters, since each later step relies on what the earlier
// ones left behind.
TEST(ModelManifests, TheHubAddressComesFromTheDefaultsOrTheLaunchArguments) {
    TempHome home;
    Defaults defaults(QString{});
    EXPECT_EQ(ModelHub::base(defaults), ModelHub::defaultBase());

    // The stored base ends in a slash and the expected address has a single slash before the
    // account, so joining the two must not double it.
    defaults.set(kModelHubURL, QStringLiteral("http://127.0.0.1:8123/mirror/"));
    EXPECT_EQ(ModelManifest::draft(ModelHub::base(defaults)).url.toString(),
              QStringLiteral("http://127.0.0.1:8123/mirror/%1/gemma-4-E4B-it-qat-GGUF/resolve/"
                             "8c5a9e4fd5482e2be20fe0bf013b4c262a8f4265/mtp-gemma-4-E4B-it.gguf")
                  .arg(QLatin1String(ModelHub::kTextAccount)));

    // The stored mirror address is still set here, so this result shows that a launch argument
    // wins over a stored value.
    defaults.setArguments(
        {QStringLiteral("velmora"), QStringLiteral("-modelHubURL"), QStringLiteral("http://127.0.0.1:9")});
    EXPECT_EQ(ModelHub::base(defaults), QUrl(QStringLiteral("http://127.0.0.1:9")));

    // An empty value, text without a scheme and the schemes file and ftp are all refused. The
    // result is then the built-in base and not the stored mirror address, which is still set
    // underneath.
    for (const char *unusable : {"", "not a url", "file:///tmp/models", "ftp://example.org"}) {
        defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelHubURL"), QLatin1String(unusable)});
        EXPECT_EQ(ModelHub::base(defaults), ModelHub::defaultBase()) << unusable;
    }
}

TEST(ModelManifests, ModelsLiveBesideTheLibrary) {
    TempHome home;
    EXPECT_EQ(modelsFolder(QStringLiteral("Speech")),
              home.dataHome() + QStringLiteral("/com.velmora.app/Models/Speech"));
    // Asking for the path must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(modelsFolder(QStringLiteral("Speech"))));
}

TEST(ModelVerification, AcceptsOnlyTheExactFile) {
    TempHome home;
    const QString dir = home.path();
    // Two MiB plus 100 bytes, 2097252 in all, so the file does not end on a 1 MiB boundary.
    const qint64 size = 2 * 1048576 + 100;
    const QString good = dir + QStringLiteral("/good.bin");
    const QString sha = writeSampleFile(good, size);
    const ModelManifest manifest{QUrl(), QStringLiteral("good.bin"), size, sha};

    QByteArray bytes = readFile(good);
    writeFile(dir + QStringLiteral("/short.bin"), bytes.left(size - 1));
    writeFile(dir + QStringLiteral("/long.bin"), bytes + 'x');
    // Flipping the lowest bit keeps the size equal, so only the digest can reveal the change. Byte
    // 1500000 lies in the second MiB (1048576 to 2097151), where hashing just the start of the
    // file would miss it.
    bytes[1500000] = char(bytes[1500000] ^ 1);
    writeFile(dir + QStringLiteral("/flipped.bin"), bytes);
    QDir().mkpath(dir + QStringLiteral("/folder.bin"));
    // The link leads to the good file, so its contents would pass. The expected "fileSystem"
    // therefore shows that the link itself is refused.
    QFile::link(good, dir + QStringLiteral("/link.bin"));

    ModelManifest upper = manifest;
    upper.sha256 = sha.toUpper();

    struct Case {
        const char *name;
        ModelManifest manifest;
        const char *file;
        QString outcome;
    };
    // A wrong size and wrong contents both end as "checksum", while something that is not a
    // regular file ends as "fileSystem". A missing file keeps its system error, which outcomeOf()
    // prints as domain, space and code; ENOENT is 2 on Linux, giving "NSPOSIXErrorDomain 2".
    const Case cases[] = {
        {"exact", manifest, "good.bin", "ok"},
        {"one byte short", manifest, "short.bin", "checksum"},
        {"one byte long", manifest, "long.bin", "checksum"},
        {"one changed byte", manifest, "flipped.bin", "checksum"},
        {"upper-case digest in the manifest", upper, "good.bin", "checksum"},
        {"directory", manifest, "folder.bin", "fileSystem"},
        {"symbolic link", manifest, "link.bin", "fileSystem"},
        {"missing", manifest, "missing.bin", QStringLiteral("NSPOSIXErrorDomain %1").arg(ENOENT)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + u'/' + QLatin1String(c.file);
        EXPECT_EQ(outcomeOf([&] { c.manifest.verify(path); }), c.outcome);
    }
    // The returned fingerprint is the file's, and verification changes nothing.
    const ModelFingerprint before = ModelFingerprint::ofFile(good);
    EXPECT_EQ(manifest.verify(good), before);
    EXPECT_EQ(ModelFingerprint::ofFile(good), before);
}

TEST(ModelVerification, StopsWithCancellationButNotAfterTheLastBlock) {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/f.bin");
    const QString sha = writeSampleFile(path, 1048576);
    CancellationSource source;
    // Cancelling before verify() is called removes any race: the outcome cannot depend on how fast
    // the file is hashed.
    source.cancel();
    const ModelManifest manifest{QUrl(), QStringLiteral("f.bin"), 1048576, sha};
    EXPECT_EQ(outcomeOf([&] { manifest.verify(path, source.token()); }), "cancelled");

    // An empty file ends at the first (empty) read, with no cancellation check.
    const QString empty = home.path() + QStringLiteral("/empty.bin");
    writeFile(empty, {});
    // The size is 0 and the digest is that of no bytes at all, so the manifest truly matches the
    // empty file and "ok" is the right result despite the cancelled token.
    const ModelManifest none{QUrl(), QStringLiteral("empty.bin"), 0,
                             QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex())};
    EXPECT_EQ(outcomeOf([&] { none.verify(empty, source.token()); }), "ok");
}

TEST(ModelFingerprints, CompareEveryFieldAndSurviveTheirStoredForm) {
    // The values are size, modified, created and fileID, in that order. Each copy below differs
    // from this one in a single field, so an equality that skipped the field would fail its own
    // line.
    const ModelFingerprint a{10, 1000, 2000, 77};
    ModelFingerprint noCreated = a;
    noCreated.created.reset();
    ModelFingerprint otherFile = a;
    otherFile.fileID = 78;
    ModelFingerprint touched = a;
    touched.modified = 1001;
    EXPECT_NE(a, noCreated);
    EXPECT_NE(a, otherFile);
    EXPECT_NE(a, touched);

    // These numbers strain the stored form: the size needs more than 32 bits, the date is too
    // large for a double to hold exactly, and the file number, 2^64 - 6, does not fit a signed
    // 64-bit integer.
    const ModelFingerprint huge{4215695776, 1765400000123456789, std::nullopt, ~0ULL - 5};
    const std::vector<ModelFingerprint> list{a, noCreated, huge};
    EXPECT_EQ(decodeFingerprints(encodeFingerprints(list)), list);
    // An empty list must come back as an empty list, which differs from the empty optional that
    // unreadable data gives.
    EXPECT_EQ(decodeFingerprints(encodeFingerprints({})), std::vector<ModelFingerprint>{});

    // Four kinds of bad data follow: an entry lacking its file number, a size stored as text,
    // bytes that are not complete CBOR, and a map where the list should be. In "garbage" the
    // letter g is 0x67, which announces a text of seven bytes, and only six follow.
    QCborMap withoutFileID;
    withoutFileID.insert(QStringLiteral("size"), 10);
    QCborMap textSize;
    textSize.insert(QStringLiteral("size"), QStringLiteral("10"));
    textSize.insert(QStringLiteral("fileID"), 1);
    for (const QByteArray &data :
         {QCborValue(QCborArray{withoutFileID}).toCbor(), QCborValue(QCborArray{textSize}).toCbor(),
          QByteArray("garbage"), QCborValue(QCborMap{}).toCbor()})
        EXPECT_FALSE(decodeFingerprints(data).has_value());
}

TEST(ModelFingerprints, FollowTheFileOnDisk) {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/f.bin");
    writeFile(path, "abc");
    const ModelFingerprint first = ModelFingerprint::ofFile(path);
    EXPECT_EQ(first.size, 3);
    EXPECT_NE(first.fileID, 0u);
    EXPECT_TRUE(first.modified.has_value());
    EXPECT_EQ(ModelFingerprint::ofFile(path), first);
    // Same contents written anew: another file number or date.
    QFile::remove(path);
    // This file is created between the removal and the rewrite so that it can take the freed inode
    // number. Otherwise the file system might give the same number back to f.bin, and with a
    // coarse clock both fingerprints could be equal.
    writeFile(home.path() + QStringLiteral("/keep-inode-busy"), "x");
    writeFile(path, "abc");
    EXPECT_NE(ModelFingerprint::ofFile(path), first);
}

// The gate works on the rounded figure: 15.5 GiB becomes 16 and passes, 15.4 GiB becomes 15 and is
// refused. Each row also checks that the byte figure itself is passed on unrounded.
TEST(ModelMemoryFigure, RoundsToWholeGigabytesBeforeTheGate) {
    TempHome home;
    Defaults defaults(QString{});
    constexpr quint64 GiB = 1ULL << 30;
    struct Case {
        quint64 machine;
        qint64 fake;
        quint64 bytes;
        int gigabytes;
        bool allowed;
    };
    const Case cases[] = {
        {quint64(15.5 * GiB), 0, quint64(15.5 * GiB), 16, true}, // a 16 GB machine as Linux reports it
        {quint64(15.4 * GiB), 0, quint64(15.4 * GiB), 15, false},
        {16 * GiB, 0, 16 * GiB, 16, true},
        {quint64(7.6 * GiB), 0, quint64(7.6 * GiB), 8, false},
        {64 * GiB, 8, 8 * GiB, 8, false}, // the override wins
        {8 * GiB, 32, 32 * GiB, 32, true},
        {quint64(15.5 * GiB), -4, quint64(15.5 * GiB), 16, true}, // ignored when not above 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.machine);
        // One Defaults object serves all rows, so the override is written each time, even as 0;
        // otherwise a row would inherit the value of the row before.
        defaults.set(kFakeMemoryGB, c.fake);
        // The machine's size comes in through a function, which lets the table play any machine.
        // The real reading is used only in the check after the loop.
        const quint64 bytes = ModelMemory::physicalBytes(defaults, [&] { return c.machine; });
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(ModelMemory::roundedGigabytes(bytes), c.gigabytes);
        EXPECT_EQ(ModelMemory::meetsRequirement(bytes), c.allowed);
    }
    EXPECT_GT(ModelMemory::systemBytes(), 0u);
}

} // namespace
