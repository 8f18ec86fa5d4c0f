// The Settings page as the program assembles it, at the largest text size: the time from a Down
// key press in the category list to the first paint of the pane it shows, for each step through
// the five categories of a page just opened (its panes built while idle), and then from an Up key press back to a
// pane shown before; beside it, in the same run, the time from opening a placeholder page of the workspace to its
// first paint. The page opened the first time and again (it is kept). Then the time a language switch takes with
// Settings open, until every window has handled its re-translation.
//   bench_settings [ROUNDS]   (under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen)

#include "app/applanguage.h"
#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "core/defaults.h"
#include "settings/settingsview.h"
#include "ui/textsize.h"
#include "ui/textsizeenvironment.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspaceview.h"

#include "../support/eventwait.h"
#include "../support/summaryrow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace velmora;

namespace {

// Notes the first paint of a widget of the watched window after it is armed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    void arm() { m_painted = false; }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_window)
                m_painted = true;
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_painted = false;
};

// Milliseconds from the action to the first paint that follows it.
double timeToPaint(PaintWatch &watch, const std::function<void()> &action) {
    QApplication::processEvents();
    watch.arm();
    QElapsedTimer timer;
    timer.start();
    action();
    bench::waitFor("a paint after the action", [&] { return watch.painted(); });
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char *name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(double(times.size()) * q))]; };
    std::printf("%-44s n=%3zu  median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", name, times.size(), at(0.5), at(0.9),
                times.back());
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir library;
    Defaults defaults{QString()};
    defaults.set(kTextSize, toString(TextSize::Largest));
    AppServices::Options options;
    options.libraryRoot = library.path();
    options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    AppServices services(defaults, fakeAppPlatform(), options);
    AppNavigation &navigation = services.navigation();

    MainWindow window;
    new TextSizeEnvironment(&window, defaults);
    WorkspaceView *workspace = nullptr;
    const auto freshWorkspace = [&] {
        navigation.open(WorkspacePage::home(), true);
        workspace =
            new WorkspaceView(navigation, services.pins(), defaults, &services.pages(), &services.settingsAttention());
        window.setContent(workspace);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    freshWorkspace();
    window.resize(MainWindow::kDefaultSize);
    window.show();
    bench::waitFor("the Library handed to the services", [&] { return services.isLibraryHandedOff(); });
    PaintWatch watch(&window);

    std::vector<double> settings, back, placeholder, language, firstOpen, reopen;
    // Per category reached: Dictation, Shortcuts, Models, Permissions.
    std::vector<double> reached[4];
    for (int round = 0; round < rounds; ++round) {
        // A new window content each round: the Settings page is built anew, as at a launch.
        freshWorkspace();
        QApplication::processEvents();
        navigation.setSettingsCategory(SettingsCategory::General);
        firstOpen.push_back(timeToPaint(watch, [&] { navigation.openSettings(); }));
        auto *view = workspace->findChild<SettingsView *>();
        if (!view) {
            bench::failedRow("no Settings page");
            return 1;
        }
        // The panes not shown are built in the turns the page leaves free, long before a person
        // presses a key.
        const QStringList categories{QStringLiteral("general"), QStringLiteral("dictation"),
                                     QStringLiteral("shortcuts"), QStringLiteral("models"),
                                     QStringLiteral("permissions")};
        bench::waitFor("every Settings pane built", [&] {
            return std::all_of(categories.begin(), categories.end(),
                               [&](const QString &id) { return view->isBuilt(id); });
        });
        view->list()->setFocus();
        for (int step = 0; step < 4; ++step) {
            settings.push_back(timeToPaint(watch, [&] {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(view->list(), &down);
                QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(view->list(), &up);
            }));
            reached[step].push_back(settings.back());
        }
        // Back up to General through the panes already shown.
        for (int step = 0; step < 4; ++step) {
            back.push_back(timeToPaint(watch, [&] {
                QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
                QApplication::sendEvent(view->list(), &up);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
                QApplication::sendEvent(view->list(), &release);
            }));
        }
        // Two placeholder pages, one after the other, as often as the categories above.
        for (int step = 0; step < 4; ++step) {
            const WorkspaceTool tool = step % 2 ? WorkspaceTool::Redact : WorkspaceTool::Humanize;
            placeholder.push_back(timeToPaint(watch, [&] { navigation.open(WorkspacePage::tool(tool), true); }));
        }
        // The page kept from the visit before.
        reopen.push_back(timeToPaint(watch, [&] { navigation.openSettings(SettingsCategory::Dictation); }));
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        services.language().setPreference(round % 2 ? AppLanguage::Preference::English
                                                    : AppLanguage::Preference::Japanese);
        QApplication::processEvents();
        language.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("Largest text size, %d rounds\n", rounds);
    report("Settings: Down to the next category, painted", settings);
    const char *names[] = {"  to Dictation", "  to Shortcuts", "  to Models", "  to Permissions"};
    for (int i = 0; i < 4; ++i)
        report(names[i], reached[i]);
    report("Settings: Up to a category shown before", back);
    report("Workspace: placeholder page opened, painted", placeholder);
    report("Settings page opened the first time, painted", firstOpen);
    report("Settings page opened again, painted", reopen);
    report("Language switch with Settings open", language);
    bench::row("Settings Down to next category painted vs placeholder page", bench::median(settings),
               bench::median(placeholder), "ms", bench::Aim::under(16));
    bench::row("Settings Up to a category shown before vs placeholder page", bench::median(back),
               bench::median(placeholder), "ms");
    bench::row("Settings page opened again painted vs placeholder page", bench::median(reopen),
               bench::median(placeholder), "ms");
    bench::row("Settings page opened first painted vs placeholder page", bench::median(firstOpen),
               bench::median(placeholder), "ms");
    bench::row("Language switch with Settings open", bench::median(language), NAN, "ms", bench::Aim::under(100));
    return 0;
}
