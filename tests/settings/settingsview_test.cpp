/*
 * Drives the Settings page through a fixture and checks that it follows two shared objects: the
 * navigation, which holds the chosen category, and the registry of pages, which supplies each
 * title, pane factory and attention count. Tests replace factories by registering a page again,
 * usually before the view is made, then change the category by key, click or call and look at the
 * rows, the title and the current pane. Those that depend on focus or visibility first wait for
 * the window to be active or exposed.
 */
#include "settings/settingsview.h"

#include "settingsfixture.h"
#include "ui/styledlabel.h"
#include "workspace/sidebarrow.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Gives every registered page a pane of a fixed, generous height, so scrolling and widths can
// be seen.
void installTallPanes(SettingsAttention &registry) {
    // A copy of the list, since addPage() changes the registry while the loop runs. Each page is
    // copied too and keeps everything but its factory.
    const QList<SettingsPage> pages = registry.pages();
    for (SettingsPage page : pages) {
        page.makePane = [](QWidget *parent) {
            auto *pane = new QWidget(parent);
            pane->setMinimumHeight(3000);
            pane->setMinimumWidth(100);
            // The fixed vertical policy keeps the scroll area from squeezing the pane; at 3000 it
            // is far taller than the windows used here, so there is always something to scroll.
            pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            return pane;
        };
        registry.addPage(std::move(page));
    }
}

QString registeredTitle(const SettingsFixture &f, SettingsCategory category) {
    return f.attention->page(toString(category))->title();
}

} // namespace

TEST(SettingsViewTest, ArrowKeysStepWithoutWrappingAndAreAlwaysConsumed) {
    SettingsFixture f;
    installTallPanes(*f.attention);
    SettingsView view(f.services());
    view.resize(1000, 700);
    view.show();
    // A widget in an inactive window has no focus, so the check of the list's focus has to wait
    // for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTRY_VERIFY(view.list()->hasFocus());
    QSignalSpy changed(f.navigation.get(), &AppNavigation::settingsCategoryChanged);

    // One key press, the category expected after it, and the number of change signals since the
    // start of the test.
    struct Step {
        Qt::Key key;
        SettingsCategory after;
        int changes;
    };
    // The first Up at the top and the second Down on Permissions leave the category and the count
    // alone: five changes come from seven presses.
    const QList<Step> steps = {
        {Qt::Key_Up, SettingsCategory::General, 0},       {Qt::Key_Down, SettingsCategory::Dictation, 1},
        {Qt::Key_Down, SettingsCategory::Shortcuts, 2},   {Qt::Key_Down, SettingsCategory::Models, 3},
        {Qt::Key_Down, SettingsCategory::Permissions, 4}, {Qt::Key_Down, SettingsCategory::Permissions, 4},
        {Qt::Key_Up, SettingsCategory::Models, 5},
    };
    for (const Step &step : steps) {
        // The event is built and sent by hand so that its accepted flag can be read afterwards;
        // this covers the presses at either end, where nothing moves.
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        QCoreApplication::sendEvent(view.list(), &press);
        EXPECT_TRUE(press.isAccepted()) << toString(step.after).toStdString();
        EXPECT_EQ(f.navigation->settingsCategory(), step.after);
        EXPECT_EQ(changed.count(), step.changes);
        EXPECT_TRUE(view.row(step.after)->isSelected());
        EXPECT_EQ(view.paneTitle()->text(), registeredTitle(f, step.after));
    }
}

TEST(SettingsViewTest, ClickingARowSelectsItAndGivesTheListFocus) {
    SettingsFixture f;
    installTallPanes(*f.attention);
    SettingsView view(f.services());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Takes the focus away from the list first; otherwise the list could have kept it from the
    // start and the click would prove nothing.
    auto *elsewhere = new QLineEdit(view.currentPane());
    elsewhere->show();
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    QTest::mouseClick(view.row(SettingsCategory::Shortcuts), Qt::LeftButton);
    EXPECT_EQ(f.navigation->settingsCategory(), SettingsCategory::Shortcuts);
    QTRY_VERIFY(view.list()->hasFocus());
    // The already selected row changes nothing.
    QSignalSpy changed(f.navigation.get(), &AppNavigation::settingsCategoryChanged);
    QTest::mouseClick(view.row(SettingsCategory::Shortcuts), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0);
}

