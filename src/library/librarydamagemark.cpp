#include "library/librarydamagemark.h"

#include "library/librarylog.h"

#include <QByteArray>
#include <QCryptographicHash>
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
    return FileStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     quint64(info.st_dev), quint64(info.st_ino)};
}

QByteArray contentHash(const QString &file) {
    QFile in(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in))
        return {};
    return hash.result().toHex();
}

// Whether the mark names the database's content now.
bool namesContent(const QString &database, const QByteArray &text, const FileStamp &file) {
    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            fields.insert(line.left(space), line.mid(space + 1));
    }
    if (fields.contains("sha256"))
        return fields.value("size").toLongLong() == file.size && contentHash(database) == fields.value("sha256");
    const QList<QByteArray> identity = text.trimmed().split(' ');
    const std::optional<FileStamp> mark = stampOf(LibraryDamageMark::path(database));
    if (identity.size() != 2 || !mark || identity[0].toULongLong() != file.device ||
        identity[1].toULongLong() != file.inode || file.modified > mark->modified)
        return false;
    LibraryDamageMark::write(database);
    return true;
}

} // namespace

QString LibraryDamageMark::path(const QString &database) {
    return database + QStringLiteral("-damaged");
}

void LibraryDamageMark::write(const QString &database) {
    const std::optional<FileStamp> stamp = stampOf(database);
    const QByteArray hash = contentHash(database);
    QFile mark(path(database));
    if (!stamp || hash.isEmpty() || !mark.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        mark.write("size " + QByteArray::number(stamp->size) + "\nsha256 " + hash + '\n') < 0)
        Log::library().error("Library damage mark not written: %{public}s", {mark.errorString()});
}

bool LibraryDamageMark::stands(const QString &database) {
    QFile mark(path(database));
    if (!mark.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = mark.readAll();
    mark.close();
    const std::optional<FileStamp> file = stampOf(database);
    if (file && namesContent(database, text, *file))
        return true;
    // The damaged file's log, kept as it was, must not be read into the file now in its place.
    const QString log = database + QStringLiteral("-wal");
    if (QFile::exists(log)) {
        QFile::remove(log + QStringLiteral(".damaged"));
        QFile::rename(log, log + QStringLiteral(".damaged"));
    }
    mark.remove();
    return false;
}

} // namespace velmora
