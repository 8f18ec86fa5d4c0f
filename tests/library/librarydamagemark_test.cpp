/*
 * Exercises LibraryDamageMark on plain files in temporary folders; no database is opened, so the
 * content can be arbitrary bytes. The first test runs a table of cases: each gets a fresh folder
 * with a file, its log and an older set-aside log, is marked or not, has one change applied, and
 * is then asked twice whether the mark stands. The second makes the mark impossible to write and
 * looks for the failure in the captured log messages.
 */
#include "library/librarydamagemark.h"

#include "core/log.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using namespace velmora;

// The mark on plain files: it stands while the file holds the marked bytes, and once it falls,
// the log kept beside the damaged file is set aside (replacing one set aside before).
TEST(LibraryDamageMark, StandsOnlyForTheMarkedContent) {
    // 13 bytes repeated 500 times, so the mark's first line reads "size 6500".
    const QByteArray content = QByteArray("damaged page ").repeated(500);
    struct Case {
        const char *name;
        bool marked;
        // Runs on the database path after the mark is written and before stands() is first asked.
        std::function<void(const QString &database)> then;
        bool stands;
    };
    const std::vector<Case> cases{
        {"untouched", true, [](const QString &) {}, true},
        {"the same bytes written again", true,
         [&content](const QString &database) { test::writeFile(database, content); }, true},
        {"one byte changed, the size kept", true,
         [&content](const QString &database) {
             // Index 100 holds an 'a' (100 is 7 * 13 + 9), so the text really changes while its
             // size stays 6500: only the digest can tell.
             QByteArray changed = content;
             changed[100] = 'X';
             test::writeFile(database, changed);
         },
         false},
        {"one byte added", true, [&content](const QString &database) { test::writeFile(database, content + 'x'); },
         false},
        {"the file gone", true, [](const QString &database) { QFile::remove(database); }, false},
        {"a mark of other content", true,
         [](const QString &database) { test::writeFile(database + "-damaged", "size 3\nsha256 abc\n"); }, false},
        {"never marked", false, [](const QString &) {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString database = folder.filePath("Library.sqlite");
        const QString mark = database + "-damaged";
        EXPECT_EQ(LibraryDamageMark::path(database), mark);
        test::writeFile(database, content);
        test::writeFile(database + "-wal", "the damaged file's log");
        // Occupies the name the fallen mark's log moves to, so a move that refuses to replace an
        // existing file fails the last check.
        test::writeFile(database + "-wal.damaged", "a log set aside before");
        if (c.marked) {
            LibraryDamageMark::write(database);
            EXPECT_EQ(test::readFile(mark), "size " + QByteArray::number(content.size()) + "\nsha256 " +
                                                QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() +
                                                "\n");
        }
        c.then(database);

        EXPECT_EQ(LibraryDamageMark::stands(database), c.stands);
        // The mark is read again at each launch, with the same answer.
        EXPECT_EQ(LibraryDamageMark::stands(database), c.stands);
        // Nothing in the test removes the mark, so its absence here shows that stands() deleted
        // it.
        EXPECT_EQ(QFile::exists(mark), c.stands);
        // A file never marked also answers false, but no mark fell there, so both logs must stay
        // as they were.
        const bool fell = c.marked && !c.stands;
        EXPECT_EQ(QFile::exists(database + "-wal"), !fell);
        EXPECT_EQ(test::readFile(database + "-wal.damaged"),
                  fell ? QByteArray("the damaged file's log") : QByteArray("a log set aside before"));
    }
}

TEST(LibraryDamageMark, AMarkThatCantBeWrittenIsLogged) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = folder.filePath("Library.sqlite");
    test::writeFile(database, "damaged");
    // A folder in the mark's place takes no mark.
    ASSERT_TRUE(QDir().mkpath(LibraryDamageMark::path(database)));
    LogCapture capture;
    LibraryDamageMark::write(database);
    const QStringList messages = capture.messages("library");
    // Stops the test on an empty list, which the next line would index out of range.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Library damage mark not written: ")) << messages[0].toStdString();
}
