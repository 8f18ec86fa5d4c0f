// The key logic of the two taps, fed key sequences as the platform's taps hand them over.

#include "dictation/hotkeyeventtap.h"

#include "platform/fakekeyeventtaps.h"
#include "platform/fakesecureinput.h"
#include "platform/keychord.h"
#include "platform/secureinput.h"
#include "platform/virtualkeys.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using Kind = HotkeyEventTap::Kind;
using Event = HotkeyEventTap::Event;
using Type = KeyTapEvent::Type;

namespace {

// Raw flag bits as an event carries them. Ctrl is KeyChord's command flag here.
constexpr quint64 kFn = KeyChord::kFunctionFlag;
constexpr quint64 kShift = KeyChord::kShiftFlag;
constexpr quint64 kCtrl = KeyChord::kCommandFlag;

// One event in, and whether the tap should swallow it.
struct Step {
    KeyTapEvent event;
    bool swallowed = false;
};

// A modifier event carries the whole set held after the change, not the key that changed:
// flags(kFn) is a bare press and flags(0) the release of everything. keyDowns is a running count
// of ordinary key presses, so a count that differs between press and release means a key was typed
// in between. These events must never be swallowed.
Step flags(quint64 held, quint32 keyDowns = 0) {
    KeyTapEvent e;
    e.type = Type::FlagsChanged;
    e.keyCode = VirtualKeys::kFunction;
    e.flags = held;
    e.keyDowns = keyDowns;
    return {e, false};
}

// Here secure input is marked on the event itself. The Globe cases set it on the FakeSecureInput
// instead, through Case::secureInput.
Step escape(Type type, bool swallowed, quint64 held = 0, bool repeat = false, bool secure = false) {
    KeyTapEvent e;
    e.type = type;
    e.keyCode = VirtualKeys::kEscape;
    e.flags = held;
    e.autorepeat = repeat;
    e.secureInput = secure;
    return {e, swallowed};
}
Step escDown(bool swallowed, quint64 held = 0) {
    return escape(Type::KeyDown, swallowed, held);
}
Step escRepeat(bool swallowed) {
    return escape(Type::KeyDown, swallowed, 0, true);
}
Step escUp(bool swallowed) {
    return escape(Type::KeyUp, swallowed);
}

// The two ways a tap is switched off differ in the report's byUser, which the tests compare along
// with the type.
Step disabled(bool byUser) {
    KeyTapEvent e;
    e.type = byUser ? Type::DisabledByUserInput : Type::DisabledByTimeout;
    return {e, false};
}

const Event kToggle{Event::Type::Toggle};
const Event kCancel{Event::Type::Cancel};
const Event kBlocked{Event::Type::Blocked};

// One run of a fresh tap: each step says whether it is swallowed, and reports lists everything the
// tap must report, in order. secureInput holds for the whole run.
struct Case {
    const char *name;
    Kind kind;
    std::vector<Step> steps;
    std::vector<Event> reports;
    bool secureInput = false;
};
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// In "a key typed during the hold" the count goes from 7 at the press to 8 at the release, so the
// tap is not bare. In "two taps toggle twice" the second tap has 3 at both ends and counts,
// although the number rose between the taps.
const Case kCases[] = {
    // The fn key (Right Ctrl): only a bare tap counts, and it never swallows anything.
    {"a bare tap toggles", Kind::Globe, {flags(kFn), flags(0)}, {kToggle}},
    {"two taps toggle twice", Kind::Globe, {flags(kFn), flags(0), flags(kFn, 3), flags(0, 3)}, {kToggle, kToggle}},
    {"a key typed during the hold", Kind::Globe, {flags(kFn, 7), flags(0, 8)}, {}},
    {"fn pressed while Shift is held", Kind::Globe, {flags(kShift), flags(kShift | kFn), flags(kShift), flags(0)}, {}},
    {"Ctrl joins during the hold", Kind::Globe, {flags(kFn), flags(kFn | kCtrl), flags(kFn), flags(0)}, {}},
    {"Shift let go before fn is pressed again",
     Kind::Globe,
     {flags(kShift), flags(0), flags(kFn), flags(0)},
     {kToggle}},
    {"a modifier alone", Kind::Globe, {flags(kCtrl), flags(0)}, {}},
    {"secure input blocks", Kind::Globe, {flags(kFn), flags(0)}, {kBlocked}, true},
    {"a release after a time-out starts from up",
     Kind::Globe,
     {flags(kFn), disabled(false), flags(0), flags(kFn), flags(0)},
     {Event{Event::Type::Disabled, false}, kToggle}},
    {"switched off because of user input", Kind::Globe, {disabled(true)}, {Event{Event::Type::Disabled, true}}},

    // Escape.
    {"Escape cancels and is taken with its release", Kind::Escape, {escDown(true), escUp(true)}, {kCancel}},
    {"a held Escape cancels once",
     Kind::Escape,
     {escDown(true), escRepeat(true), escRepeat(true), escUp(true)},
     {kCancel}},
    {"a fresh press while consuming cancels again",
     Kind::Escape,
     {escDown(true), escDown(true), escUp(true)},
     {kCancel, kCancel}},
    {"a repeat of an Escape held before the tap passes", Kind::Escape, {escRepeat(false), escUp(false)}, {}},
    {"Escape with a modifier passes",
     Kind::Escape,
     {escDown(false, kShift), escUp(false), escDown(false, kFn), escUp(false)},
     {}},
    {"a modifier joining a held Escape is taken with it",
     Kind::Escape,
     {escDown(true), escape(Type::KeyDown, true, kShift, true), escUp(true), escDown(false, kShift)},
     {kCancel}},
    {"secure input lets Escape through untouched",
     Kind::Escape,
     {escape(Type::KeyDown, false, 0, false, true), escape(Type::KeyUp, false, 0, false, true)},
     {}},
    // A release that passes on to a secure field still ends the press it belongs to: the next
    // stray repeat is not swallowed for a press long over.
    {"a release under secure input ends the consumption",
     Kind::Escape,
     {escDown(true), escape(Type::KeyUp, false, 0, false, true), escRepeat(false), escUp(false)},
     {kCancel}},
    {"a time-out ends the consumption",
     Kind::Escape,
     {escDown(true), disabled(false), escUp(false)},
     {kCancel, Event{Event::Type::Disabled, false}}},
    {"other keys pass",
     Kind::Escape,
     {Step{KeyTapEvent{Type::KeyDown, 0x00, 0, false, false, 1}, false},
      Step{KeyTapEvent{Type::KeyUp, 0x00, 0, false, false, 1}, false}},
     {}},
};

class HotkeyEventTapSequence : public ::testing::TestWithParam<Case> {};

TEST_P(HotkeyEventTapSequence, ReportsAndSwallows) {
    const Case &c = GetParam();
    FakeSecureInput secure;
    secure.enabled = c.secureInput;
    QObject context;
    std::vector<Event> reports;
    HotkeyEventTap tap(c.kind, secure, &context, [&](Event e) { reports.push_back(e); });
    for (std::size_t i = 0; i < c.steps.size(); ++i)
        EXPECT_EQ(tap.handleKeyTapEvent(c.steps[i].event), c.steps[i].swallowed) << "step " << i;
    // A tap's report may wait for its secure-input check, which answers on a thread of its own.
    waitUntil([&] { return reports.size() >= c.reports.size(); });
    // The wait above ends as soon as the expected number is reached, at once where none is
    // expected. Delivering what is still posted lets a surplus report show up in the size check.
    QCoreApplication::sendPostedEvents();
    // Stops the test on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(reports.size(), c.reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].type, c.reports[i].type) << "report " << i;
        EXPECT_EQ(reports[i].byUser, c.reports[i].byUser) << "report " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(KeySequences, HotkeyEventTapSequence, ::testing::ValuesIn(kCases), [](const auto &info) {
    // GoogleTest accepts only letters, digits and underscores here, so "a bare tap toggles"
    // becomes a_bare_tap_toggles. Case names must still differ after that.
    std::string name = info.param.name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Whether a bare fn tap is blocked is asked on the tap's own checker thread by a check begun
// when the key went down; the report waits for it only when it has not answered by the release.
class ScriptedSecureInput : public SecureInput {
public:
    bool isEnabled() override {
        std::unique_lock lock(mutex);
        // Read before the gate, so a check answers with the state at its start even if set()
        // changes it while the check is held.
        const bool answer = enabled;
        ++begun;
        changed.notify_all();
        // Waiting gives up the mutex, so the test thread can still call set(), setGate() and
        // waitForBegun() while the check is held here.
        changed.wait(lock, [this] { return !gateClosed; });
        ++checks;
        changed.notify_all();
        return answer;
    }
    void set(bool on) {
        std::lock_guard lock(mutex);
        enabled = on;
    }
    void setGate(bool closed) {
        std::lock_guard lock(mutex);
        gateClosed = closed;
        changed.notify_all();
    }
    // count is the total since construction, not the number of further checks. Gives up with false
    // after ten seconds.
    bool waitForBegun(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return begun >= count; });
    }
    int checkCount() {
        std::lock_guard lock(mutex);
        return checks;
    }

private:
    // Guards every field below, which the checker thread and the test thread share.
    std::mutex mutex;
    std::condition_variable changed;
    bool enabled = false;
    // A closed gate holds the check in progress (after it read the state) until it opens.
    bool gateClosed = false;
    // Goes up when a check starts, checks when it is about to answer. They differ while a check is
    // held at the gate.
    int begun = 0;
    int checks = 0;
};

struct SecureCase {
    const char *name;
    // p/r: the fn key goes down/up bare; s/n: fn goes down with Shift held / both up;
    // +/-: secure input goes on/off; a: the checks of every press so far have answered;
    // b: a check has begun (one per b so far); x/o: checks are held once begun / let go;
    // u: the system disables the tap; d: what was posted arrives, and the count of reports so
    // far is noted.
    std::string script;
    std::vector<Event> reports;
    // The count of reports at each d.
    std::vector<std::size_t> delivered;
    int checks;
};
void PrintTo(const SecureCase &c, std::ostream *os) {
    *os << c.name;
}

const Event kDisabledByUser{Event::Type::Disabled, true};

// In "xpbrprpro" the first press begins a check that stays held, and two more taps arrive
// meanwhile. Once the gate opens, one further check answers for both, so three toggles cost two
// checks. In "xprudo" the tap's check is held at d, so neither its toggle nor the later disabling
// has arrived and the count noted is 0; after o both come, the toggle first.
const SecureCase kSecureCases[] = {
    {"the check begun at the press has answered by the release", "pard", {kToggle}, {1}, 1},
    {"secure input on at the press blocks the tap", "+pard", {kBlocked}, {1}, 1},
    {"each press begins a check of its own", "pard+pard", {kToggle, kBlocked}, {1, 2}, 2},
    {"a release before its check answers waits for it", "xprdo", {kToggle}, {0}, 1},
    {"what follows a waiting tap keeps its place", "xprudo", {kToggle, kDisabledByUser}, {0}, 1},
    {"presses during a check share the next one", "xpbrprpro", {kToggle, kToggle, kToggle}, {}, 2},
    {"a press that is not bare begins no check", "snpar", {kToggle}, {}, 1},
};

class HotkeyEventTapSecureInput : public ::testing::TestWithParam<SecureCase> {};

TEST_P(HotkeyEventTapSecureInput, DecidesEachTapByACheckBegunAtItsPress) {
    const SecureCase &c = GetParam();
    ScriptedSecureInput secure;
    QObject context;
    std::vector<Event> reports;
    std::vector<std::size_t> delivered;
    HotkeyEventTap tap(Kind::Globe, secure, &context, [&](Event e) { reports.push_back(e); });
    quint64 presses = 0;
    int begun = 0;
    for (char step : c.script) {
        switch (step) {
        case 'p':
            tap.handleKeyTapEvent(flags(kFn).event);
            // Step a waits until this many presses are checked. Step s is left out of the count
            // because a press with Shift held begins no check.
            ++presses;
            break;
        case 'r': tap.handleKeyTapEvent(flags(0).event); break;
        case 's': tap.handleKeyTapEvent(flags(kShift | kFn).event); break;
        case 'n': tap.handleKeyTapEvent(flags(0).event); break;
        case '+': secure.set(true); break;
        case '-': secure.set(false); break;
        case 'a': ASSERT_TRUE(waitUntil([&] { return tap.checkedPresses() >= presses; })); break;
        // Makes sure the check is already in progress, so the presses that follow in the script
        // fall during it and not before it.
        case 'b': ASSERT_TRUE(secure.waitForBegun(++begun)); break;
        case 'x': secure.setGate(true); break;
        case 'o': secure.setGate(false); break;
        case 'u': tap.handleKeyTapEvent(disabled(true).event); break;
        // Delivers only what is posted by now, without waiting, so a report still held back by its
        // check is missing from the count.
        case 'd':
            QCoreApplication::sendPostedEvents();
            delivered.push_back(reports.size());
            break;
        default: FAIL() << "unknown step " << step;
        }
    }
    // A held check keeps its report back, so the gate is open from here on whatever the script did
    // with it.
    secure.setGate(false);
    ASSERT_TRUE(waitUntil([&] { return reports.size() >= c.reports.size(); }));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(reports.size(), c.reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].type, c.reports[i].type) << "report " << i;
        EXPECT_EQ(reports[i].byUser, c.reports[i].byUser) << "report " << i;
    }
    // Empty for a script without a d, such as "snpar".
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(secure.checkCount(), c.checks);
}

