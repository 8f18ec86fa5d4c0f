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
    const QList<SettingsPage> pages = registry.pages();
    for (SettingsPage page : pages) {
        page.makePane = [](QWidget *parent) {
            auto *pane = new QWidget(parent);
            pane->setMinimumHeight(3000);
            pane->setMinimumWidth(100);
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTRY_VERIFY(view.list()->hasFocus());
    QSignalSpy changed(f.navigation.get(), &AppNavigation::settingsCategoryChanged);

    struct Step {
        Qt::Key key;
        SettingsCategory after;
        int changes;
    };
    const QList<Step> steps = {
        {Qt::Key_Up, SettingsCategory::General, 0},       {Qt::Key_Down, SettingsCategory::Dictation, 1},
        {Qt::Key_Down, SettingsCategory::Shortcuts, 2},   {Qt::Key_Down, SettingsCategory::Models, 3},
        {Qt::Key_Down, SettingsCategory::Permissions, 4}, {Qt::Key_Down, SettingsCategory::Permissions, 4},
        {Qt::Key_Up, SettingsCategory::Models, 5},
    };
    for (const Step &step : steps) {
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
    EXPECT_EQ(view.list()->parentWidget()->parentWidget()->width(), SettingsView::kListWidth);
    view.paneScroll()->verticalScrollBar()->setValue(view.paneScroll()->verticalScrollBar()->maximum());
    ASSERT_GT(view.paneScroll()->verticalScrollBar()->value(), 0);
    f.navigation->openSettings(SettingsCategory::Models);
    EXPECT_EQ(f.navigation->page(), WorkspacePage::settings());
    EXPECT_EQ(view.paneScroll()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.paneTitle()->text(), QStringLiteral("Models"));
    // Without a category the current pane stays.
    f.navigation->openSettings();
    EXPECT_EQ(f.navigation->settingsCategory(), SettingsCategory::Models);
}

TEST(SettingsViewTest, BadgesFollowTheAttentionRule) {
    SettingsFixture f; // speech ready, text missing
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
    f.models->speech().setFailedForSpace();
    EXPECT_EQ(view.row(SettingsCategory::Models)->attentionCount(), 2);
}

TEST(SettingsViewTest, StoredCategoryIsReadExactly) {
    const QList<std::pair<QString, SettingsCategory>> cases = {{"models", SettingsCategory::Models},
                                                               {"Models", SettingsCategory::General},
                                                               {"nonsense", SettingsCategory::General},
                                                               {"permissions", SettingsCategory::Permissions}};
    for (const auto &[raw, expected] : cases) {
        SettingsFixture f;
        f.defaults.setArguments({"velmora", "-settingsCategory", raw});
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
    shortcuts.attention = [&count] { return count; };
    QWidget *built = nullptr;
    shortcuts.makePane = [&built](QWidget *parent) { return built = new QLineEdit(parent); };
    f.attention->addPage(shortcuts);
    EXPECT_EQ(view.row(SettingsCategory::Shortcuts)->attentionCount(), 3);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(view.currentPane(), built);
    count = 0;
    emit f.attention->changed();
    EXPECT_EQ(view.row(SettingsCategory::Shortcuts)->attentionCount(), 0);
}
