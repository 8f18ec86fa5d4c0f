#pragma once

// The one way files are replaced whole: the bytes go to a temporary file beside the target,
// are checked to be all on the disk, and only then renamed over it. Qt's QSaveFile alone is not
// enough: its commit() reports success when the last write of a buffered tail fails (a full
// disk leaves an empty file and no error), and it ignores a failed sync.

#include <QByteArray>
#include <QString>

namespace velmora {

class AtomicFile {
public:
    // Replaces (or creates) the file at path with bytes. On failure the file is as it was, no
    // temporary file is left, and PosixError is thrown with the system's error (EIO when the
    // system named none). Callers log the failure in their own category.
    static void write(const QString &path, const QByteArray &bytes);
    // Creates the file at path with bytes, checked the same way, and never replaces one: when a
    // file of that name exists (or appears meanwhile) it stays as it is and PosixError(EEXIST)
    // is thrown. On any failure nothing is left under the name nor beside it. The new file gets
    // the user's usual permissions (0666 less the umask), as write() gives a new file.
    static void create(const QString &path, const QByteArray &bytes);
};

} // namespace velmora
