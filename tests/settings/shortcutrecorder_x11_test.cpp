// The dictation key rows recording on a real X server: keys typed through XTest by another
// client reach Velmora's window, are read by their X11 key codes and judged by the rows, and a
// chord another client holds is refused by the real registry's probe.

#include "dictation/dictationsettings.h"
#include "settings/dictationshortcutrows.h"
#include "settings/settingsrow.h"
#include "settings/shortcutrecorder.h"
#include "settings/shortcutsettings.h"
#include "settingsfixture.h"
#include "ui/button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "x11testclient.h"

using namespace velmora;
using namespace velmora::test;

namespace velmora::test {
extern QString x11TestDisplay;
}

namespace {

using Row = DictationShortcutRows::Row;

constexpr int kD = 0x02;
const QByteArray kCtrlShiftDStored = R"({"carbonKeyCode":2,"carbonModifiers":768})";

// Counts the key presses (of one key, or of any), auto-repeated ones included, that reach a
// widget.
class PressCounter : public QObject {
public:
    explicit PressCounter(std::optional<int> key = std::nullopt) : m_key(key) {}
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress && (!m_key || static_cast<QKeyEvent *>(event)->key() == *m_key))
            ++presses;
        return false;
    }

private:
    std::optional<int> m_key;
};

class ShortcutRecorderX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (x11TestDisplay.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        client = std::make_unique<X11TestClient>(x11TestDisplay);
        ASSERT_TRUE(*client);
        registry = std::make_unique<X11GlobalShortcutRegistry>(x11TestDisplay);
        ASSERT_TRUE(registry->isConnected());
        SettingsServices services = f.services();
        services.registry = registry.get();
        services.keyCapture = &keys;
        auto *column = new QVBoxLayout(&window);
        pane = new ShortcutSettings(services);
        column->addWidget(pane);
        // Where Tab goes from the cancel row.
        column->addWidget(new QLineEdit);
        window.resize(560, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
        ctrl = client->keyCode(XK_Control_L);
        rightCtrl = client->keyCode(XK_Control_R);
        shift = client->keyCode(XK_Shift_L);
    }
    void TearDown() override {
        // Keys left down would reach the next test.
        if (client && *client)
            for (unsigned code : {ctrl, rightCtrl, shift})
                if (code)
                    client->release(code);
    }

    unsigned code(KeySym symbol) const { return client->keyCode(symbol); }
    ShortcutButton *pill(Row row) const { return pane->rows()->recorder(row)->button(); }
    void record(Row row) {
        pill(row)->click();
        ASSERT_TRUE(pill(row)->isRecording());
        ASSERT_TRUE(f.shortcuts->isEditing());
    }
    // Every key typed before has been handled once the window has seen this one.
    void settle() {
        PressCounter counter;
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        target->installEventFilter(&counter);
        // Left Shift alone: a modifier every recorder and field ignores.
        client->tap(shift);
        EXPECT_TRUE(waitUntil([&] { return counter.presses > 0; }));
        target->removeEventFilter(&counter);
    }

    SettingsFixture f;
    X11KeyCapture keys;
    std::unique_ptr<X11TestClient> client;
    std::unique_ptr<X11GlobalShortcutRegistry> registry;
    QWidget window;
    ShortcutSettings *pane = nullptr;
    unsigned ctrl = 0, rightCtrl = 0, shift = 0;
};

TEST_F(ShortcutRecorderX11, CtrlShiftDIsStoredInTheSavedFormAndShownWithTheRegistrysText) {
    record(Row::Toggle);
    client->chord({ctrl, shift}, code(XK_d));
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    EXPECT_EQ(f.defaults.get(kToggleChord), kCtrlShiftDStored);
    EXPECT_FALSE(f.shortcuts->toggleUsesGlobe());
    EXPECT_FALSE(f.shortcuts->isEditing());
    const KeyChord chord{kD, KeyChord::kCommand | KeyChord::kShift};
    EXPECT_EQ(pill(Row::Toggle)->shownText(), registry->displayText(chord));
    EXPECT_EQ(pane->rows()->row(Row::Toggle)->detail(), std::nullopt);
}

