#pragma once

// The mark beside a database found damaged ("Library.sqlite-damaged"), naming the damaged content
// (its size and SHA-256), so that the next launches write nothing into it either, while a good
// copy put in its place, or the file repaired in place, opens as usual.

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora {

class LibraryDamageMark {
public:
    // A file's content as a mark names it: its SHA-256 in hexadecimal digits, empty when the file
    // can't be read. It reads the whole file, a second or so per GiB: never on the main thread, nor
    // on the connection's while reads may wait for it. It reads through SQLite's file layer, so that
    // the Library's connections keep their hold on the file.
    using ContentHash = std::function<QByteArray(const QString &file)>;
    static QByteArray sha256(const QString &file);

    // The mark's file beside the database.
    static QString path(const QString &database);
    // Marks the database's content now as damaged; logs a mark that can't be written.
    static void write(const QString &database, const ContentHash &hash = sha256);
    // Marks the database at once, without reading it, by its device and inode as earlier builds
    // did: a run that ends before write() has read the file still leaves it marked, and the next
    // launch marks it by content.
    static void writeByIdentity(const QString &database);
    // Whether the database was found damaged before: its content is the marked one. A mark of other
    // content goes, and so does the log kept beside the damaged file (as "-wal.damaged"), which
    // must not be read into the file now in its place. The file is hashed only when a mark is
    // there. A mark of an earlier build names the file by device and inode: it stands while the
    // file wasn't written after it (a copy put back over it, or a repair, would have), and is then
    // written again by content.
    static bool stands(const QString &database, const ContentHash &hash = sha256);
};

} // namespace velmora
