#include "support/unwritablefile.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

using namespace velmora;

// The file keeps what it holds against every way of changing it, its folder still takes other
// files, and once released it takes writes again.
TEST(UnwritableFile, RefusesWritesRenamesAndRemovalUntilReleased) {
    test::TempHome home;
    const QString file = home.path() + QStringLiteral("/file");
    const QString moved = home.path() + QStringLiteral("/moved");
    test::writeFile(file, "kept");
    test::UnwritableFile unwritable(file);
    if (!unwritable.ok())
        GTEST_SKIP() << "neither the immutable flag nor a read-only bind mount can be had here";

    QFile writer(file);
    EXPECT_FALSE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_FALSE(writer.open(QIODevice::ReadWrite));
    EXPECT_NE(std::rename(QFile::encodeName(file).constData(), QFile::encodeName(moved).constData()), 0);
    EXPECT_FALSE(QFile::remove(file));
    EXPECT_EQ(test::readFile(file), QByteArray("kept"));
    test::writeFile(home.path() + QStringLiteral("/beside"), "new");
    EXPECT_EQ(test::readFile(home.path() + QStringLiteral("/beside")), QByteArray("new"));

    unwritable.release();
    test::writeFile(file, "changed");
    EXPECT_EQ(test::readFile(file), QByteArray("changed"));
    EXPECT_TRUE(QFile::rename(file, moved));
}
