/*
 * Drives the overlay as a user would, with clicks and keys on real widgets, and reads the outcome
 * from the switcher, the navigation and the widgets. Toggling the switcher shows the overlay and
 * its panel; the field, chips and rows act on the switcher, which closes again through the scrim,
 * the close button, Escape or an opened row. Pure size rules are checked first, without a window.
 * The tests that need focus share a fixture whose window must be active before anything is typed.
 */
#include "quickswitcher/quickswitcheroverlay.h"

#include "core/defaults.h"
#include "history/historyfeed.h"
#include "quickswitcher/quickswitcher.h"
#include "quickswitcher/quickswitcherfield.h"
#include "quickswitcher/quickswitcherfooter.h"
#include "quickswitcher/quickswitcherheader.h"
#include "quickswitcher/quickswitcherlist.h"
#include "support/testsupport.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/optionpills.h"
#include "ui/sectionedlistmodel.h"
#include "ui/sectionedlistview.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/pinnedtools.h"
#include "workspace/workspacenotes.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

// Answers as if no note existed and ignores every request, so navigation can be built without a
// notes page and a test sees the effect of the switcher alone.
class NoNotes : public WorkspaceNotes {
public:
    std::optional<QUuid> selectedNoteId() const override { return std::nullopt; }
    bool containsNote(const QUuid &) const override { return false; }
    bool listsNote(const QUuid &) const override { return false; }
    void clearSearch() override {}
    void selectNote(const std::optional<QUuid> &) override {}
    void newNote() override {}
    std::optional<QUuid> createNote(const QString &) override { return std::nullopt; }
};

TEST(QuickSwitcherOverlay, PanelSizeAndPlaceFollowTheCoveredArea) {
    struct Case {
        QSizeF area;
        QSizeF panel;
        qreal top;
    };
    // The expected sizes fit half the width, held between 600 and 760, and 0.6 of the height, held
    // between 420 and 600, both then cut to leave 40 on each side. The top puts the panel's centre
    // at 0.45 of the height, but never above 40. For 700 by 568: 350 rises to 600, 340.8 rises to
    // 420, and 255.6 less 210 gives 45.6. For 500 by 300 the margins win: 420 by 220, with the top
    // at 40 instead of 25.
    const QList<Case> cases{
        {{1200, 760}, {600, 456}, 114},  {{700, 568}, {600, 420}, 45.6}, {{1400, 900}, {700, 540}, 135},
        {{1920, 1080}, {760, 600}, 186}, {{800, 500}, {600, 420}, 40},   {{500, 300}, {420, 220}, 40},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QuickSwitcherOverlay::panelSize(c.area), c.panel) << c.area.width() << "x" << c.area.height();
        EXPECT_NEAR(QuickSwitcherOverlay::topInset(c.area), c.top, 1e-9) << c.area.width() << "x" << c.area.height();
    }
}

// A switcher with what it reads, and nothing of notes or History.
struct SwitcherServices {
    // The order of these members matters: navigation, pins and the switcher are built from the
    // ones above them, and destruction runs the other way, so the switcher goes first.
    Defaults defaults{QString()};
    NoNotes notes;
    AppNavigation navigation{defaults, notes};
    PinnedTools pins{defaults};
    HistoryFeed feed;
    QuickSwitcher switcher{defaults, {&navigation, nullptr, &feed, &pins}};
};

// A window's content with the overlay over it and a line edit of the page below.
class QuickSwitcherPanelTest : public ::testing::Test, protected SwitcherServices {
protected:
    // The content owns the line edit and the overlay as their parent. Being a member, it is
    // destroyed before the services in the base class, so the overlay never outlives the switcher
    // it refers to.
    QWidget content;
    QLineEdit *pageField = new QLineEdit(&content);
    QuickSwitcherOverlay *overlay = new QuickSwitcherOverlay(switcher, &content);

    // A widget gets the keyboard focus only in an active window, so a failed wait ends the test
    // here. The page field takes the focus first, which gives the overlay something to take it
    // from.
    void SetUp() override {
        content.resize(1200, 760);
        content.show();
        content.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&content));
        pageField->setFocus();
    }

    QuickSwitcherField *field() const { return overlay->panel()->header()->field(); }

    // Waits for the focus while events run, since it may arrive after the toggle returns. The
    // tests call this only while the switcher is closed.
    void open() {
        switcher.toggle();
        QTRY_VERIFY(field()->hasFocus());
    }
};

