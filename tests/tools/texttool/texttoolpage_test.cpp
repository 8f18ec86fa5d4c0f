// The kit's page, run button and source editor around a tool other than Translate: the small echo
// tool in Summarize's place in the catalogue.

#include "echosession.h"
#include "texttoolfixture.h"

#include "tools/texttool/textsourceeditor.h"
#include "tools/texttool/texttoolpage.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "ui/pagescaffold.h"
#include "ui/styledlabel.h"
#include "ui/toolpageheader.h"
#include "ui/workspacepane.h"
#include "workspace/handofffakes.h"
#include "workspace/pinmenuitems.h"
#include "workspace/pinnedtools.h"
#include "workspace/recentcardfactory.h"
#include "workspace/toolrecentsection.h"

#include "ui/environment.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Joins the session fixture with the fakes for the page's surroundings. Two readiness switches
// exist: textModel.ready is what the page and the button are given, while the fixture's modelReady
// feeds the session's runtime. The tests here change just the first.
class TextToolPageTest : public TextToolTest<EchoSession>, protected HandoffFakes {
protected:
    TextToolPageTest() : HandoffFakes(false) {}

    // The echo tool's page over this fixture; body is what its working area holds.
    std::unique_ptr<TextToolPage> makePage(QWidget *body, ToolPageServices workspace = {}) {
        // Navigation and pins are overwritten whatever the caller passed, so a test fills in only
        // the History source and the card factory.
        workspace.navigation = &navigation;
        workspace.pins = &pins;
        // The message is read through a callback, so a test can change bannerMessage after the
        // page is built. The body callback returns the same widget each time.
        TextToolPage::Description description{WorkspaceTool::Summarize, [this] { return bannerMessage; },
                                              [] { return QStringLiteral("Open Settings"); }, [body] { return body; }};
        // session() builds the session if there is none yet. The page refers to it, so a page must
        // be gone before TearDown() resets the session.
        return std::make_unique<TextToolPage>(description, session(), textModel, workspace);
    }
    std::unique_ptr<TextToolRunButton> makeButton() {
        return std::make_unique<TextToolRunButton>(
            session(), textModel, [] { return QStringLiteral("Echo"); }, [] { return QStringLiteral("Stop"); });
    }

    PinnedTools pins{defaults};
    QString bannerMessage = QStringLiteral("Echo needs the writing model.");
};

// Two menus hold different QAction objects even when they offer the same items, so they are
// compared by text.
QStringList texts(const QList<QAction *> &actions) {
    QStringList list;
    for (const QAction *action : actions)
        list.append(action->text());
    return list;
}

} // namespace

TEST_F(TextToolPageTest, ThePageFramesTheToolsBodyWithItsHeaderPinItemsBannerAndRecentSection) {
    auto *body = new QWidget;
    std::unique_ptr<TextToolPage> page = makePage(body);
    EXPECT_EQ(page->body(), body);
    EXPECT_EQ(page->scaffold()->workspace(), body->parentWidget());
    EXPECT_EQ(page->header()->nameLabel()->text(), toolName(WorkspaceTool::Summarize));
    EXPECT_EQ(page->header()->descriptionLabel()->text(), toolSummary(WorkspaceTool::Summarize));
    // makePage() was given neither a History source nor cards here, so the page has no Recent
    // section.
    EXPECT_EQ(page->recentSection(), nullptr);
    QMenu pinItems;
    PinMenuItems::addTo(&pinItems, WorkspaceTool::Summarize, pins, navigation);
    EXPECT_EQ(texts(page->header()->moreMenu()->actions()), texts(pinItems.actions()));
    // The menu follows the pinned list each time it opens.
    pins.pin(WorkspaceTool::Summarize);
    // Emitting the signal triggers the refresh without opening a popup.
    emit page->header()->moreMenu()->aboutToShow();
    // addTo() adds to what the menu holds, so the expected items are cleared before they are built
    // again for the new pinned state.
    pinItems.clear();
    PinMenuItems::addTo(&pinItems, WorkspaceTool::Summarize, pins, navigation);
    EXPECT_EQ(texts(page->header()->moreMenu()->actions()), texts(pinItems.actions()));

    // The banner follows the writing model; its link opens the Models settings.
    EXPECT_FALSE(page->showsBanner());
    // The page has not been shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the banner itself is hidden.
    EXPECT_FALSE(page->banner()->isVisibleTo(page.get()));
    textModel.ready = false;
    textModel.notifyChanged();
    EXPECT_TRUE(page->showsBanner());
    EXPECT_EQ(page->banner()->messageLabel()->text(), bannerMessage);
    emit page->banner()->linkActivated();
    EXPECT_EQ(navigation.page(), WorkspacePage::settings());
    EXPECT_EQ(navigation.settingsCategory(), SettingsCategory::Models);
    // A language change asks the description for the banner's texts again.
    bannerMessage = QStringLiteral("Echo still needs the writing model.");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page.get(), &change);
    EXPECT_EQ(page->banner()->messageLabel()->text(), bannerMessage);

    // With a History source and cards the tool's Recent section ends the page.
    FakeHistorySource history;
    // The factory and the History source are declared before the page that points to them, so they
    // are destroyed after it.
    struct Cards : RecentCardFactory {
        QWidget *createCard(const HistoryEntry &, WorkspaceTool, QWidget *parent) override {
            return new QWidget(parent);
        }
    } cards;
    std::unique_ptr<TextToolPage> withRecent =
        makePage(new QWidget, ToolPageServices{nullptr, nullptr, &history, &cards});
    ASSERT_NE(withRecent->recentSection(), nullptr);
    EXPECT_EQ(withRecent->scaffold()->recentSection(), withRecent->recentSection());
    // The request need not have been made when the constructor returns, so the test lets the event
    // loop run until it arrives.
    EXPECT_TRUE(waitUntil([&] { return !history.requests.isEmpty(); }));
    EXPECT_EQ(history.requests.first().first, std::optional(QSet<WorkspaceTool>{WorkspaceTool::Summarize}));
}

