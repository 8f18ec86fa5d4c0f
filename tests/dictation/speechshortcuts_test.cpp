// The stored dictation keys: what a launch reads from whatever the defaults hold, and what each
// change writes.

#include "dictation/speechshortcuts.h"

#include "core/defaults.h"
#include "dictation/dictationsettings.h"
#include "platform/keychord.h"
#include "platform/virtualkeys.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// The first two chords carry kCommand and are accepted on load; the last two hold just Shift or fn
// and are refused. Three of them share key code 0x02, so the modifiers alone decide between them.
const KeyChord kCtrlAltD{0x02, KeyChord::kCommand | KeyChord::kOption};
const KeyChord kCtrlShiftK{0x28, KeyChord::kCommand | KeyChord::kShift};
const KeyChord kShiftD{0x02, KeyChord::kShift};
const KeyChord kFnD{0x02, KeyChord::kFunction};

// One row of the loading table: store fills the defaults before SpeechShortcuts is built, and the
// other members are what it must then report. Their initial values match the result of storing
// nothing, so a row that gives just a name and a function expects its stored values to be passed
// over. Rows are filled by position, so a new member belongs at the end.
struct Stored {
    const char *name;
    std::function<void(Defaults &)> store;
    bool toggleUsesGlobe = true;
    bool cancelUsesEscape = true;
    std::optional<KeyChord> toggleChord = std::nullopt;
    std::optional<KeyChord> cancelChord = std::nullopt;
    bool toggleKeyLost = false;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Stored; without it a failing row would print as raw bytes.
void PrintTo(const Stored &c, std::ostream *os) {
    *os << c.name;
}

const Stored kStored[] = {
    {"nothing", [](Defaults &) {}},
    {"flags off and two chords",
     [](Defaults &d) {
         d.setBool(QStringLiteral("speech.toggleUsesGlobe"), false);
         d.setBool(QStringLiteral("speech.cancelUsesEscape"), false);
         d.setData(QStringLiteral("speech.toggleChord"), kCtrlAltD.toJson());
         d.setData(QStringLiteral("speech.cancelChord"), kCtrlShiftK.toJson());
     },
     false, false, kCtrlAltD, kCtrlShiftK},
    {"flags of another type",
     [](Defaults &d) {
         // Both values would convert to false, yet the row expects true twice: a flag counts when
         // it was stored as a Bool, and otherwise its default holds.
         d.setString(QStringLiteral("speech.toggleUsesGlobe"), QStringLiteral("false"));
         d.setInteger(QStringLiteral("speech.cancelUsesEscape"), 0);
     }},
    {"chords with Shift or fn alone",
     [](Defaults &d) {
         // Dropping this start chord does not count as a lost key, because the toggle flag is
         // still on and the chord was not in use.
         d.setData(QStringLiteral("speech.toggleChord"), kShiftD.toJson());
         d.setData(QStringLiteral("speech.cancelChord"), kFnD.toJson());
     }},
    {"the paste chord",
     [](Defaults &d) {
         // Having kCommand is not enough: this chord passes the modifier rule and is still
         // refused.
         d.setData(QStringLiteral("speech.toggleChord"), KeyChord{VirtualKeys::kV, KeyChord::kCommand}.toJson());
     }},
    {"chords that are not data or not a chord",
     [](Defaults &d) {
         // The bytes are a valid chord, but stored as a string instead of data; the next entry is
         // data and JSON, but has a key code and no modifiers.
         d.setString(QStringLiteral("speech.toggleChord"), QString::fromUtf8(kCtrlAltD.toJson()));
         d.setData(QStringLiteral("speech.cancelChord"), QByteArrayLiteral("{\"carbonKeyCode\":2}"));
     }},
    {"two equal chords",
     [](Defaults &d) {
         // The start chord wins a tie: it stays kCtrlAltD, the cancel chord reads as none, and
         // Escape remains the cancel key.
         d.setData(QStringLiteral("speech.toggleChord"), kCtrlAltD.toJson());
         d.setData(QStringLiteral("speech.cancelChord"), kCtrlAltD.toJson());
     },
     true, true, kCtrlAltD, std::nullopt},
    {"the start key on a chord that does not read",
     [](Defaults &d) {
         // With the flag off, dictation would be left without a start key, so the flag reads as
         // true again and toggleKeyLost reports the fallback.
         d.setBool(QStringLiteral("speech.toggleUsesGlobe"), false);
         d.setData(QStringLiteral("speech.toggleChord"), QByteArrayLiteral("not json"));
     },
     true, true, std::nullopt, std::nullopt, true},
    {"the start key on a chord without Ctrl, Alt or Meta",
     [](Defaults &d) {
         d.setBool(QStringLiteral("speech.toggleUsesGlobe"), false);
         d.setData(QStringLiteral("speech.toggleChord"), kShiftD.toJson());
     },
     true, true, std::nullopt, std::nullopt, true},
    {"the start key on a chord never stored",
     [](Defaults &d) { d.setBool(QStringLiteral("speech.toggleUsesGlobe"), false); }, true, true, std::nullopt,
     std::nullopt, true},
};

class SpeechShortcutsLoading : public ::testing::TestWithParam<Stored> {};

TEST_P(SpeechShortcutsLoading, ReadsOnlyWhatIsUsable) {
    const Stored &c = GetParam();
    Defaults defaults{QString()};
    c.store(defaults);
    // Taken before construction, since loading itself must not write. An absent key gives an
    // invalid QVariant, so the comparison also catches a value being added.
    const QVariant cancelBefore = defaults.value(QStringLiteral("speech.cancelChord"));
    const QVariant toggleFlagBefore = defaults.value(QStringLiteral("speech.toggleUsesGlobe"));
    SpeechShortcuts shortcuts(defaults);
    EXPECT_EQ(shortcuts.toggleUsesGlobe(), c.toggleUsesGlobe);
    EXPECT_EQ(shortcuts.cancelUsesEscape(), c.cancelUsesEscape);
    EXPECT_EQ(shortcuts.toggleChord(), c.toggleChord);
    EXPECT_EQ(shortcuts.cancelChord(), c.cancelChord);
    EXPECT_FALSE(shortcuts.isEditing());
    EXPECT_EQ(shortcuts.toggleKeyLost(), c.toggleKeyLost);
    // What could not be used stays stored as it was.
    EXPECT_EQ(defaults.value(QStringLiteral("speech.cancelChord")), cancelBefore);
    EXPECT_EQ(defaults.value(QStringLiteral("speech.toggleUsesGlobe")), toggleFlagBefore);
}

// Test names may hold just letters, digits and underscores, so "two equal chords" becomes
// "two_equal_chords". Row names that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Stored, SpeechShortcutsLoading, ::testing::ValuesIn(kStored), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(SpeechShortcuts, EveryChangeIsStoredAtOnceAndAnnounced) {
    Defaults defaults{QString()};
    SpeechShortcuts shortcuts(defaults);
    QSignalSpy changed(&shortcuts, &SpeechShortcuts::changed);

