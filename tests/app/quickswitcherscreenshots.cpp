// Not a test: renders the quick switcher over the main window as the program assembles it, in
// each scope with and without a query, its empty state, a search whose History answer is still out
// (with nothing found yet, and with notes found), a Japanese query typed through an input
// method, at the default and the minimum window size, the standard and the largest text size,
// in English and Japanese, as PNG files for a person to look at.
//   quickswitcher_screenshots OUTPUT_FOLDER [LIBRARY_FOLDER]
// (run under Xvfb with QT_QPA_PLATFORM=xcb, or offscreen). With a Library folder (a heavy user's,
// such as bench_quickswitcher fills) it opens that Library instead and renders common and rare
// terms, English and Japanese, over it; the folder is written to as the program would.

#include "app/applanguage.h"
#include "app/application.h"
#include "app/fakeappplatform.h"
#include "app/mainwindow.h"
#include "app/screenshotwindow.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "library/busyconnection.h"
#include "library/seededrun.h"
#include "notes/notesfeature.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "ui/uisettings.h"
#include "workspace/appnavigation.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QInputMethodEvent>

using namespace velmora;

namespace {

void settle() {
    test::settleFor(400);
}

void save(QWidget *widget, const QString &path) {
    settle();
    test::saveShot(widget->grab(), path);
}

void seed(Application &application) {
    AppServices &services = application.services();
    NotesStore &notes = services.feature<NotesFeature>()->store();
    for (const char *text :
         {"# Trip plan\n- book the night train to Kyoto\n- pack the **rain jacket**",
          "Meeting notes\nAgenda: budget for the spring campaign, hiring plan, office move",
          "買い物リスト\n牛乳、卵、パン", "Ideas\nA planner that reads the calendar aloud each morning",
          "Reading list\nThe Pillow Book; Kokoro; Snow Country"})
        notes.create(QString::fromUtf8(text));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Run {
        const char *tool;
        const char *output;
        int minutesAgo;
    };
    const Run runs[] = {
        {"translate", "Thank you for the plan. I will send the revised schedule by tomorrow morning.", 5},
        {"summarize", "The team agreed to move the launch to April and to plan a smaller pilot first.", 60 * 26},
        {"dictation", "明日の打ち合わせは十時からです。計画書を持ってきてください。", 60 * 24 * 3},
        {"proofread", "Please find the minutes of the planning meeting attached.", 60 * 24 * 12},
    };
    QCoro::waitFor(services.library()->write([&](SQLite::Database &db) {
        for (const Run &run : runs) {
            test::SeededRun seeded;
            seeded.tool = QString::fromLatin1(run.tool);
            seeded.at = now.addSecs(-60 * run.minutesAgo);
            seeded.output = QString::fromUtf8(run.output);
            seeded.insert(db);
        }
    }));
    services.history().historyWritten();
}

// Opens the switcher afresh and types the query as keys would.
void show(QuickSwitcher &switcher, QuickSwitcherScope scope, const QString &query) {
    if (switcher.isOpen())
        switcher.close();
    switcher.toggle();
    switcher.setScope(scope);
    switcher.setQuery(query);
}

} // namespace

