#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::test {

// A file that refuses writes, renames and removal, even by root, for the life of the object: the
// immutable flag where the test may set it (root), else a read-only bind mount over the file, which
// the test program's private namespaces allow without root (see mountnamespace.h). A mount does
// not stop writes through a descriptor the program already has open for writing, so over a file
// open so only the flag serves: without root, ok() is false for such a file.
class UnwritableFile {
public:
    explicit UnwritableFile(const QString &file);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile &) = delete;
    UnwritableFile &operator=(const UnwritableFile &) = delete;

    // False when neither way works here.
    bool ok() const { return m_how != How::None; }
    // Takes writes again before the object goes.
    void release();

private:
    enum class How { None, Immutable, ReadOnlyMount };

    QByteArray m_file;
    How m_how = How::None;
};

} // namespace velmora::test
