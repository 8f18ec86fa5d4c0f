/*
 * Drives the shortcut recording pill with key events and checks what it tells its owner. Window
 * wires the pill's callbacks to a Recorded, so a test begins a recording, presses and releases
 * keys, then compares the logged calls with the pill's own state. The record callback's return
 * value steers the pill: true lets the recording end at the key release, false keeps it going. The
 * last test goes through focus and mouse handling instead, and so needs an active window.
 */
#include "settings/shortcutbutton.h"

#include "platform/fakekeycapture.h"
#include "platform/keycapture.h"
#include "platform/virtualkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The X11 code of Right Ctrl, the fn stand-in.
constexpr quint32 kRightCtrl = 105;

struct Recorded {
    QList<std::optional<KeyChord>> records;
    int rejects = 0;
    QList<bool> editing;
    // What the record callback returns: true accepts the input, false refuses it.
    bool answer = true;
};

// A window with the pill and a field after it.
struct Window {
    // The callbacks hold recorded by reference, so it must outlive this window; the tests declare
    // it first.
    explicit Window(bool isToggle, Recorded &recorded) {
        auto *column = new QVBoxLayout(&window);
        ShortcutButton::Callbacks callbacks;
        callbacks.editing = [&recorded](bool on) { recorded.editing.append(on); };
        callbacks.record = [&recorded](std::optional<KeyChord> chord) {
            recorded.records.append(chord);
            return recorded.answer;
        };
        callbacks.reject = [&recorded] { ++recorded.rejects; };
        button = new ShortcutButton(keys, isToggle, callbacks);
        field = new QLineEdit;
        column->addWidget(button);
        column->addWidget(field);
        window.show();
        window.activateWindow();
    }
    // Sends the event straight to the pill, whatever has the focus, and returns once it is
    // handled, so checks can follow at once. Qt::Key_Control is the same for both Ctrl keys; only
    // scanCode tells the right one apart.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, quint32 scanCode = 0, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, QString(), repeat);
        QApplication::sendEvent(button, &event);
    }
    void release(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, quint32 scanCode = 0) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0, QString());
        QApplication::sendEvent(button, &event);
    }

    // Declared before window so that it is destroyed after the pill, which window owns through its
    // layout.
    FakeKeyCapture keys;
    QWidget window;
    ShortcutButton *button;
    QLineEdit *field;
};

} // namespace

TEST(ShortcutButtonTest, KeysWhileRecordingAreChordsDefaultsOrRejections) {
    struct Case {
        const char *name;
        bool isToggle;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Two levels: an empty outer value means no call, while an outer value holding no chord
        // means a call that asks for the default, as Escape does when isToggle is false.
        std::optional<std::optional<KeyChord>> record; // none: no record call
        int rejects;
        bool stillRecording;
    };
    const KeyChord ctrlShiftD{0x02, KeyChord::kCommand | KeyChord::kShift};
    const KeyChord shiftK{0x28, KeyChord::kShift};
    const KeyChord ctrlTab{VirtualKeys::kTab, KeyChord::kCommand};
    const QList<Case> cases = {
        {"Ctrl+Shift+D", true, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, ctrlShiftD, 0, true},
        // Shift alone goes to the owner, who refuses it with the reason.
        {"Shift+K", true, Qt::Key_K, Qt::ShiftModifier, shiftK, 0, true},
        {"Ctrl+Tab", true, Qt::Key_Tab, Qt::ControlModifier, ctrlTab, 0, true},
        {"K alone", true, Qt::Key_K, {}, std::nullopt, 1, true},
        {"Return alone", false, Qt::Key_Return, {}, std::nullopt, 1, true},
        {"Space alone", false, Qt::Key_Space, {}, std::nullopt, 1, true},
        // Escape ends the fn recorder's recording and asks the Escape recorder for its default.
        {"Escape on the fn row", true, Qt::Key_Escape, {}, std::nullopt, 0, false},
        {"Escape on the Escape row", false, Qt::Key_Escape, {}, std::optional<KeyChord>(), 0, true},
    };
    for (const Case &c : cases) {
        Recorded recorded;
        Window w(c.isToggle, recorded);
        w.button->begin();
        w.press(c.key, c.modifiers);
        SCOPED_TRACE(c.name);
        if (c.record) {
            // An ASSERT, as first() must not be called on an empty list.
            ASSERT_EQ(recorded.records.size(), 1);
            EXPECT_EQ(recorded.records.first(), *c.record);
            // An accepted input ends the recording when its key is released.
            EXPECT_TRUE(w.button->isWaitingForKeyUp());
            w.release(c.key, c.modifiers);
            EXPECT_FALSE(w.button->isRecording());
        } else {
            EXPECT_TRUE(recorded.records.isEmpty());
            EXPECT_EQ(w.button->isRecording(), c.stillRecording);
        }
        EXPECT_EQ(recorded.rejects, c.rejects);
        EXPECT_EQ(recorded.editing.first(), true);
        // One entry, true, while the recording lasts; a second one, false, once it has ended.
        EXPECT_EQ(recorded.editing.size(), w.button->isRecording() ? 1 : 2);
    }
}

