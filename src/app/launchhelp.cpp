/*
 * Answers in the terminal before the application object exists. The program entry first looks for
 * a help request, then works out the platform name and hands it to the display check, ending the
 * launch if a message comes back. The class keeps no state between these calls.
 */
#include "app/launchhelp.h"

#include "core/paths.h"
#include "workspace/settingscategory.h"
#include "workspace/workspacetool.h"

#include <xcb/xcb.h>

namespace velmora {

bool LaunchHelp::asked(const QStringList &arguments) {
    // Index 0 is the program's own name. A help flag counts in any later place, even where it
    // stands as another argument's value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == u"--help" || a == u"-help" || a == u"-h")
            return true;
    }
    return false;
}

QString LaunchHelp::usage() {
    QStringList pages{QStringLiteral("home"), QStringLiteral("notes"), QStringLiteral("history"),
                      QStringLiteral("settings")};
    // Taken from the full list, so a tool added there appears in the help by itself; the four
    // pages above are written by hand.
    for (WorkspaceTool tool : allTools())
        pages.append(toString(tool));
    QStringList categories;
    for (SettingsCategory category : allSettingsCategories())
        categories.append(toString(category));
    // Terminal output before any language is chosen: in English, as the arguments are.
    return QStringLiteral(
               "Usage: velmora [-ARGUMENT VALUE]...\n"
               "\n"
               "Each argument holds for this launch only.\n"
               "  -appLanguage ja|en|system       the interface language\n"
               "  -textSizeOverride SIZE          the text size: default, large, larger or largest\n"
               "  -page PAGE                      the page to open: %1\n"
               "  -settingsCategory PANE          the Settings pane to open: %2\n"
               "  -speechHelperPath PATH          the speech engine program\n"
               "  -speechEngineModel FOLDER       the PocketSphinx model folder of the built-in speech engine\n"
               "  -llmServerPath PATH             the language-model server program\n"
               "  -modelManifests real|standIn    the model files to download\n"
               "  -modelHubURL URL                where the models are downloaded from\n"
               "  -textModelFile FILE             a writing model file of your own, run without a draft\n"
               "  -microphoneFile FILE            a sound file played as the microphone (\"\" for the real one)\n"
               "\n"
               "Velmora needs an X11 display (an X11 session, or XWayland on a Wayland desktop).\n"
               "The Library lives in %3, the settings in %4.\n")
        .arg(pages.join(QStringLiteral(", ")), categories.join(QStringLiteral(", ")), Paths::libraryFolder(),
             Paths::configFolder());
}

QString LaunchHelp::platform(const QStringList &arguments, const QByteArray &platformVariable) {
    // Stops one short of the end because the value is the next argument: a trailing "-platform"
    // with nothing after it is passed over, and the variable or the default decides. The first
    // match wins, so "velmora -platform wayland" gives "wayland" at index 1.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == u"-platform" || arguments.at(i) == u"--platform")
            return arguments.at(i + 1);
    }
    // An empty variable counts the same as an unset one.
    if (!platformVariable.isEmpty())
        return QString::fromLocal8Bit(platformVariable);
    return QStringLiteral("xcb");
}

std::optional<QString> LaunchHelp::displayProblem(const QString &platform, const QByteArray &display) {
    // A list such as "wayland;xcb" falls back by itself; only a lone X11 platform is checked.
    if (!platform.startsWith(u"xcb"))
        return std::nullopt;
    if (display.isEmpty())
        return QStringLiteral("Velmora needs an X11 display, and DISPLAY is not set. Start it from an X11 "
                              "desktop session (on a Wayland desktop, through XWayland).");
    // A trial connection, closed again at once; Qt opens its own later. xcb_connect returns a
    // connection object even when it fails, never null, so failure shows only through the error
    // check, and the object must be disconnected in both cases to free it.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return QStringLiteral("Velmora needs an X11 display, and the display %1 does not answer.")
            .arg(QString::fromLocal8Bit(display));
    return std::nullopt;
}

} // namespace velmora
