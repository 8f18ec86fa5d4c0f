/*
 * Finds out whether the X server offers XTest by opening a connection of its own, querying the
 * extension and closing it again. Once a server has answered, yes or no, later calls return that
 * answer without connecting.
 */
#include "platform/accessibilitytrust.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velmora {

X11AccessibilityTrust::X11AccessibilityTrust(QString displayName) : m_displayName(std::move(displayName)) {}

bool X11AccessibilityTrust::isTrusted(bool) {
    if (const int known = m_answer.load(); known != kUnknown)
        return known != 0;
    const QByteArray name = m_displayName.toLocal8Bit();
    // A null name makes Xlib read DISPLAY itself.
    Display *display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool trusted = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == True;
    XCloseDisplay(display);
    m_answer.store(trusted ? 1 : 0);
    return trusted;
}

} // namespace velmora
