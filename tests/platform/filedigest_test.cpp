/*
 * Compares sha256OfFile() with Qt's SHA-256 for several file sizes, and checks that a missing file
 * raises a PosixError with the system's errno.
 */
#include "platform/filedigest.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

using namespace velmora;

// OpenSSL's digest read in 1 MiB blocks equals Qt's over the same bytes, on either side of each
// block's end.
TEST(FileDigest, MatchesAnIndependentSha256AcrossBlockBoundaries) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("f.bin"));
    // Empty, tiny, exactly one block, one byte into a second, and seven bytes short of three.
    for (const qsizetype size :
         {qsizetype(0), qsizetype(3), qsizetype(1048576), qsizetype(1048577), qsizetype(3 * 1048576 - 7)}) {
        SCOPED_TRACE(size);
        QByteArray content(size, Qt::Uninitialized);
        // One block further (2^20) flips bit 20 of the product, the top bit of the byte left after
        // the shift. Neighbouring blocks therefore differ, and reading one twice would change the
        // digest.
        for (qsizetype i = 0; i < size; ++i)
            content[i] = char((i * 2654435761u + size) >> 13);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), size);
        file.close();
        EXPECT_EQ(sha256OfFile(path),
                  QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    }
}

TEST(FileDigest, AMissingFileFailsWithItsError) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    try {
        sha256OfFile(folder.filePath(QStringLiteral("missing.bin")));
        // Reached only when the call returns without throwing.
        ADD_FAILURE() << "hashed";
    } catch (const PosixError &e) {
        EXPECT_EQ(e.errnoValue(), ENOENT);
    }
}
