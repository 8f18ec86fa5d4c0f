#pragma once

// A word typed into the searches of the program as the composition root builds it, until the user
// sees History's runs for it: Ctrl+K's list, or the History page's.

#include "app/application.h"
#include "app/appservices.h"
#include "app/mainwindow.h"
#include "history/historylist.h"
#include "history/historyview.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "quickswitcher/quickswitcherheader.h"
#include "quickswitcher/quickswitcherlist.h"
#include "quickswitcher/quickswitcheroverlay.h"
#include "ui/searchfield.h"
#include "ui/sectionedlistview.h"
#include "workspace/appnavigation.h"
#include "workspace/commandregistry.h"

#include "eventwait.h"
#include "paintedwhen.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <string>

namespace velmora::bench {

// The History page the window shows: a page left earlier may still wait for its deletion.
inline HistoryView *shownHistoryView(Application &application) {
    for (HistoryView *view : application.window().findChildren<HistoryView *>()) {
        if (view->isVisible())
            return view;
    }
    failBenchmark("no History page shown after opening it");
}

// Ctrl+K opened and the word typed into it: the ms from the keystroke until the switcher's list is
// painted after the word's History answer has come with runs.
inline double ctrlKTyped(Application &application, const QString &word,
                         std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    AppServices &services = application.services();
    QuickSwitcher &switcher = services.quickSwitcher();
    if (!services.commands().run(QStringLiteral("go.quickSwitcher")))
        failBenchmark("no Ctrl+K command");
    auto *overlay = application.window().findChild<QuickSwitcherOverlay *>();
    QuickSwitcherField *field = overlay ? overlay->panel()->header()->field() : nullptr;
    QAbstractItemView *list = overlay ? overlay->panel()->list()->view() : nullptr;
    if (!field || !list)
        failBenchmark("no quick switcher panel after Ctrl+K");
    int loads = 0;
    const QMetaObject::Connection loaded =
        QObject::connect(&switcher, &QuickSwitcher::historyLoaded, &switcher, [&] { ++loads; });
    QElapsedTimer clock;
    clock.start();
    PaintedWhen painted(list->viewport(), clock,
                        [&] { return hasRows(list) && loads > 0 && !switcher.history().isEmpty(); });
    field->setText(word);
    waitFor(
        "Ctrl+K's History runs painted", [&] { return painted.isDone(); }, limit);
    QObject::disconnect(loaded);
    return painted.at;
}

// The History page opened and the word typed into its search: the ms from the keystroke until its
// list is painted with the runs found for the word.
inline double historySearchTyped(Application &application, const QString &word,
                                 std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    application.services().navigation().open(WorkspacePage::history());
    HistoryView *view = shownHistoryView(application);
    QAbstractItemView *list = view->list()->listView();
    bool found = false;
    const QMetaObject::Connection settled = QObject::connect(view, &HistoryView::settled, view, [&] {
        if (!found && view->loadKey().query == word && !view->entries().isEmpty()) {
            found = true;
            list->viewport()->update();
        }
    });
    QElapsedTimer clock;
    clock.start();
    PaintedWhen painted(list->viewport(), clock, [&] { return found && hasRows(list); });
    view->list()->searchField()->setText(word);
    waitFor(
        "History's runs for the search painted", [&] { return painted.isDone(); }, limit);
    QObject::disconnect(settled);
    return painted.at;
}

} // namespace velmora::bench