int main(int argc, char **argv) {
    test::ScreenshotProgram program(argc, argv);
    const QString &out = program.out;
    program.keepDataInScratch();
    Defaults defaults{QString()};
    AppServices::Options options;
    const QString heavy = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    options.libraryRoot = heavy.isEmpty() ? program.scratch.path() + QStringLiteral("/library") : heavy;
    options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    Application application(defaults, fakeAppPlatform(), options, Application::Options{});
    application.launch();
    AppServices &services = application.services();
    while (!services.isLibraryHandedOff())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QuickSwitcher &switcher = services.quickSwitcher();
    MainWindow &window = application.window();
    if (!heavy.isEmpty()) {
        // The first character and the whole term, common and rare, each shown once History answered.
        for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
            services.language().setPreference(preference);
            const QString code = services.language().isJapanese() ? QStringLiteral("ja") : QStringLiteral("en");
            window.resize(MainWindow::kDefaultSize);
            for (const char *query : {"m", "meeting", "z", "zephyrine", "会議"}) {
                show(switcher, QuickSwitcherScope::All, QString::fromUtf8(query));
                while (switcher.isLoadingHistory())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                const QString name = QString::fromUtf8(query) == QStringLiteral("会議") ? QStringLiteral("kaigi")
                                                                                        : QString::fromUtf8(query);
                save(&window, out + QStringLiteral("/switcher-heavy-") + name + QLatin1Char('-') + code +
                                  QStringLiteral(".png"));
            }
            switcher.close();
        }
        return 0;
    }
    seed(application);

    struct Shot {
        const char *name;
        QuickSwitcherScope scope;
        const char *query;
    };
    const Shot shots[] = {
        {"all", QuickSwitcherScope::All, ""},
        {"all-query", QuickSwitcherScope::All, "plan"},
        {"tools", QuickSwitcherScope::Tools, ""},
        {"tools-query", QuickSwitcherScope::Tools, "text"},
        {"notes", QuickSwitcherScope::Notes, ""},
        {"notes-query", QuickSwitcherScope::Notes, "train"},
        {"history", QuickSwitcherScope::History, ""},
        {"history-query", QuickSwitcherScope::History, "plan"},
        {"empty", QuickSwitcherScope::All, "zebra crossing"},
    };
    for (const auto preference : {AppLanguage::Preference::English, AppLanguage::Preference::Japanese}) {
        services.language().setPreference(preference);
        const QString code = services.language().isJapanese() ? QStringLiteral("ja") : QStringLiteral("en");
        for (const TextSize size : {TextSize::Standard, TextSize::Largest}) {
            defaults.set(kTextSize, toString(size));
            // The smallest is whatever the window lets itself be shrunk to at this text size.
            for (const QSize windowSize : {MainWindow::kDefaultSize, QSize(1, 1)}) {
                window.resize(windowSize);
                settle();
                services.navigation().open(WorkspacePage::home());
                const QString at = code + QLatin1Char('-') + toString(size) + QLatin1Char('-') +
                                   QString::number(window.width()) + QLatin1Char('x') +
                                   QString::number(window.height());
                for (const Shot &shot : shots) {
                    show(switcher, shot.scope, QString::fromUtf8(shot.query));
                    save(&window, out + QStringLiteral("/switcher-") + QString::fromLatin1(shot.name) +
                                      QLatin1Char('-') + at + QStringLiteral(".png"));
                }
                {
                    // History's search still out, held behind other work in the Library: a query
                    // nothing else finds, and one the notes answer first.
                    test::BusyConnection busy(*services.library());
                    for (const Shot &shot : {Shot{"searching", QuickSwitcherScope::All, "zephyr"},
                                             Shot{"searching-notes", QuickSwitcherScope::All, "plan"}}) {
                        show(switcher, shot.scope, QString::fromUtf8(shot.query));
                        save(&window, out + QStringLiteral("/switcher-") + QString::fromLatin1(shot.name) +
                                          QLatin1Char('-') + at + QStringLiteral(".png"));
                    }
                }
                // A Japanese query still being composed, then committed.
                show(switcher, QuickSwitcherScope::All, QString());
                settle();
                if (auto *field = window.findChild<QuickSwitcherField *>()) {
                    QInputMethodEvent composing(QStringLiteral("けいかく"), {});
                    QApplication::sendEvent(field, &composing);
                    save(&window, out + QStringLiteral("/switcher-preedit-") + at + QStringLiteral(".png"));
                    QInputMethodEvent commit;
                    commit.setCommitString(QStringLiteral("計画"));
                    QApplication::sendEvent(field, &commit);
                    save(&window, out + QStringLiteral("/switcher-japanese-") + at + QStringLiteral(".png"));
                }
                switcher.close();
            }
        }
        defaults.set(kTextSize, toString(TextSize::Standard));
    }
    return 0;
}
