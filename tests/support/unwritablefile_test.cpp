#include "support/unwritablefile.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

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

// A mount made over a file does not stop a descriptor already open for writing it: over such a
// file the object either stops that descriptor too (the immutable flag) or says it can't and
// leaves the file as it was.
TEST(UnwritableFile, OverAFileOpenForWritingItStopsThatDescriptorOrSaysItCant) {
    test::TempHome home;
    const QString file = home.path() + QStringLiteral("/file");
    test::writeFile(file, "kept");
    QFile writer(file);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    test::UnwritableFile unwritable(file);
    if (unwritable.ok()) {
        EXPECT_EQ(::write(writer.handle(), "more", 4), -1);
        EXPECT_EQ(test::readFile(file), QByteArray("kept"));
        unwritable.release();
    } else {
        QFile another(file);
        EXPECT_TRUE(another.open(QIODevice::WriteOnly | QIODevice::Append));
    }
    EXPECT_EQ(::write(writer.handle(), "more", 4), 4);
    EXPECT_EQ(test::readFile(file), QByteArray("keptmore"));
}
