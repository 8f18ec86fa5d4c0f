#pragma once

#include <QString>

namespace velmora::test {

// Sets or clears the immutable flag of a file or folder (which stops even root); false when the
// file system has no such flag or the test may not set it.
bool setImmutable(const QString &path, bool on);

// A folder that refuses new files for the life of the object: immutable when the test runs as
// root (whom permissions do not stop), mode 0555 otherwise. Tests skip when ok() is false.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // False when the file system offers neither way.
    bool ok() const { return m_ok; }

private:
    bool set(bool readOnly) const;

    QString m_folder;
    bool m_ok = false;
};

} // namespace velmora::test