TEST(ShortcutButtonTest, ARefusedChordKeepsRecordingAndAutoRepeatGivesOneChord) {
    Recorded recorded;
    recorded.answer = false;
    Window w(true, recorded);
    w.button->begin();
    w.press(Qt::Key_K, Qt::ShiftModifier);
    EXPECT_TRUE(w.button->isRecording());
    EXPECT_EQ(w.button->shownText(), QStringLiteral("Type shortcut…"));
    recorded.answer = true;
    // Drops the refused Shift+K so that the count below covers Ctrl+K alone.
    recorded.records.clear();
    w.press(Qt::Key_K, Qt::ControlModifier);
    // The last argument marks auto-repeat, as for a key held down: three presses before the
    // release must give one record.
    w.press(Qt::Key_K, Qt::ControlModifier, 0, true);
    w.press(Qt::Key_K, Qt::ControlModifier, 0, true);
    EXPECT_EQ(recorded.records.size(), 1);
    w.release(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(w.button->isRecording());
}

TEST(ShortcutButtonTest, ABareRightCtrlTapAsksForTheDefaultOnlyOnTheFnRow) {
    struct Case {
        bool isToggle;
        bool pressKeyBetween;
        int records;
        int rejects;
    };
    // A tap with isToggle gives one record holding no chord; without it the tap is rejected and
    // recording goes on. In the third row K comes before any release of Ctrl, so the record is
    // Ctrl+K.
    for (const Case &c : QList<Case>{{true, false, 1, 0}, {false, false, 0, 1}, {true, true, 1, 0}}) {
        Recorded recorded;
        Window w(c.isToggle, recorded);
        w.button->begin();
        w.press(Qt::Key_Control, {}, kRightCtrl);
        if (c.pressKeyBetween) {
            // Right Ctrl with a key is plain Ctrl: a chord, not a tap.
            w.press(Qt::Key_K, Qt::ControlModifier);
            ASSERT_EQ(recorded.records.size(), 1);
            EXPECT_EQ(recorded.records.first(), (KeyChord{0x28, KeyChord::kCommand}));
            w.release(Qt::Key_K, Qt::ControlModifier);
            continue;
        }
        // The release carries ControlModifier although Ctrl is the key going up, while the press
        // above carried none. The pill must still take the two as one bare tap.
        w.release(Qt::Key_Control, Qt::ControlModifier, kRightCtrl);
        EXPECT_EQ(recorded.records.size(), c.records);
        if (c.records) {
            EXPECT_EQ(recorded.records.first(), std::nullopt);
        }
        EXPECT_EQ(recorded.rejects, c.rejects);
        EXPECT_EQ(w.button->isRecording(), !c.isToggle);
    }
}

TEST(ShortcutButtonTest, TabClicksElsewhereAndFocusLossEndTheRecording) {
    Recorded recorded;
    Window w(true, recorded);
    // Widgets gain and lose the focus only in an active window, and the checks below rest on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));

    // Tab leaves to the next field without recording Tab.
    w.button->setFocus();
    QTest::keyClick(w.button, Qt::Key_Space);
    ASSERT_TRUE(w.button->isRecording());
    QTest::keyClick(w.button, Qt::Key_Tab);
    EXPECT_FALSE(w.button->isRecording());
    EXPECT_TRUE(recorded.records.isEmpty());
    QTRY_VERIFY(w.field->hasFocus());

    // A click on the field ends a recording started by a click.
    QTest::mouseClick(w.button, Qt::LeftButton);
    ASSERT_TRUE(w.button->isRecording());
    QTest::mouseClick(w.field, Qt::LeftButton);
    EXPECT_FALSE(w.button->isRecording());

    // The focus going elsewhere ends it too; the owner hears every end.
    w.button->begin();
    ASSERT_TRUE(w.button->isRecording());
    w.field->setFocus();
    QTRY_VERIFY(!w.button->isRecording());
    // Three recordings, each with one true and one false; a second false for the same end would
    // break the list.
    EXPECT_EQ(recorded.editing, (QList<bool>{true, false, true, false, true, false}));
}