TEST_F(ShortcutRecorderX11, ChordsThatCannotWorkAreRefusedAndNothingIsStored) {
    // The partner's chord: Ctrl+Alt+P on the cancel row.
    const KeyChord partner{0x23, KeyChord::kCommand | KeyChord::kOption};
    ASSERT_TRUE(pane->rows()->commit(Row::Cancel, partner));
    // Another client holds Ctrl+Alt+K while Caps Lock is on: typed without it the chord still
    // reaches the window, but Velmora could not have it with Caps Lock on.
    X11TestClient other(x11TestDisplay);
    ASSERT_TRUE(other.grabKey(code(XK_k), ControlMask | Mod1Mask | LockMask));
    const unsigned alt = code(XK_Alt_L);
    struct Case {
        const char *name;
        std::vector<unsigned> modifiers;
        KeySym key;
    };
    const std::vector<Case> cases = {
        {"Shift+K", {shift}, XK_k},    {"the partner's chord", {ctrl, alt}, XK_p},
        {"Ctrl+V", {ctrl}, XK_v},      {"held by another client", {ctrl, alt}, XK_k},
        {"K alone", {}, XK_k},         {"Return alone", {}, XK_Return},
        {"Space alone", {}, XK_space},
    };
    const QByteArray before = f.defaults.get(kToggleChord);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        record(Row::Toggle);
        for (unsigned m : c.modifiers)
            client->press(m);
        client->tap(code(c.key));
        for (auto it = c.modifiers.rbegin(); it != c.modifiers.rend(); ++it)
            client->release(*it);
        EXPECT_TRUE(waitUntil([&] { return pane->rows()->rejected() == Row::Toggle; }));
        // Recording goes on, and the key never reaches the window's own handling.
        settle();
        EXPECT_TRUE(pill(Row::Toggle)->isRecording());
        EXPECT_EQ(pane->rows()->row(Row::Toggle)->detail(), DictationShortcutRows::refusalMessage());
        EXPECT_EQ(f.defaults.get(kToggleChord), before);
        EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
        // Escape ends the start row's recording without a change.
        client->tap(code(XK_Escape));
        ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
        EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
    }
    other.ungrabKey(code(XK_k), ControlMask | Mod1Mask | LockMask);
}

TEST_F(ShortcutRecorderX11, AHeldChordRecordsOnceWhateverTheRepeats) {
    // The held key repeats only once the chord is recorded: recording probes it with a moment's
    // grab on the root window, and a repeat meeting that grab would take the keyboard to it
    // until the key is released.
    Display *display = client->display();
    XAutoRepeatOff(display);
    XSync(display, False);
    int stores = 0;
    QObject::connect(&f.defaults, &Defaults::changed, &window, [&](const QString &key) {
        if (key == kToggleChord.name)
            ++stores;
    });
    PressCounter counter;
    pill(Row::Toggle)->installEventFilter(&counter);
    record(Row::Toggle);
    const unsigned d = code(XK_d);
    client->press(ctrl);
    client->press(shift);
    client->press(d);
    ASSERT_TRUE(waitUntil([&] { return stores == 1; }));
    // The probe's grab is gone once another client can grab the chord.
    ASSERT_TRUE(waitUntil([&] {
        if (!client->grabKey(d, ControlMask | ShiftMask))
            return false;
        client->ungrabKey(d, ControlMask | ShiftMask);
        return true;
    }));
    // A fast repeat; pressing the held key again starts it.
    XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 100, 20);
    XAutoRepeatOn(display);
    client->press(d);
    // Ctrl, Shift and D, then D again and again.
    ASSERT_TRUE(waitUntil([&] { return counter.presses >= 6; }));
    client->release(d);
    client->release(shift);
    client->release(ctrl);
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(f.defaults.get(kToggleChord), kCtrlShiftDStored);
    pill(Row::Toggle)->removeEventFilter(&counter);
}

TEST_F(ShortcutRecorderX11, TabLeavesTheRecorderAndCtrlTabIsRecorded) {
    record(Row::Toggle);
    client->tap(code(XK_Tab));
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    EXPECT_FALSE(pill(Row::Toggle)->hasFocus());
    EXPECT_FALSE(f.shortcuts->isEditing());
    EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
    EXPECT_FALSE(f.defaults.isStored(kToggleChord));

    record(Row::Toggle);
    client->chord({ctrl}, code(XK_Tab));
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    EXPECT_EQ(f.shortcuts->toggleChord(), (KeyChord{0x30, KeyChord::kCommand}));
    EXPECT_EQ(f.defaults.get(kToggleChord), QByteArray(R"({"carbonKeyCode":48,"carbonModifiers":256})"));
}