INSTANTIATE_TEST_SUITE_P(Taps, HotkeyEventTapSecureInput, ::testing::ValuesIn(kSecureCases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(HotkeyEventTap, ReportsFromTheTapThreadArriveOnTheMainThreadInOrder) {
    FakeSecureInput secure;
    QObject context;
    std::vector<Event> reports;
    bool allOnMain = true;
    HotkeyEventTap tap(Kind::Escape, secure, &context, [&](Event e) {
        // Once false it stays false, so a single report on another thread fails the test.
        allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        reports.push_back(e);
    });
    std::thread tapThread([&] {
        for (int i = 0; i < 50; ++i) {
            tap.handleKeyTapEvent(escDown(true).event);
            tap.handleKeyTapEvent(escUp(true).event);
        }
        tap.handleKeyTapEvent(disabled(true).event);
    });
    tapThread.join();
    // The 50 presses give one cancel each, the releases give nothing and the disabling adds one:
    // 51. They arrive here, as this thread runs its event loop only after the join.
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 51; }));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(reports.back().type, Event::Type::Disabled);
}

TEST(HotkeyEventTap, ReportsForAContextThatIsGoneAreDropped) {
    FakeSecureInput secure;
    auto context = std::make_unique<QObject>();
    int reports = 0;
    HotkeyEventTap tap(Kind::Globe, secure, context.get(), [&](Event) { ++reports; });
    tap.handleKeyTapEvent(flags(kFn).event);
    tap.handleKeyTapEvent(flags(0).event);
    // Destroyed after the tap is complete but before the event loop has run, so the report has no
    // receiver left.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
}

TEST(HotkeyEventTap, ATapTheSystemRefusesIsNone) {
    FakeKeyEventTaps taps;
    // Refuses only the kind of platform tap that Globe is built on. Escape uses another, so it
    // must still be created.
    taps.refused = {KeyEventTaps::Kind::Modifiers};
    FakeSecureInput secure;
    QObject context;
    EXPECT_FALSE(HotkeyEventTap::create(Kind::Globe, taps, secure, &context, [](Event) {}));
    auto escapeTap = HotkeyEventTap::create(Kind::Escape, taps, secure, &context, [](Event) {});
    ASSERT_TRUE(escapeTap);
    EXPECT_TRUE(taps.isRunning(KeyEventTaps::Kind::Escape));
    // Destroying the object is what stops the platform tap.
    escapeTap.reset();
    EXPECT_FALSE(taps.isRunning(KeyEventTaps::Kind::Escape));
}

} // namespace