TEST(QuickSwitcherOverlayPanel, IsBuiltAfterTheCoveredAreaShowsOrWhenTheSwitcherOpensFirst) {
    for (const bool openAtOnce : {false, true}) {
        SCOPED_TRACE(openAtOnce ? "opened at once" : "left idle");
        // Declared before the content, so the overlay inside it is gone before the switcher is
        // destroyed.
        SwitcherServices services;
        QuickSwitcher &switcher = services.switcher;
        QWidget content;
        content.resize(1200, 760);
        auto *overlay = new QuickSwitcherOverlay(switcher, &content);
        // Nothing of the panel while the covered area is being built.
        EXPECT_EQ(overlay->findChild<QuickSwitcherPanel *>(), nullptr);
        content.show();
        if (openAtOnce) {
            // No events run between the show and this toggle, so the panel has to be built by the
            // opening itself.
            switcher.toggle();
            QuickSwitcherPanel *panel = overlay->findChild<QuickSwitcherPanel *>();
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->geometry(), QRect(300, 114, 600, 456));
        } else {
            // Left alone, the panel appears once events run, and building it must not show the
            // overlay.
            ASSERT_TRUE(test::waitUntil([&] { return overlay->findChild<QuickSwitcherPanel *>() != nullptr; }));
            EXPECT_FALSE(overlay->isVisible());
        }
        // Whichever way came first, there is one panel, and panel() returns that one instead of
        // building another.
        EXPECT_EQ(overlay->findChildren<QuickSwitcherPanel *>().size(), 1);
        EXPECT_EQ(overlay->panel(), overlay->findChild<QuickSwitcherPanel *>());
    }
}