    // As the Settings row records a chord: shown, stored, then the flag.
    shortcuts.setToggleChord(kCtrlAltD);
    // The chord goes into the defaults before the flag is turned off. In the other order, a launch
    // in between would find the flag off with no chord and report a lost key.
    shortcuts.storeChord(kCtrlAltD, kToggleChord);
    shortcuts.setToggleUsesGlobe(false);
    // Three calls, two signals: one of the steps is silent.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(defaults.data(QStringLiteral("speech.toggleChord")), kCtrlAltD.toJson());
    EXPECT_EQ(defaults.storedType(QStringLiteral("speech.toggleUsesGlobe")), Defaults::Type::Bool);
    // The fallback is the opposite of the expected value, so an absent entry fails here instead of
    // passing by accident.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("speech.toggleUsesGlobe"), true));
    EXPECT_EQ(SpeechShortcuts(defaults).toggleChord(), kCtrlAltD);

    // Every assignment of the editing flag announces, changed or not.
    shortcuts.setEditing(true);
    shortcuts.setEditing(true);
    EXPECT_EQ(changed.count(), 4);
    shortcuts.setEditing(false);

    shortcuts.setCancelUsesEscape(false);
    shortcuts.storeChord(kCtrlShiftK, kCancelChord);
    // Clearing the spy makes the next count cover the reset alone, which announces four times, so
    // listeners run repeatedly for one reset.
    changed.clear();
    shortcuts.resetToDefaults();
    EXPECT_EQ(changed.count(), 4);
    // A reset removes the chords but writes the flags out as true; the false fallbacks below would
    // expose a flag that was merely removed.
    EXPECT_FALSE(defaults.contains(QStringLiteral("speech.toggleChord")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("speech.cancelChord")));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("speech.toggleUsesGlobe"), false));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("speech.cancelUsesEscape"), false));
    EXPECT_EQ(defaults.storedType(QStringLiteral("speech.cancelUsesEscape")), Defaults::Type::Bool);
    EXPECT_TRUE(shortcuts.toggleUsesGlobe());
    EXPECT_FALSE(shortcuts.toggleChord());
}

TEST(SpeechShortcuts, ALostStartKeyIsNoticedUntilTheUserPicksOne) {
    // Either choice must end the notice: going back to the default key, or recording a new chord
    // and then turning the flag off.
    for (const bool pickDefault : {true, false}) {
        SCOPED_TRACE(pickDefault);
        Defaults defaults{QString()};
        defaults.setBool(QStringLiteral("speech.toggleUsesGlobe"), false);
        defaults.setData(QStringLiteral("speech.toggleChord"), QByteArrayLiteral("{}"));
        SpeechShortcuts shortcuts(defaults);
        ASSERT_TRUE(shortcuts.toggleKeyLost());
        QSignalSpy lost(&shortcuts, &SpeechShortcuts::toggleKeyLostChanged);
        // Editing does not count as a choice.
        shortcuts.setEditing(true);
        shortcuts.setEditing(false);
        EXPECT_TRUE(shortcuts.toggleKeyLost());
        if (!pickDefault) {
            shortcuts.setToggleChord(kCtrlAltD);
            shortcuts.storeChord(kCtrlAltD, kToggleChord);
        }
        shortcuts.setToggleUsesGlobe(pickDefault);
        EXPECT_FALSE(shortcuts.toggleKeyLost());
        // One signal for the whole sequence, so neither the editing calls nor a repeated
        // assignment announces the loss again.
        EXPECT_EQ(lost.count(), 1);
        EXPECT_EQ(defaults.boolValue(QStringLiteral("speech.toggleUsesGlobe"), !pickDefault), pickDefault);
        // A fresh load agrees: with the default picked the flag is on, and otherwise the flag is
        // off but a usable chord is stored.
        EXPECT_FALSE(SpeechShortcuts(defaults).toggleKeyLost());
    }
}

} // namespace
