/*
 * Checks the two recorded shortcuts, Toggle and Cancel, from a commit or a click through to stored
 * defaults, the live shortcut state and the text each row shows. Most tests build a fixture first
 * and then either bare rows in a window or a whole pane, both fed by the fixture's services. A
 * chord goes in through commit, which answers whether it was taken; tests then compare the
 * defaults, the recorder's button and the row's detail. Recording is state shared through the
 * fixture's shortcuts, so a recording begun must also end, even when its pane is destroyed. The
 * last test measures painted pixels instead.
 */
#include "settings/dictationshortcutrows.h"

#include "dictation/dictationsettings.h"

#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "settings/shortcutrecorder.h"
#include "settings/shortcutsettings.h"
#include "settings/standardsettingspanes.h"
#include "settingsfixture.h"
#include "ui/button.h"
#include "ui/environment.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using Row = DictationShortcutRows::Row;

// Stored, this chord reads as key code 2 with modifiers 768. It serves both as a chord that is
// accepted and, once Toggle holds it, as one that Cancel must refuse.
const KeyChord kCtrlShiftD{0x02, KeyChord::kCommand | KeyChord::kShift};

// The rows without the pane around them. They work on the fixture's services, so a test declares
// the fixture first and it is destroyed last.
struct Rows {
    explicit Rows(SettingsFixture &f) {
        section = new SettingsSection(QStringLiteral("Dictation"), nullptr, &window);
        rows = new DictationShortcutRows(f.services(), section);
        // A chord of Velmora's own window.
        auto *quickSwitcher = new QAction(&window);
        // The same chord as key code 0x28 with the command modifier, which the refusal test offers
        // to the Cancel row. The action belongs to the window and is added to it, so that there is
        // a shortcut to collide with.
        quickSwitcher->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        window.addAction(quickSwitcher);
    }
    QWidget window;
    SettingsSection *section;
    DictationShortcutRows *rows;
};

} // namespace

TEST(DictationShortcutRowsTest, AChordThatCanWorkIsStoredAndShownWithTheRegistrysText) {
    SettingsFixture f;
    Rows r(f);
    EXPECT_TRUE(r.rows->commit(Row::Toggle, kCtrlShiftD));
    EXPECT_EQ(f.defaults.get(kToggleChord), QByteArray(R"({"carbonKeyCode":2,"carbonModifiers":768})"));
    EXPECT_FALSE(f.shortcuts->toggleUsesGlobe());
    EXPECT_EQ(r.rows->recorder(Row::Toggle)->button()->shownText(), f.registry.displayText(kCtrlShiftD));
    EXPECT_FALSE(r.rows->recorder(Row::Toggle)->clearButton()->isHidden());
    EXPECT_EQ(r.rows->row(Row::Toggle)->detail(), std::nullopt);

    // The default asked for again: the chord goes and the fn key is back.
    EXPECT_TRUE(r.rows->commit(Row::Toggle, std::nullopt));
    EXPECT_TRUE(f.defaults.get(kToggleChord).isEmpty());
    EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
    EXPECT_TRUE(r.rows->recorder(Row::Toggle)->clearButton()->isHidden());
}