TEST(SettingsViewTest, PaneColumnIsAtMost640WideAndANewCategoryStartsAtTheTop) {
    SettingsFixture f;
    installTallPanes(*f.attention);
    SettingsView view(f.services());
    view.resize(1600, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.currentPane()->width() > 0);
    EXPECT_LE(view.currentPane()->width(), SettingsView::kPaneMaximumWidth);
    // The list's second ancestor is the column that has the fixed width.
    EXPECT_EQ(view.list()->parentWidget()->parentWidget()->width(), SettingsView::kListWidth);
    // Scrolls to the very end, and the next check makes sure the bar did move, so the 0 after the
    // category change is a real reset.
    view.paneScroll()->verticalScrollBar()->setValue(view.paneScroll()->verticalScrollBar()->maximum());
    ASSERT_GT(view.paneScroll()->verticalScrollBar()->value(), 0);
    f.navigation->openSettings(SettingsCategory::Models);
    EXPECT_EQ(f.navigation->page(), WorkspacePage::settings());
    EXPECT_EQ(view.paneScroll()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.paneTitle()->text(), QStringLiteral("Models"));
    // Without a category the current pane stays.
    f.navigation->openSettings();
    EXPECT_EQ(f.navigation->settingsCategory(), SettingsCategory::Models);
    // A pane shown again starts at its top too.
    view.paneScroll()->verticalScrollBar()->setValue(view.paneScroll()->verticalScrollBar()->maximum());
    f.navigation->openSettings(SettingsCategory::General);
    // Waits until the new pane can be scrolled at all: with an empty range the value would be 0 in
    // any case.
    QTRY_VERIFY(view.paneScroll()->verticalScrollBar()->maximum() > 0);
    EXPECT_EQ(view.paneScroll()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.paneTitle()->text(), QStringLiteral("General"));
}

TEST(SettingsViewTest, EachPaneIsBuiltOnceKeptInStepAndBuiltAgainWhenRegisteredAnew) {
    SettingsFixture f;
    QHash<QString, int> builds;
    QHash<QString, QString> titles;
    const QList<SettingsPage> registered = f.attention->pages();
    for (SettingsPage page : registered) {
        titles[page.id] = page.id;
        // The title is looked up at each call, so changing the map later changes what the registry
        // answers. The id is captured by value because the loop's page is moved away.
        page.title = [&titles, id = page.id] { return titles.value(id); };
        page.makePane = [&builds, id = page.id](QWidget *parent) {
            ++builds[id];
            return new QLineEdit(id, parent);
        };
        f.attention->addPage(std::move(page));
    }
    SettingsView view(f.services());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QHash<QString, QWidget *> panes;
    const QStringList order{"general", "dictation", "shortcuts", "models", "permissions"};
    // The first pass may build panes; the second must meet the same widgets again, which the
    // comparison of pointers shows.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString &id : order) {
            f.navigation->setSettingsPane(id);
            ASSERT_NE(view.currentPane(), nullptr) << id.toStdString();
            EXPECT_EQ(static_cast<QLineEdit *>(view.currentPane())->text(), id);
            EXPECT_TRUE(view.currentPane()->isVisible()) << id.toStdString();
            if (pass == 1) {
                EXPECT_EQ(view.currentPane(), panes.value(id)) << id.toStdString();
            }
            panes[id] = view.currentPane();
        }
    }
    for (const QString &id : order)
        EXPECT_EQ(builds.value(id), 1) << id.toStdString();
    // Only the shown pane is visible.
    for (const QString &id : order)
        EXPECT_EQ(panes[id]->isVisible(), id == "permissions") << id.toStdString();

    // A language change retitles the panes out of sight as well.
    for (QString &title : titles)
        title = title.toUpper();
    // Sent straight to the view, as no translator is installed; the titles have already been
    // changed in the map.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&view, &change);
    EXPECT_EQ(view.paneTitle()->text(), QStringLiteral("PERMISSIONS"));
    f.navigation->setSettingsPane(QStringLiteral("models"));
    EXPECT_EQ(view.paneTitle()->text(), QStringLiteral("MODELS"));

    // A pane registered anew is built again from the new registration, shown or not.
    for (const QString &id : {QStringLiteral("models"), QStringLiteral("general")}) {
        // A copy of the registered page keeps its title function, so the pane built anew still
        // gets the upper-case title.
        SettingsPage page = *f.attention->page(id);
        page.makePane = [&builds, id](QWidget *parent) {
            ++builds[id];
            return new QLineEdit(id + " anew", parent);
        };
        f.attention->addPage(std::move(page));
    }
    EXPECT_EQ(builds.value("models"), 2); // shown: at once
    EXPECT_EQ(static_cast<QLineEdit *>(view.currentPane())->text(), QStringLiteral("models anew"));
    // The old General pane is out of sight, so its new factory waits until the category is opened.
    EXPECT_EQ(builds.value("general"), 1);
    f.navigation->setSettingsPane(QStringLiteral("general"));
    EXPECT_EQ(builds.value("general"), 2);
    EXPECT_EQ(static_cast<QLineEdit *>(view.currentPane())->text(), QStringLiteral("general anew"));
    EXPECT_EQ(view.paneTitle()->text(), QStringLiteral("GENERAL"));
}