// On a page on screen the banner grows in above the body and shrinks away again, the body
// sliding with it, as the Dictation page's does: the animation is the banner's own.
TEST_F(TextToolPageTest, OnScreenTheBannerGrowsInAndShrinksAwayAboveTheBody) {
    auto *body = new QWidget;
    body->setMinimumHeight(200);
    std::unique_ptr<TextToolPage> page = makePage(body);
    page->resize(900, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    SetupBanner *banner = page->banner();
    const auto bodyTop = [&] { return body->mapTo(page.get(), QPoint()).y(); };
    // Measured once the window is exposed, with no banner: the base for both directions.
    const int bare = bodyTop();
    // The order matters: the banner has to be shown before it can shrink away.
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "ready");
        textModel.ready = !missing;
        textModel.notifyChanged();
        EXPECT_EQ(page->showsBanner(), missing);
        EXPECT_EQ(banner->revealAnimation()->state(), QAbstractAnimation::Running);
        ASSERT_TRUE(waitUntil([&] {
            // Worked out anew at each poll, since the banner's width can still change. If it needs
            // 60 pixels, the body must settle at bare + 60, and at bare again when the model is
            // ready.
            const int height = missing ? banner->heightForWidth(banner->width()) : 0;
            return banner->revealAnimation()->state() != QAbstractAnimation::Running &&
                   banner->isVisible() == missing && (!missing || banner->height() == height) &&
                   bodyTop() == bare + height;
        }));
    }
}

TEST_F(TextToolPageTest, ThePageTellsTheSessionWhileItIsOnScreen) {
    std::unique_ptr<TextToolPage> page = makePage(new QWidget);
    EXPECT_FALSE(session().isVisible());
    page->show();
    EXPECT_TRUE(session().isVisible());
    page->hide();
    EXPECT_FALSE(session().isVisible());
    page->show();
    // Destroying a page that is still shown must also clear the flag, as the session outlives it.
    page.reset();
    EXPECT_FALSE(session().isVisible());
}

TEST_F(TextToolPageTest, TheRunButtonStartsAndStopsUnderTheSessionsAndTheModelsConditions) {
    attach();
    // The delays keep the run going long enough for the checks and the stopping click below to
    // meet it still running.
    write({{"tokens", QJsonArray{"one ", "two ", "three"}}, {"tokenDelayMs", 400}});
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    std::unique_ptr<TextToolRunButton> owned = makeButton();
    // The layout gives the button to the window, which then deletes it, so the unique_ptr lets go.
    TextToolRunButton *button = owned.release();
    layout->addWidget(button);
    window.show();

    EXPECT_EQ(button->text(), "Echo");
    EXPECT_FALSE(button->isEnabled()); // no text
    struct Case {
        QString text;
        bool modelReady;
        bool allowed;
        bool enabled;
    };
    // The echo tool takes 20 characters: 20 are accepted and 21 refused. The last case uses
    // "Hello!" so that its text differs from the "Hello" before it and setText() is a real change.
    for (const Case &c : {Case{"Hello", true, true, true}, Case{QString(21, u'x'), true, true, false},
                          Case{QString(20, u'x'), true, true, true}, Case{"Hello", false, true, false},
                          Case{"Hello!", true, false, false}}) {
        textModel.ready = c.modelReady;
        textModel.notifyChanged();
        // Set before setText(), because the field announces nothing and the button has to find the
        // new value when the text changes.
        session().allowed = c.allowed;
        session().setText(c.text);
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.text.size() << c.modelReady << c.allowed;
    }

    // Ctrl+Return acts as a click: it starts, the button becomes Stop, and a click stops.
    textModel.ready = true;
    textModel.notifyChanged();
    session().allowed = true;
    session().setText("Hello");
    // Shortcuts fire only in the active window, so the window must be active before the key is
    // sent.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(session().isRunning());
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_TRUE(button->isEnabled());
    button->click();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(button->text(), "Echo");
    // Still one: the click on Stop ended the run and did not start another.
    EXPECT_EQ(session().started, 1);
}

