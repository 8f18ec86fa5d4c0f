#pragma once

// Shows a file to the user in the desktop's file manager.

#include <QString>
#include <QStringList>

namespace velmora {

class UrlOpener;

class FileReveal {
public:
    virtual ~FileReveal() = default;
    // Opens a file manager window on the file, selected where the file manager can; false when
    // nothing could be opened.
    virtual bool reveal(const QString &path) = 0;
};

// The file manager's FileManager1 D-Bus interface (ShowItems); without one on the session bus,
// the folder holding the file, through the URL opener.
class DesktopFileReveal : public FileReveal {
public:
    explicit DesktopFileReveal(UrlOpener &opener) : m_opener(opener) {}
    bool reveal(const QString &path) override;

private:
    UrlOpener &m_opener;
};

} // namespace velmora
