#include "support/smallfilesystem.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Whether the process's view of the mounts has one at the folder.
bool seesMountAt(pid_t process, const QString &folder) {
    QFile mounts(QStringLiteral("/proc/%1/mountinfo").arg(process));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray point = ' ' + QFile::encodeName(folder) + ' ';
    return mounts.readAll().contains(point);
}

} // namespace

// The test entry (enterPrivateMountNamespace) has moved the program into namespaces of its own: what a test mounts, the
// program that started it (ctest, a shell) never sees, so none is left behind by a test that dies.
TEST(MountNamespace, AFileSystemATestMountsIsSeenByItsProgramAlone) {
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/small");
    test::SmallFileSystem small(folder, 64 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << "no file system can be mounted here: " << small.error().toStdString();
    EXPECT_TRUE(seesMountAt(::getpid(), folder));
    EXPECT_FALSE(seesMountAt(::getppid(), folder));
}

// Without root, the namespace lets the program mount and nothing more: it is the same user, and
// permissions stop it as before.
TEST(MountNamespace, PermissionsStillStopAProgramWithoutRoot) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root passes over permissions";
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(QFileInfo(folder).ownerId(), ::geteuid());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    QFile file(folder + QStringLiteral("/new"));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
