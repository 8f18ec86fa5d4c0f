// Every Send to item of every page, chosen as a person chooses it: a click in the menu while the
// menu (or the widget whose context menu it is) belongs to the page that the hand-off replaces.

#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/fakeappplatform.h"
#include "app/standinoptions.h"
#include "core/defaults.h"
#include "history/historyfeed.h"
#include "home/homehistorycard.h"
#include "library/library.h"
#include "library/seededrun.h"
#include "library/texttaskhistory.h"
#include "sampletool/sampletool.h"
#include "support/testsupport.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizesettings.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"
#include "tools/translate/translatesettings.h"
#include "ui/resulttextview.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/selectionsendto.h"
#include "workspace/sendtobutton.h"
#include "workspace/sendtoitems.h"
#include "workspace/workspaceview.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// How a page's Send to menu is reached.
enum class Surface { ResultButton, ResultContextMenu, SourceContextMenu, RecentCard };

const char *name(Surface surface) {
    switch (surface) {
    case Surface::ResultButton: return "the result's Send to button";
    case Surface::ResultContextMenu: return "the result's context menu";
    case Surface::SourceContextMenu: return "the source text's context menu";
    case Surface::RecentCard: return "a Recent card's context menu";
    }
    return "";
}

// The tool a Send to item hands its text to; none for the items that stay on the page.
std::optional<WorkspaceTool> targetOf(const QAction *action) {
    for (WorkspaceTool tool : allTools()) {
        if (!action->isSeparator() && !action->menu() && action->text() == toolName(tool))
            return tool;
    }
    return std::nullopt;
}

QMenu *activePopup() {
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// The Send to menu within an open context menu, opened as a hover opens it.
QMenu *openSendToSubmenu(QMenu *menu) {
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->text() == SendToItems::sendToTitle()) {
            menu->setActiveAction(action);
            action->menu()->popup(menu->mapToGlobal(menu->actionGeometry(action).topRight()));
            return action->menu();
        }
    }
    return nullptr;
}

class WorkspaceSendToTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppServices::Options options = standInOptions(home);
        // A finished translation and a finished summary on their pages, so their results can be sent.
        defaults.set(kTranslatePreviewState, QStringLiteral("done"));
        defaults.set(kSummarizePreviewState, QStringLiteral("done"));
        // A tool after Translate, so Translate's result has somewhere to go.
        options.features.push_back(
            [](AppServices &services) { return std::make_unique<SampleTool>(services.featureServices()); });
        services = std::make_unique<AppServices>(defaults, fakeAppPlatform(), options);
        run(services->libraryHandedOff());
        for (const char *tool : {"translate", "summarize", "dictation"}) {
            TextTaskHistory::Run seeded;
            seeded.input = QStringLiteral("A note for the team");
            seeded.output = QStringLiteral("Please send the revised schedule by Friday.");
            run(TextTaskHistory(services->library(), QString::fromLatin1(tool)).record(seeded, std::nullopt));
        }
        services->history().historyWritten();
        view = new WorkspaceView(services->navigation(), services->pins(), defaults, &services->pages(),
                                 &services->settingsAttention());
        window.setCentralWidget(view);
        window.resize(1200, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void open(WorkspaceTool tool) {
        services->navigation().open(WorkspacePage::tool(tool));
        ASSERT_TRUE(waitUntil([&] { return view->page() && view->page()->isVisible(); }));
    }

    // Opens the page with both tools back at their finished previews: an earlier hand-off may
    // have replaced the text and summary there.
    void reopen(WorkspaceTool tool) {
        SummarizeSession &summarize = services->feature<SummarizeFeature>()->session();
        summarize.showPreview(SummarizeFeature::previewLook(summarize, QStringLiteral("done")));
        services->feature<TranslateFeature>()->session().showPreview(
            TextToolPreview::look(TranslateFeature::previewSamples(), QStringLiteral("done")));
        open(tool);
    }

    template <typename W>
    W *onPage() const {
        for (W *widget : view->page()->findChildren<W *>()) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Opens the Send to menu of the page through the surface, and runs chooseIn with it while it
    // is open (context menus run their own event loop). False when the page has no such surface.
    bool withSendToMenu(Surface surface, const std::function<void(QMenu *)> &chooseIn) {
        QWidget *target = nullptr;
        switch (surface) {
        case Surface::ResultButton: {
            auto *button = onPage<SendToButton>();
            if (!button)
                return false;
            QTest::mouseClick(button->findChild<QAbstractButton *>(), Qt::LeftButton);
            if (!waitUntil([] { return activePopup() != nullptr; }))
                return false;
            chooseIn(activePopup());
            return true;
        }
        case Surface::ResultContextMenu:
            if (auto *result = onPage<ResultTextView>())
                target = result->viewport();
            break;
        case Surface::SourceContextMenu:
            if (auto *source = onPage<QPlainTextEdit>()) {
                source->selectAll();
                target = source->viewport();
            }
            break;
        case Surface::RecentCard: target = onPage<HomeHistoryCard>(); break;
        }
        if (!target)
            return false;
        bool chosen = false;
        bool looked = false;
        QTimer::singleShot(0, [&] {
            if (waitUntil([] { return activePopup() != nullptr; })) {
                if (QMenu *sendTo = openSendToSubmenu(activePopup())) {
                    chosen = true;
                    chooseIn(sendTo);
                } else {
                    activePopup()->close();
                }
            }
            looked = true;
        });
        const QPoint at(target->width() / 2, target->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        // A context menu of a text widget runs its own loop inside sendEvent; a card's only opens.
        waitUntil([&] { return looked; });
        return chosen;
    }

    void TearDown() override {
        // The sample tool's History writes end before the Library closes, and so do the reads of
        // the Recent sections that its last write made reload (the Library answers in order).
        if (services) {
            run(services->feature<SampleTool>()->flush());
            run(services->library()->read([](SQLite::Database &) { return true; }));
            drainPostedEvents();
        }
    }

    TempHome home;
    Defaults defaults{QString()};
    std::unique_ptr<AppServices> services;
    QMainWindow window;
    WorkspaceView *view = nullptr;
};

} // namespace

// Choosing an item replaces the page that holds the menu; the click must finish without touching
// what the hand-off freed, and the text must reach the item's page.
TEST_F(WorkspaceSendToTest, EveryItemOfEverySurfaceOnEveryPageHandsTheTextOnWithoutACrash) {
    int chosen = 0;
    int toSummarize = 0;
    SummarizeSession &summarize = services->feature<SummarizeFeature>()->session();
    for (const WorkspaceTool page : {WorkspaceTool::Translate, WorkspaceTool::Summarize, WorkspaceTool::Dictation}) {
        for (const Surface surface :
             {Surface::ResultButton, Surface::ResultContextMenu, Surface::SourceContextMenu, Surface::RecentCard}) {
            // The items of this surface's menu, read once; each is then chosen from a fresh page.
            QList<WorkspaceTool> targets;
            ASSERT_NO_FATAL_FAILURE(reopen(page));
            waitUntil([&] { return onPage<HomeHistoryCard>() != nullptr; }, 5s);
            const bool offered = withSendToMenu(surface, [&](QMenu *menu) {
                for (QAction *action : menu->actions()) {
                    if (auto tool = targetOf(action))
                        targets.append(*tool);
                }
                menu->close();
            });
            if (!offered)
                continue;
            for (const WorkspaceTool target : targets) {
                SCOPED_TRACE(QStringLiteral("%1 from %2 on the %3 page")
                                 .arg(toString(target), QString::fromLatin1(name(surface)), toString(page))
                                 .toStdString());
                ASSERT_NO_FATAL_FAILURE(reopen(page));
                waitUntil([&] { return onPage<HomeHistoryCard>() != nullptr; }, 5s);
                QPointer<QWidget> before = view->page();
                const QString marker = QStringLiteral("Not handed over yet");
                if (target == WorkspaceTool::Summarize)
                    summarize.setText(marker);
                ASSERT_TRUE(withSendToMenu(surface, [&](QMenu *menu) {
                    for (QAction *action : menu->actions()) {
                        if (targetOf(action) == target) {
                            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                            return;
                        }
                    }
                    ADD_FAILURE() << "the item is gone from the menu";
                    menu->close();
                }));
                ++chosen;
                // The page that held the menu goes once the click is over, and the tool's page shows.
                ASSERT_TRUE(waitUntil([&] {
                    // Spinning here is no return to the event loop: run the deferred deletes.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return !before && view->page() && view->page()->isVisible();
                }));
                EXPECT_EQ(services->navigation().page(), WorkspacePage::tool(target));
                if (target == WorkspaceTool::Summarize) {
                    ++toSummarize;
                    EXPECT_TRUE(waitUntil([&] { return summarize.text() != marker; }));
                    EXPECT_FALSE(summarize.text().trimmed().isEmpty());
                }
                // A card's menu, opened here without the hover that links it to its Send to menu,
                // stays open.
                while (QMenu *left = activePopup())
                    left->close();
            }
        }
    }
    // Translate's and Summarize's results offer each other and the sample tool on three surfaces,
    // and Dictation's cards offer all three.
    EXPECT_GE(chosen, 15);
    // From Translate's result and source, Recent cards, and Dictation.
    EXPECT_GE(toSummarize, 4);
}