// Building happens in two stages: the chosen pane comes with the view, the others once the view is
// on screen. Opening them afterwards must not build them a second time.
TEST(SettingsViewTest, PanesNotShownAreBuiltOutOfSightOnceThePageIsOnScreen) {
    SettingsFixture f;
    QHash<QString, int> builds;
    const QList<SettingsPage> registered = f.attention->pages();
    for (SettingsPage page : registered) {
        page.makePane = [&builds, id = page.id](QWidget *parent) {
            ++builds[id];
            return new QLineEdit(id, parent);
        };
        f.attention->addPage(std::move(page));
    }
    const QStringList order{"general", "dictation", "shortcuts", "models", "permissions"};
    // Chosen before the view exists, so the first pane built isn't simply the first in the list.
    f.navigation->setSettingsPane(QStringLiteral("shortcuts"));
    SettingsView view(f.services());
    // Not on screen: only the shown pane is built.
    QCoreApplication::processEvents();
    for (const QString &id : order)
        EXPECT_EQ(view.isBuilt(id), id == "shortcuts") << id.toStdString();

    view.resize(1000, 700);
    view.show();
    // The remaining panes are built from the event loop, so the test waits for them instead of
    // checking right after show().
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(order.begin(), order.end(), [&](const QString &id) { return view.isBuilt(id); }); }));
    EXPECT_TRUE(view.currentPane()->isVisible());
    // The Shortcuts pane, kept to check that it hides whenever another category is opened.
    QWidget *shown = view.currentPane();
    for (const QString &id : order) {
        f.navigation->setSettingsPane(id);
        EXPECT_EQ(static_cast<QLineEdit *>(view.currentPane())->text(), id);
        EXPECT_EQ(builds.value(id), 1) << id.toStdString();
        if (id != "shortcuts") {
            EXPECT_FALSE(shown->isVisible()) << id.toStdString();
        }
    }
}

TEST(SettingsViewTest, BadgesFollowTheAttentionRule) {
    SettingsFixture f; // speech ready, text missing
    // The fakes only hold values; the permissions take them over in refresh(), which is why each
    // case calls it after setting them.
    f.microphone.current = MicrophoneAccess::Status::NotDetermined;
    f.trust.trusted = true;
    f.permissions->refresh();
    installTallPanes(*f.attention);
    SettingsView view(f.services());
    struct Case {
        MicrophoneAccess::Status microphone;
        bool trusted;
        int permissions;
    };
    // An undecided microphone counts one. A denied one counts one as well, and missing trust adds
    // another, making two; with both granted the count is 0.
    const QList<Case> cases = {{MicrophoneAccess::Status::NotDetermined, true, 1},
                               {MicrophoneAccess::Status::Denied, false, 2},
                               {MicrophoneAccess::Status::Authorized, true, 0}};
    for (const Case &c : cases) {
        f.microphone.current = c.microphone;
        f.trust.trusted = c.trusted;
        f.permissions->refresh();
        EXPECT_EQ(view.row(SettingsCategory::Permissions)->attentionCount(), c.permissions);
        EXPECT_EQ(view.row(SettingsCategory::Models)->attentionCount(), 1);
        EXPECT_EQ(view.row(SettingsCategory::General)->attentionCount(), 0);
    }
    // The speech model now needs attention too: one for it and one for the missing text model make
    // two.
    f.models->speech().setFailedForSpace();
    EXPECT_EQ(view.row(SettingsCategory::Models)->attentionCount(), 2);
}

TEST(SettingsViewTest, StoredCategoryIsReadExactly) {
    // Matching is case-sensitive: Models with a capital isn't recognized and gives General, just
    // like an unknown word.
    const QList<std::pair<QString, SettingsCategory>> cases = {{"models", SettingsCategory::Models},
                                                               {"Models", SettingsCategory::General},
                                                               {"nonsense", SettingsCategory::General},
                                                               {"permissions", SettingsCategory::Permissions}};
    for (const auto &[raw, expected] : cases) {
        SettingsFixture f;
        f.defaults.setArguments({"velmora", "-settingsCategory", raw});
        // The fixture's own navigation already exists, so a second one is made after the arguments
        // are set, to read the stored category from them.
        AppNavigation navigation(f.defaults, f.notes);
        EXPECT_EQ(navigation.settingsCategory(), expected) << raw.toStdString();
    }
}

TEST(SettingsViewTest, ListShowsTheRegisteredPanesAndFollowsLateRegistrations) {
    SettingsFixture f; // no pane is registered yet
    SettingsView view(f.services());
    QStringList order;
    for (auto *row : view.list()->findChildren<SidebarRow *>())
        order.append(row->objectName());
    EXPECT_EQ(order, (QStringList{"general", "dictation", "shortcuts", "models", "permissions"}));

    // A pane registered after the page was built, while its category shows: its count and its
    // pane are the registry's.
    int count = 3;
    f.navigation->setSettingsCategory(SettingsCategory::Shortcuts);
    SettingsPage shortcuts = *f.attention->page(QStringLiteral("shortcuts"));
    // The count is read through a reference, so the test can change it later without registering
    // the page again.
    shortcuts.attention = [&count] { return count; };
    QWidget *built = nullptr;
    shortcuts.makePane = [&built](QWidget *parent) { return built = new QLineEdit(parent); };
    f.attention->addPage(shortcuts);
    EXPECT_EQ(view.row(SettingsCategory::Shortcuts)->attentionCount(), 3);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(view.currentPane(), built);
    count = 0;
    // Changing the number alone tells nobody; the signal makes the row ask for it again.
    emit f.attention->changed();
    EXPECT_EQ(view.row(SettingsCategory::Shortcuts)->attentionCount(), 0);
}
