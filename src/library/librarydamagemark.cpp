/*
 * Keeps a small text file beside a database that records its content as damaged, and decides later
 * whether that record still holds. The mark has two forms: labelled lines with size and SHA-256,
 * or a bare pair of device and inode numbers. writeByIdentity() makes the second form without
 * reading the database, and stands() replaces it with the first once it has matched. stands() also
 * changes the disk when the mark doesn't match: it moves the log aside, then removes the mark.
 */
#include "library/librarydamagemark.h"

#include "core/atomicfile.h"
#include "core/log.h"
#include "library/libraryfile.h"
#include "library/librarylog.h"
#include "platform/filedigest.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <optional>
#include <sys/stat.h>

namespace velmora {

namespace {

struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    quint64 device = 0;
    quint64 inode = 0;
};

std::optional<FileStamp> stampOf(const QString &file) {
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return std::nullopt;
    // The seconds are widened to 64 bits before scaling: 2 s and 5 ns become 2000000005, so two
    // times within one second can still be told apart.
    return FileStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     quint64(info.st_dev), quint64(info.st_ino)};
}

// A failure ends here as a log line, so callers go on as if the mark had been written.
void writeMark(const QString &database, const QByteArray &text) {
    try {
        AtomicFile::write(LibraryDamageMark::path(database), text);
    } catch (...) {
        Log::library().error("Library damage mark not written: %{public}s", {Log::errorCode(std::current_exception())});
    }
}

// Whether the mark names the database's content now.
bool namesContent(const QString &database, const QByteArray &text, const FileStamp &file,
                  const LibraryDamageMark::ContentHash &hash) {
    // Lines without a space are skipped. A mark such as "2049 77" also lands here, as a field
    // named 2049, but has no "sha256" field and so reaches the identity check below.
    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            fields.insert(line.left(space), line.mid(space + 1));
    }
    // The sizes are compared first, so a file of another size is never hashed.
    if (fields.contains("sha256"))
        return fields.value("size").toLongLong() == file.size && hash(database) == fields.value("sha256");
    const QList<QByteArray> identity = text.trimmed().split(' ');
    // The time of the mark's own file stands for when the damage was noted. A database changed at
    // that very time still matches; one changed a nanosecond later doesn't.
    const std::optional<FileStamp> mark = stampOf(LibraryDamageMark::path(database));
    if (identity.size() != 2 || !mark || identity[0].toULongLong() != file.device ||
        identity[1].toULongLong() != file.inode || file.modified > mark->modified)
        return false;
    LibraryDamageMark::write(database, hash);
    return true;
}

} // namespace

QByteArray LibraryDamageMark::sha256(const QString &file) {
    try {
        return sha256Of([&](const BlockUse &use) { LibraryFile::readThroughFileLayer(file, use); }).toLatin1();
    } catch (...) {
        return {};
    }
}

QString LibraryDamageMark::path(const QString &database) {
    return database + QStringLiteral("-damaged");
}

void LibraryDamageMark::write(const QString &database, const ContentHash &hash) {
    const std::optional<FileStamp> stamp = stampOf(database);
    const QByteArray content = hash(database);
    // An empty hash must not be recorded: namesContent() would find it equal to the empty hash of
    // a file that can't be read.
    if (!stamp || content.isEmpty()) {
        Log::library().error("Library damage mark not written: %{public}s", {QStringLiteral("the file can't be read")});
        return;
    }
    writeMark(database, "size " + QByteArray::number(stamp->size) + "\nsha256 " + content + '\n');
}

void LibraryDamageMark::writeByIdentity(const QString &database) {
    const std::optional<FileStamp> stamp = stampOf(database);
    if (!stamp) {
        Log::library().error("Library damage mark not written: %{public}s", {QStringLiteral("the file can't be read")});
        return;
    }
    writeMark(database, QByteArray::number(stamp->device) + ' ' + QByteArray::number(stamp->inode));
}

bool LibraryDamageMark::stands(const QString &database, const ContentHash &hash) {
    QFile mark(path(database));
    if (!mark.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = mark.readAll();
    // Closed before it is judged, since judging an identity mark may write a new one in its place.
    mark.close();
    const std::optional<FileStamp> file = stampOf(database);
    if (file && namesContent(database, text, *file, hash))
        return true;
    // The damaged file's log, kept as it was, must not be read into the file now in its place.
    const QString log = database + QStringLiteral("-wal");
    if (QFile::exists(log)) {
        // QFile::rename doesn't replace an existing file, so a log kept from an earlier time has
        // to go first.
        QFile::remove(log + QStringLiteral(".damaged"));
        QFile::rename(log, log + QStringLiteral(".damaged"));
    }
    // The mark goes last: a run that ends before this line leaves it for the next launch to judge
    // again.
    mark.remove();
    return false;
}

} // namespace velmora