TEST(DictationShortcutRowsTest, AStartChordThatCannotBeReadFallsBackToTheTapAndAsksForAttention) {
    // There are two ways out of the lost state: clearing the row, or recording another chord.
    for (const bool recordAnother : {false, true}) {
        SCOPED_TRACE(recordAnother);
        // The callback writes the defaults for the fixture to start from. The stored chord has a
        // key code but no modifiers, so it cannot be read, although the fn key is switched off.
        SettingsFixture f(32, true, [](Defaults &d) {
            d.set(kToggleUsesGlobe, false);
            d.set(kToggleChord, QByteArrayLiteral("{\"carbonKeyCode\":2}"));
        });
        StandardSettingsPanes::install(*f.attention, f.services());
        // Taken after the panes are installed, so that the fall of exactly one at the end belongs
        // to this row alone.
        const int before = f.attention->total();
        EXPECT_EQ(f.attention->count(SettingsCategory::Shortcuts), 1);
        // The tap starts dictation meanwhile.
        EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
        Rows r(f);
        EXPECT_EQ(r.rows->recorder(Row::Toggle)->button()->shownText(), QStringLiteral("Right Ctrl"));
        EXPECT_EQ(r.rows->row(Row::Toggle)->detail(), DictationShortcutRows::lostMessage());
        // Fatal, since one of the two passes goes on to click this button.
        ASSERT_FALSE(r.rows->recorder(Row::Toggle)->clearButton()->isHidden());

        // The test asks for one signal or more, because it does not fix how many writes a commit
        // makes.
        QSignalSpy changed(f.attention.get(), &SettingsAttention::changed);
        if (recordAnother)
            EXPECT_TRUE(r.rows->commit(Row::Toggle, kCtrlShiftD));
        else
            r.rows->recorder(Row::Toggle)->clearButton()->click();
        EXPECT_GE(changed.count(), 1);
        EXPECT_EQ(f.attention->count(SettingsCategory::Shortcuts), 0);
        EXPECT_EQ(f.attention->total(), before - 1);
        EXPECT_EQ(r.rows->row(Row::Toggle)->detail(), std::nullopt);
        // Clearing turns the fn key back on over the stored false, while a new chord leaves it
        // off.
        EXPECT_EQ(f.defaults.get(kToggleUsesGlobe), !recordAnother);
    }
}

TEST(DictationShortcutRowsTest, APaneClosedWhileRecordingGivesTheKeysBack) {
    for (const Row row : {Row::Toggle, Row::Cancel}) {
        SettingsFixture f;
        // On the heap, so that the pane can be deleted in the middle of a recording, with no
        // endRecording before it.
        auto *pane = new ShortcutSettings(f.services());
        pane->show();
        pane->rows()->recorder(row)->button()->click();
        // Without this check the last expectation would also pass if the click had never started a
        // recording.
        ASSERT_TRUE(f.shortcuts->isEditing());
        delete pane;
        EXPECT_FALSE(f.shortcuts->isEditing());
    }
}

