#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::test {

// A small, empty file system (tmpfs) mounted over a folder for the life of the object, to run
// out of disk space for real. Mounting needs root or the test program's private namespaces (see
// mountnamespace.h): tests skip when mounted() is false.
class SmallFileSystem {
public:
    SmallFileSystem(const QString &folder, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &error() const { return m_error; }
    // Takes every byte still free with a file of that name in the folder; returns its size.
    qint64 fill(const QString &name = QStringLiteral("filler")) const;

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_error;
};

} // namespace velmora::test