TEST_F(ShortcutRecorderX11, ABareRightCtrlTapAsksForTheDefaultAndWithAKeyIsPlainCtrl) {
    record(Row::Toggle);
    client->chord({ctrl, shift}, code(XK_d));
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    ASSERT_FALSE(f.shortcuts->toggleUsesGlobe());

    // Right Ctrl with a key is Ctrl: the chord is recorded, not the tap.
    record(Row::Toggle);
    client->chord({rightCtrl, shift}, code(XK_e));
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    EXPECT_EQ(f.shortcuts->toggleChord(), (KeyChord{0x0E, KeyChord::kCommand | KeyChord::kShift}));
    EXPECT_FALSE(f.shortcuts->toggleUsesGlobe());

    record(Row::Toggle);
    client->tap(rightCtrl);
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
    EXPECT_FALSE(f.defaults.isStored(kToggleChord));
    EXPECT_EQ(pill(Row::Toggle)->shownText(), QStringLiteral("Right Ctrl"));
}

TEST_F(ShortcutRecorderX11, WhileRecordingVelmorasOwnGrabStepsAsideSoItsChordReachesThePill) {
    DictationHotkeys::Dependencies keys;
    keys.shortcuts = f.shortcuts.get();
    keys.registry = registry.get();
    keys.taps = &f.taps;
    keys.secureInput = &f.secureInput;
    keys.trust = &f.trust;
    DictationHotkeys hotkeys(keys);
    hotkeys.setAccessibilityGranted(true);
    ASSERT_TRUE(pane->rows()->commit(Row::Toggle, KeyChord{kD, KeyChord::kCommand | KeyChord::kShift}));
    ASSERT_TRUE(waitUntil([&] {
        return registry->status(QStringLiteral("dictation.toggle")) == GlobalShortcutRegistry::Status::Active;
    }));
    record(Row::Toggle);
    ASSERT_TRUE(waitUntil([&] {
        return registry->status(QStringLiteral("dictation.toggle")) != GlobalShortcutRegistry::Status::Active;
    }));
    PressCounter counter(Qt::Key_D);
    pill(Row::Toggle)->installEventFilter(&counter);
    client->chord({ctrl, shift}, code(XK_d));
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(pane->rows()->rejected(), std::nullopt);
    EXPECT_EQ(f.defaults.get(kToggleChord), kCtrlShiftDStored);
    pill(Row::Toggle)->removeEventFilter(&counter);
    EXPECT_TRUE(waitUntil([&] {
        return registry->status(QStringLiteral("dictation.toggle")) == GlobalShortcutRegistry::Status::Active;
    }));
}

} // namespace

namespace {

TEST_F(ShortcutRecorderX11, ARecordedChordStartsDictationFromAnotherClientUntilResetToDefaults) {
    DictationHotkeys::Dependencies keys;
    keys.shortcuts = f.shortcuts.get();
    keys.registry = registry.get();
    keys.taps = &f.taps;
    keys.secureInput = &f.secureInput;
    keys.trust = &f.trust;
    DictationHotkeys hotkeys(keys);
    hotkeys.setAccessibilityGranted(true);
    QSignalSpy toggles(&hotkeys, &DictationHotkeys::toggleRequested);
    const auto grabbed = [&] {
        return registry->status(QStringLiteral("dictation.toggle")) == GlobalShortcutRegistry::Status::Active;
    };

    record(Row::Toggle);
    client->chord({ctrl, shift}, code(XK_d));
    ASSERT_TRUE(waitUntil([&] { return !pill(Row::Toggle)->isRecording(); }));
    ASSERT_TRUE(waitUntil(grabbed));
    EXPECT_EQ(toggles.count(), 0);
    // Typed by a client of its own, as from any other program: the grab takes it, not the window.
    X11TestClient other(x11TestDisplay);
    ASSERT_TRUE(other);
    PressCounter window(Qt::Key_D);
    QApplication::instance()->installEventFilter(&window);
    other.chord({other.keyCode(XK_Control_L), other.keyCode(XK_Shift_L)}, other.keyCode(XK_d));
    EXPECT_TRUE(waitUntil([&] { return toggles.count() == 1; }));

    QTest::mouseClick(pane->resetButton(), Qt::LeftButton);
    EXPECT_TRUE(f.shortcuts->toggleUsesGlobe());
    EXPECT_TRUE(f.shortcuts->cancelUsesEscape());
    EXPECT_EQ(pill(Row::Toggle)->shownText(), QStringLiteral("Right Ctrl"));
    EXPECT_FALSE(f.defaults.isStored(kToggleChord));
    ASSERT_TRUE(waitUntil([&] { return !grabbed(); }));
    // Released, the chord is only a key press in the focused window again.
    EXPECT_EQ(window.presses, 0);
    other.chord({other.keyCode(XK_Control_L), other.keyCode(XK_Shift_L)}, other.keyCode(XK_d));
    EXPECT_TRUE(waitUntil([&] { return window.presses > 0; }));
    EXPECT_EQ(toggles.count(), 1);
    QApplication::instance()->removeEventFilter(&window);
}

} // namespace