TEST_F(TextToolPageTest, TheSourceEditorTakesTheFocusOnlyFromTheUser) {
    struct Case {
        Qt::FocusReason reason;
        bool keeps;
    };
    for (const Case &c :
         {Case{Qt::ActiveWindowFocusReason, false}, Case{Qt::OtherFocusReason, false}, Case{Qt::MouseFocusReason, true},
          Case{Qt::TabFocusReason, true}, Case{Qt::ShortcutFocusReason, true}}) {
        // The first focus is spent once per editor, so each reason needs a new one.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *editor = new TextSourceEditor;
        auto *other = new QWidget;
        // A plain QWidget has no focus policy; this one gives the focus another place to go.
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        layout->addWidget(editor);
        window.show();
        QApplication::setActiveWindow(&window);
        editor->setFocus(c.reason);
        EXPECT_EQ(editor->hasFocus(), c.keeps) << c.reason;
        // The first focus counts as used even when the editor gave it up, which is why the same
        // reason is accepted below.
        EXPECT_FALSE(editor->isFirstFocus());
        // From the second time on the editor keeps any focus.
        other->setFocus();
        editor->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(editor->hasFocus()) << c.reason;
    }
    // The placeholder shows only over an empty text.
    TextSourceEditor editor;
    editor.placeholder()->setText("Type here");
    editor.show();
    EXPECT_TRUE(editor.placeholder()->isVisibleTo(&editor));
    editor.setPlainText("text");
    EXPECT_FALSE(editor.placeholder()->isVisibleTo(&editor));
    editor.clear();
    EXPECT_TRUE(editor.placeholder()->isVisibleTo(&editor));
}

namespace {

// A body that lays its items out anew whenever its environment changes, as the Proofread page's
// suggestion cards do.
class RebuildingBody : public QWidget {
public:
    RebuildingBody() {
        // Must come before rebuild(), which uses the layout without checking it.
        new QVBoxLayout(this);
        rebuild();
    }
    int rebuilds = 0;

protected:
    bool event(QEvent *event) override {
        // The layout check keeps rebuild() from running on an event that arrives while there is no
        // layout.
        if (Environment::isChange(event) && layout())
            rebuild();
        return QWidget::event(event);
    }

private:
    void rebuild() {
        ++rebuilds;
        // takeAt() hands over the layout item but not its widget, so both are deleted. They go at
        // once rather than through deleteLater(), so a list of children taken earlier would hold
        // dangling pointers, the situation the test below needs.
        while (QLayoutItem *item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < 3; ++i)
            layout()->addWidget(new QLabel(QString::number(i), this));
    }
};

} // namespace

// The page tells every child of a new environment; children that others rebuild meanwhile are
// not reached after they have gone.
TEST_F(TextToolPageTest, ChildrenRebuiltWhileTheEnvironmentIsReadAgainAreSkipped) {
    auto *body = new RebuildingBody;
    std::unique_ptr<TextToolPage> page = makePage(body);
    // More than the constructor's one rebuild: being placed in the page has already caused
    // another.
    const int built = body->rebuilds;
    EXPECT_GT(built, 1);
    QWidget window;
    // Gaining a parent makes the page read its environment again, and the body deletes its labels
    // during that pass.
    page->setParent(&window);
    EXPECT_GT(body->rebuilds, built);
    // Three labels, not six: the old ones are gone and one new set is in place.
    EXPECT_EQ(body->findChildren<QLabel *>().size(), 3);
    // The window is declared after the page and so is destroyed first. Were the page still its
    // child, the window would delete it and the unique_ptr would delete it a second time.
    page->setParent(nullptr);
}