TEST(DictationShortcutRowsTest, ChordsThatCannotWorkAreRefusedWithTheReasonAndNothingStored) {
    struct Case {
        const char *name;
        KeyChord chord;
    };
    // Each chord is offered to the Cancel row, and each fails for a different reason under the
    // same message.
    const QList<Case> cases = {
        {"Shift only", {0x28, KeyChord::kShift}},
        {"no modifier", {0x28, 0}},
        {"the partner's chord", kCtrlShiftD},
        {"the paste chord", {0x09, KeyChord::kCommand}},
        {"the window's quick switcher", {0x28, KeyChord::kCommand}},
        {"held by another program", {0x03, KeyChord::kCommand | KeyChord::kOption}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        // Only the last case uses this chord; the others must be refused without the registry
        // holding it.
        f.registry.taken = {KeyChord{0x03, KeyChord::kCommand | KeyChord::kOption}};
        Rows r(f);
        // Toggle takes its chord first. That makes it the partner's chord for the third case, and
        // shows that a refusal on Cancel leaves Toggle's row without a message.
        ASSERT_TRUE(r.rows->commit(Row::Toggle, kCtrlShiftD));
        // The stored value is compared before and after, so the test holds whatever the default
        // is.
        const QByteArray before = f.defaults.get(kCancelChord);
        EXPECT_FALSE(r.rows->commit(Row::Cancel, c.chord));
        EXPECT_EQ(f.defaults.get(kCancelChord), before);
        EXPECT_TRUE(f.shortcuts->cancelUsesEscape());
        EXPECT_EQ(r.rows->rejected(), Row::Cancel);
        EXPECT_EQ(r.rows->row(Row::Cancel)->detail(), DictationShortcutRows::refusalMessage());
        EXPECT_EQ(r.rows->row(Row::Toggle)->detail(), std::nullopt);
        // Recording again on either row clears the reason.
        r.rows->recorder(Row::Toggle)->button()->begin();
        EXPECT_EQ(r.rows->row(Row::Cancel)->detail(), std::nullopt);
        EXPECT_TRUE(f.shortcuts->isEditing());
        r.rows->recorder(Row::Toggle)->button()->endRecording();
        EXPECT_FALSE(f.shortcuts->isEditing());
    }
}

TEST(DictationShortcutRowsTest, ResetToDefaultsShowsOnlyOffTheDefaultsAndBringsThemBack) {
    SettingsFixture f;
    // The whole pane is needed here, since the reset button belongs to it and not to the rows.
    ShortcutSettings pane(f.services());
    EXPECT_TRUE(pane.resetButton()->isHidden());
    ASSERT_TRUE(pane.rows()->commit(Row::Toggle, kCtrlShiftD));
    EXPECT_FALSE(pane.resetButton()->isHidden());
    // Disabled while a shortcut is recorded.
    pane.rows()->recorder(Row::Cancel)->button()->begin();
    EXPECT_FALSE(pane.resetButton()->isEnabled());
    pane.rows()->recorder(Row::Cancel)->button()->endRecording();
    // Fatal, as a click on a button still disabled would do nothing and the checks below would
    // mislead.
    ASSERT_TRUE(pane.resetButton()->isEnabled());
    pane.resetButton()->click();
    EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
    EXPECT_TRUE(f.shortcuts->cancelUsesEscape());
    EXPECT_TRUE(f.defaults.get(kToggleChord).isEmpty());
    EXPECT_TRUE(pane.resetButton()->isHidden());

    // The fixed list: four groups of 12, 4, 13 and 2 rows.
    QList<int> sizes;
    for (SettingsSection *section : pane.groupSections())
        sizes.append(int(section->rows().size()));
    EXPECT_EQ(sizes, (QList<int>{12, 4, 13, 2}));
}

// The pill is 132 by 24 at the standard size and grows in steps of 4 with the text, its clear
// circle with the body text; the room for the focus ring lies outside those sizes.
TEST(DictationShortcutRowsTest, PillAndClearCircleFollowTheTextSize) {
    SettingsFixture f;
    Rows r(f);
    ASSERT_TRUE(r.rows->commit(Row::Toggle, kCtrlShiftD));
    r.window.resize(640, 400);
    // The geometry is set by hand with room to spare, so that the pill can reach its largest width
    // of 192 without being squeezed.
    r.section->setGeometry(40, 32, 560, 336);
    r.window.show();
    ShortcutRecorder *recorder = r.rows->recorder(Row::Toggle);
    // Each step adds 20 to the pill's width, 4 to its height and 2 to the circle.
    const QList<std::tuple<TextSize, QSize, int>> cases{{TextSize::Standard, {132, 24}, 14},
                                                        {TextSize::Large, {152, 28}, 16},
                                                        {TextSize::Larger, {172, 32}, 18},
                                                        {TextSize::Largest, {192, 36}, 20}};
    for (const auto &[size, pill, circle] : cases) {
        SCOPED_TRACE(toString(size).toStdString());
        Environment::setTextSize(&r.window, size);
        // Lets posted layout and style events run, or the old size would be measured.
        QApplication::processEvents();
        // The painted area is measured and not the widget, whose own size includes the room for
        // the ring.
        EXPECT_EQ(paintedBounds(recorder->button()).size(), pill);
        EXPECT_EQ(recorder->clearButton()->size(), QSize(circle, circle));
        // The circle sits 6 inside the pill's trailing edge.
        const QRect drawn = paintedBounds(recorder->button()).translated(recorder->button()->pos());
        // QRect::right() is left plus width minus 1 on both sides, so the ones cancel out. With a
        // pill from 0 to 131, the circle's last column is 125.
        EXPECT_EQ(drawn.right() - recorder->clearButton()->geometry().right(), 6);
        // Recording, the 3-wide ring lies just outside the pill, and nothing clips it.
        recorder->button()->begin();
        QWidget *ring = recorder->button()->focusRing();
        ASSERT_TRUE(ring->isVisible());
        const QRect band(ring->mapTo(&r.window, QPoint()), ring->size());
        // At the standard size the 132 by 24 pill gives a band of 138 by 30, starting 3 above and
        // 3 left of the pill.
        EXPECT_EQ(band, QRect(recorder->button()->mapTo(&r.window, QPoint()), pill).adjusted(-3, -3, 3, 3));
        // Qt clips a child to its parent, so each ancestor below the window has to hold the whole
        // band.
        for (QWidget *w = ring->parentWidget(); w != &r.window; w = w->parentWidget())
            EXPECT_TRUE(QRect(w->mapTo(&r.window, QPoint()), w->size()).contains(band));
        recorder->button()->endRecording();
        EXPECT_FALSE(ring->isVisible());
    }
}
