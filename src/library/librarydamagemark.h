#pragma once

// The mark beside a database found damaged ("Library.sqlite-damaged"), naming the damaged content
// (its size and SHA-256), so that the next launches write nothing into it either, while a good
// copy put in its place, or the file repaired in place, opens as usual.

#include <QString>

namespace velmora {

class LibraryDamageMark {
public:
    // The mark's file beside the database.
    static QString path(const QString &database);
    // Marks the database's content now as damaged; logs a mark that can't be written.
    static void write(const QString &database);
    // Whether the database was found damaged before: its content is the marked one. A mark of other
    // content goes, and so does the log kept beside the damaged file (as "-wal.damaged"), which
    // must not be read into the file now in its place. The file is hashed only when a mark is
    // there. A mark of an earlier build names the file by device and inode: it stands while the
    // file wasn't written after it (a copy put back over it, or a repair, would have), and is then
    // written again by content.
    static bool stands(const QString &database);
};

} // namespace velmora
