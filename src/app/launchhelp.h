#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// What the program says in a terminal before it builds a window: the launch arguments it takes
// (asked with --help), and why it cannot start when there is no X11 display to show it on, which
// Qt would otherwise answer with an abort and advice to reinstall.
class LaunchHelp {
public:
    static bool asked(const QStringList &arguments);
    // Names the Library's and the settings' folders this launch uses (XDG_DATA_HOME and
    // XDG_CONFIG_HOME when set).
    static QString usage();

    // The platform Qt will load: "-platform NAME" among the arguments, else QT_QPA_PLATFORM, else
    // the X11 one.
    static QString platform(const QStringList &arguments, const QByteArray &platformVariable);
    // Why the X11 platform can't start here (no display named, or none answering), or none when
    // it can or another platform was chosen.
    static std::optional<QString> displayProblem(const QString &platform, const QByteArray &display);
};

} // namespace velmora
