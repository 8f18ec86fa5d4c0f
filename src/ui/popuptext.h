#pragma once

#include "ui/textsize.h"

#include <QObject>

class QFont;
class QMessageBox;

namespace velmora {

// Menus, message boxes and tooltips are windows of their own, which the text size set at a
// window's root does not reach. Installed on the application, this gives every menu, the menu bar,
// every message box and every tooltip the desktop's font for it scaled as the body text is at the
// text size above it (a
// parentless menu reads the size set on itself), set when it is polished, before its first
// showing measures it, and again when that size changes; and it widens a message box to the room
// its title takes in a title bar, so a short message does not leave its title cut ("Exp…otes").
class PopupText : public QObject {
    Q_OBJECT
public:
    explicit PopupText(QObject *parent = nullptr);
    ~PopupText() override;

    // The desktop's font for menus (or the menu bar, message boxes or tooltips) at a text size.
    static QFont menuFont(TextSize size, const char *className = "QMenu");
    // The least width of a window whose title bar shows the title whole: the title in a bold,
    // somewhat larger font than the window's, and the title bar's buttons.
    static int titleRoom(const QString &title, const QFont &font);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void fitTitle(QMessageBox *box);
};

} // namespace velmora
