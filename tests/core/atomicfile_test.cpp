#include "core/atomicfile.h"

#include "core/error.h"

#include "support/smallfilesystem.h"
#include "support/testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace velmora;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QString folder() const { return m_dir.path(); }
    QString target() const { return folder() + QStringLiteral("/settings.json"); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // The error AtomicFile::write throws, 0 when it succeeds.
    static int writeError(const QString &path, const QByteArray &bytes) {
        try {
            AtomicFile::write(path, bytes);
            return 0;
        } catch (const PosixError &error) {
            return error.errnoValue();
        }
    }

    // The error AtomicFile::create throws, 0 when it succeeds.
    static int createError(const QString &path, const QByteArray &bytes) {
        try {
            AtomicFile::create(path, bytes);
            return 0;
        } catch (const PosixError &error) {
            return error.errnoValue();
        }
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AtomicFileTest, CreatesAndReplacesTheFileWhole) {
    const QByteArray first(5000, 'a');
    const QByteArray second("short");
    ASSERT_EQ(writeError(target(), first), 0);
    EXPECT_EQ(test::readFile(target()), first);
    ASSERT_EQ(writeError(target(), second), 0);
    EXPECT_EQ(test::readFile(target()), second);
    ASSERT_EQ(writeError(target(), QByteArray()), 0);
    EXPECT_EQ(test::readFile(target()), QByteArray());
    EXPECT_EQ(files(), QStringList{"settings.json"}) << "no temporary file is left";
}

// A write the disk does not take whole fails with the system's error, and the old file stays
// as it was, with nothing left beside it. (A file-size limit cuts the write part-way, as a full
// disk does, without needing one.)
TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTrace) {
    struct Case {
        const char *name;
        QString path;
        rlim_t sizeLimit; // RLIM_INFINITY: none
        int error;
    };
    std::signal(SIGXFSZ, SIG_IGN);
    const QByteArray old("old settings");
    const std::vector<Case> cases = {
        {"the disk takes part of it", target(), 1000, EFBIG},
        {"the disk takes nothing of it", target(), 0, EFBIG},
        {"the folder is missing", folder() + QStringLiteral("/missing/settings.json"), RLIM_INFINITY, ENOENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(target(), old);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = std::min(c.sizeLimit, saved.rlim_cur);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const int error = writeError(c.path, QByteArray(5000, 'n'));
        setrlimit(RLIMIT_FSIZE, &saved);

        EXPECT_EQ(error, c.error);
        EXPECT_EQ(test::readFile(target()), old);
        EXPECT_EQ(files(), QStringList{"settings.json"});
    }
}

// On a file system that is really full (a small one mounted for the test) the write fails with
// ENOSPC instead of leaving an empty file behind a reported success.
TEST_F(AtomicFileTest, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    test::SmallFileSystem disk(folder(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << disk.error().toStdString();
    const QByteArray old("old settings");
    ASSERT_EQ(writeError(target(), old), 0);
    ASSERT_GT(disk.fill(), 0);

    for (const qsizetype size : {100, 20000}) { // within one buffer, and beyond it
        SCOPED_TRACE(size);
        EXPECT_EQ(writeError(target(), QByteArray(size, 'n')), ENOSPC);
        EXPECT_EQ(test::readFile(target()), old);
        EXPECT_EQ(files(), (QStringList{"filler", "settings.json"}));
    }
}

// Creating never replaces: an existing name stays as it is, and a write the disk does not take
// whole leaves nothing under the name or beside it.
TEST_F(AtomicFileTest, CreateWritesANewFileWholeAndNeverReplacesOne) {
    ASSERT_EQ(createError(target(), QByteArray(5000, 'a')), 0);
    EXPECT_EQ(test::readFile(target()), QByteArray(5000, 'a'));
    EXPECT_EQ(createError(target(), "other"), EEXIST);
    EXPECT_EQ(test::readFile(target()), QByteArray(5000, 'a'));
    const QString empty = folder() + QStringLiteral("/empty.md");
    ASSERT_EQ(createError(empty, QByteArray()), 0);
    EXPECT_EQ(test::readFile(empty), QByteArray());

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = std::min<rlim_t>(1000, saved.rlim_cur);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int error = createError(folder() + QStringLiteral("/cut.md"), QByteArray(5000, 'n'));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(files(), (QStringList{"empty.md", "settings.json"})) << "no part of the cut file is left";
    EXPECT_EQ(createError(folder() + QStringLiteral("/missing/x.md"), "x"), ENOENT);
}