TEST_F(QuickSwitcherPanelTest, OpensOverEverythingTakesTheFocusAndClosesFromTheScrimOnly) {
    EXPECT_FALSE(overlay->isVisible());
    open();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), content.rect());
    // The left edge is (1200 - 600) / 2 = 300, and the top and size are those of the first case in
    // the size table.
    EXPECT_EQ(overlay->panel()->geometry(), QRect(300, 114, 600, 456));
    EXPECT_EQ(overlay->panel()->accessibleName(), "Quick Switcher");

    // Inside the panel, a click is the panel's own.
    QTest::mouseClick(overlay->panel(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(switcher.isOpen());
    // The scrim closes, and the focus goes back to the page.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(switcher.isOpen());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(field()->hasFocus());

    // The panel follows the area while open.
    open();
    content.resize(700, 568);
    // The left edge is (700 - 600) / 2 = 50, and the top inset of 45.6 is rounded to 46.
    EXPECT_EQ(overlay->panel()->geometry(), QRect(50, 46, 600, 420));
}

TEST_F(QuickSwitcherPanelTest, TheHeaderBindsTheFieldChipsAndCloseButton) {
    open();
    QuickSwitcherHeader *header = overlay->panel()->header();
    QTest::keyClicks(field(), "tra");
    EXPECT_EQ(switcher.query(), "tra");
    EXPECT_EQ(switcher.scope(), QuickSwitcherScope::All);

    // A chip click selects it and leaves the typing in the field.
    QTest::mouseClick(header->chips().at(2), Qt::LeftButton);
    EXPECT_EQ(switcher.scope(), QuickSwitcherScope::Notes);
    EXPECT_TRUE(header->chips().at(2)->isSelected());
    EXPECT_FALSE(header->chips().at(0)->isSelected());
    EXPECT_TRUE(field()->hasFocus());
    // Typed without clicking back into the field: the letter must extend tra, not replace it, so
    // the chip click may neither move the focus nor select the text.
    QTest::keyClicks(field(), "n");
    EXPECT_EQ(switcher.query(), "tran");

    // Tab and the arrows at the ends cycle, wrapping.
    QTest::keyClick(field(), Qt::Key_Tab);
    // The chips run All, Tools, Notes, History. From Notes one Tab reaches History, the next wraps
    // to All, and Shift+Tab wraps back.
    EXPECT_EQ(switcher.scope(), QuickSwitcherScope::History);
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_EQ(switcher.scope(), QuickSwitcherScope::All);
    QTest::keyClick(field(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(switcher.scope(), QuickSwitcherScope::History);
    EXPECT_TRUE(header->chips().at(3)->isSelected());

    // Down moves the selection, Return opens it.
    switcher.setScope(QuickSwitcherScope::Tools);
    switcher.setQuery(QString());
    QTest::keyClick(field(), Qt::Key_Down);
    // The selection counts from 0 and skips headings, so 1 is the second tool, Voice Compose,
    // which is the page Return must reach.
    EXPECT_EQ(switcher.selection(), 1);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_FALSE(switcher.isOpen());
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::VoiceCompose));

    // Opening again empties the field; the close button closes as Escape does.
    open();
    EXPECT_EQ(field()->text(), "");
    // Without a focus policy a click on the button leaves the focus in the field.
    EXPECT_EQ(header->closeButton()->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(header->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(switcher.isOpen());
    open();
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(switcher.isOpen());
}

TEST_F(QuickSwitcherPanelTest, TheListShowsTheSectionsAndTheEmptyMessage) {
    open();
    QuickSwitcherList *list = overlay->panel()->list();
    switcher.setScope(QuickSwitcherScope::Tools);
    // Four headings and twelve tools.
    EXPECT_EQ(list->model()->rowCount(), 16);
    // Row 0 is a heading, so the selection starts on the first tool below it.
    EXPECT_EQ(list->view()->currentId(), "page-dictation");
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(list->view()->currentId(), "page-voiceCompose");

    // A click on a row opens it.
    const QRect row = list->view()->visualRect(list->model()->index(list->model()->rowOf("page-translate")));
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(switcher.isOpen());
    EXPECT_EQ(navigation.page(), WorkspacePage::tool(WorkspaceTool::Translate));

    open();
    QTest::keyClicks(field(), "  zebra ");
    EXPECT_TRUE(list->emptyState()->isVisible());
    // The message quotes the query as typed, with the outer spaces that the search itself ignores.
    EXPECT_EQ(list->emptyState()->text(), QStringLiteral("No matches for “  zebra ”"));
    // History with nothing loaded: empty quotes.
    field()->clear();
    switcher.setScope(QuickSwitcherScope::History);
    EXPECT_EQ(list->emptyState()->text(), QStringLiteral("No matches for “”"));
}

TEST_F(QuickSwitcherPanelTest, ALanguageSwitchWhileOpenRetitlesTheListAtOnce) {
    open();
    QuickSwitcherList *list = overlay->panel()->list();
    ASSERT_TRUE(list->model()->isHeader(0));
    EXPECT_EQ(list->model()->index(0).data().toString(), "Tools");
    // The id does not depend on the language, so it can show that the selection survives the new
    // titles.
    const QString selected = list->view()->currentId();
    {
        // As the app's language service tells the switcher.
        test::JapaneseTranslators japanese;
        switcher.retranslate();
        QTRY_COMPARE(list->model()->index(0).data().toString(), QStringLiteral("ツール"));
        EXPECT_EQ(list->view()->currentId(), selected);
        QTest::keyClicks(field(), "zzz");
        EXPECT_EQ(list->emptyState()->text(), QStringLiteral("「zzz」に一致する項目はありません"));
        field()->clear();
    }
    // The Japanese translators left with the block above; the list must be told again before its
    // headings return to English.
    switcher.retranslate();
    QTRY_COMPARE(list->model()->index(0).data().toString(), QStringLiteral("Tools"));
}

TEST_F(QuickSwitcherPanelTest, BandsGrowWithTheTextSize) {
    open();
    QuickSwitcherHeader *header = overlay->panel()->header();
    QuickSwitcherFooter *footer = overlay->panel()->footer();
    struct Case {
        TextSize size;
        int line;
        int footer;
        int cap;
    };
    // The size is set on the content alone and has to reach the header and footer inside the
    // overlay. The line and footer heights are exact, while the key caps only have a least size,
    // since a longer label may need more width.
    for (const Case &c : {Case{TextSize::Standard, 28, 36, 18}, Case{TextSize::Largest, 40, 52, 28}}) {
        Environment::setTextSize(&content, c.size);
        EXPECT_EQ(header->field()->parentWidget()->height(), c.line);
        EXPECT_EQ(footer->height(), c.footer);
        for (auto *cap : footer->findChildren<QuickSwitcherKeyCap *>()) {
            EXPECT_GE(cap->sizeHint().height(), c.cap) << cap->key().toStdString();
            EXPECT_GE(cap->sizeHint().width(), c.cap) << cap->key().toStdString();
        }
    }
}

} // namespace
