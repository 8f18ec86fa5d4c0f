#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmora::test {

// Points XDG_RUNTIME_DIR, the session's runtime folder that a desktop keeps in memory, at a folder
// of the test's own for the object's life, restoring the previous value after: a test that fills
// or locks the Library's disk keeps the program's runtime files off it and off the other tests'.
class OwnRuntimeFolder {
public:
    explicit OwnRuntimeFolder(const QString &folder) : m_old(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    ~OwnRuntimeFolder() {
        if (m_old.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }
    OwnRuntimeFolder(const OwnRuntimeFolder &) = delete;
    OwnRuntimeFolder &operator=(const OwnRuntimeFolder &) = delete;

private:
    QByteArray m_old;
};

} // namespace velmora::test
