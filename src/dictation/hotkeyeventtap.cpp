/*
 * Turns raw key events into reports for the context's thread. Each event is handled on the tap's
 * thread under the state mutex, and what it yields goes into the outbox, a queue that keeps the
 * order of reports. A bare fn tap takes two steps: the press starts a secure-input check on the
 * checker thread, and the release queues an entry that leaves once that check has answered. Escape
 * needs no checker, because its events already carry the secure-input state.
 */
#include "dictation/hotkeyeventtap.h"

#include "platform/keychord.h"
#include "platform/secureinput.h"
#include "platform/virtualkeys.h"

#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace velmora {

namespace {
constexpr quint64 kAnyModifier = KeyChord::kShiftFlag | KeyChord::kControlFlag | KeyChord::kOptionFlag |
                                 KeyChord::kCommandFlag | KeyChord::kFunctionFlag;
}

std::unique_ptr<HotkeyEventTap> HotkeyEventTap::create(Kind kind, KeyEventTaps &taps, SecureInput &secureInput,
                                                       QObject *context, std::function<void(Event)> onEvent) {
    auto tap = std::make_unique<HotkeyEventTap>(kind, secureInput, context, std::move(onEvent));
    // The port is given the finished object as its handler, so the state, relay and outbox exist
    // before an event can arrive.
    tap->m_port = taps.create(kind == Kind::Globe ? KeyEventTaps::Kind::Modifiers : KeyEventTaps::Kind::Escape, *tap);
    if (!tap->m_port)
        return nullptr;
    return tap;
}

namespace {
// Posts each report to the relay, which calls onEvent on the context's thread while the context
// lives; a report still queued when the relay goes is dropped with it.
std::function<void(HotkeyEventTap::Event)> poster(QObject *relay, QObject *context,
                                                  std::function<void(HotkeyEventTap::Event)> onEvent) {
    return [relay, guard = QPointer<QObject>(context), onEvent = std::move(onEvent)](HotkeyEventTap::Event event) {
        QMetaObject::invokeMethod(
            relay,
            [guard, onEvent, event] {
                // This runs on the context's own thread, so the context cannot go between the test
                // and the call when it is deleted there.
                if (guard)
                    onEvent(event);
            },
            Qt::QueuedConnection);
    };
}

std::unique_ptr<QObject> relayFor(QObject *context) {
    auto relay = std::make_unique<QObject>();
    // A queued call runs on the thread its receiver lives in, so this move decides where reports
    // arrive.
    relay->moveToThread(context->thread());
    return relay;
}
} // namespace

// The relay has to be made before the outbox, whose post function keeps a plain pointer to it.
// Only the Globe kind starts a checker thread.
HotkeyEventTap::HotkeyEventTap(Kind kind, SecureInput &secureInput, QObject *context,
                               std::function<void(Event)> onEvent)
    : m_kind(kind), m_relay(relayFor(context)),
      m_outbox(secureInput, poster(m_relay.get(), context, std::move(onEvent)), kind == Kind::Globe) {}

HotkeyEventTap::~HotkeyEventTap() {
    // The thread ends here, before the state it reads goes; the checker ends with the outbox.
    m_port.reset();
}

bool HotkeyEventTap::handleKeyTapEvent(const KeyTapEvent &event) {
    if (event.type == KeyTapEvent::Type::DisabledByTimeout || event.type == KeyTapEvent::Type::DisabledByUserInput) {
        {
            std::lock_guard lock(m_mutex);
            // Releases may go unseen while the tap is off, so a held fn key or a swallowed Escape
            // is forgotten rather than carried into later events.
            m_state = {};
        }
        m_outbox.send({Event::Type::Disabled, event.type == KeyTapEvent::Type::DisabledByUserInput});
        return false;
    }
    return m_kind == Kind::Escape ? handleEscape(event) : handleGlobe(event);
}

bool HotkeyEventTap::handleEscape(const KeyTapEvent &event) {
    if (event.type != KeyTapEvent::Type::KeyDown && event.type != KeyTapEvent::Type::KeyUp)
        return false;
    if (event.keyCode != VirtualKeys::kEscape)
        return false;
    if (event.secureInput) {
        // The release passes on to the secure field, but the press it ends is over all the
        // same: a consumption left standing would swallow the next stray Escape silently.
        if (event.type == KeyTapEvent::Type::KeyUp) {
            std::lock_guard lock(m_mutex);
            m_state.consumingEscape = false;
        }
        return false;
    }
    if (event.type == KeyTapEvent::Type::KeyDown && (event.flags & kAnyModifier) == 0) {
        bool report = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_state.consumingEscape) {
                // A second real press without a release seen between is reported again, while
                // autorepeats of a held key are swallowed silently.
                report = !event.autorepeat;
            } else {
                // A repeat with no swallowed press before it belongs to a press the program in
                // front already has, so it passes on.
                if (event.autorepeat)
                    return false;
                m_state.consumingEscape = true;
                report = true;
            }
        }
        if (report)
            m_outbox.send({Event::Type::Cancel});
        return true;
    }
    // What is left is a release, or an Escape press with a modifier. Both are swallowed only while
    // an earlier press is being consumed, and just the release ends that.
    std::lock_guard lock(m_mutex);
    if (!m_state.consumingEscape)
        return false;
    if (event.type == KeyTapEvent::Type::KeyUp)
        m_state.consumingEscape = false;
    return true;
}

bool HotkeyEventTap::handleGlobe(const KeyTapEvent &event) {
    if (event.type != KeyTapEvent::Type::FlagsChanged)
        return false;
    std::optional<quint64> tapped;
    {
        std::lock_guard lock(m_mutex);
        const bool wasDown = m_state.globe.isDown;
        if (m_state.globe.flagsChanged(event.flags, event.keyDowns))
            tapped = m_state.press;
        else if (!wasDown && m_state.globe.isDown && m_state.globe.isBare)
            m_state.press = m_outbox.pressed();
    }
    if (tapped)
        m_outbox.tapped(*tapped);
    // The key keeps whatever else it does.
    return false;
}

HotkeyEventTap::Outbox::Outbox(SecureInput &input, std::function<void(Event)> post, bool checks)
    : m_input(input), m_post(std::move(post)) {
    if (checks)
        m_checker = std::thread([this] { run(); });
}

HotkeyEventTap::Outbox::~Outbox() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that the checker cannot miss it between testing its condition and
        // going to sleep. The join then waits out a check in progress.
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_checker.joinable())
        m_checker.join();
}

quint64 HotkeyEventTap::Outbox::pressed() {
    quint64 press = 0;
    {
        std::lock_guard lock(m_mutex);
        press = ++m_presses;
    }
    m_wake.notify_one();
    return press;
}

void HotkeyEventTap::Outbox::tapped(quint64 press) {
    std::lock_guard lock(m_mutex);
    // The entry goes out at once if the check has answered; otherwise it stays queued until the
    // checker calls flush().
    m_pending.push_back({press, {}});
    flush();
}

void HotkeyEventTap::Outbox::send(Event event) {
    std::lock_guard lock(m_mutex);
    m_pending.push_back({0, event});
    flush();
}

quint64 HotkeyEventTap::Outbox::answered() {
    std::lock_guard lock(m_mutex);
    return m_answered;
}

// With the mutex held: everything whose answer is in, in order.
void HotkeyEventTap::Outbox::flush() {
    // Number 0 always passes, but only from the front of the queue. With press 3 waiting and 2
    // answered, a Disabled report behind it waits too, which keeps the order.
    while (!m_pending.empty() && m_pending.front().press <= m_answered) {
        const Pending &next = m_pending.front();
        m_post(next.press == 0 ? next.event : Event{m_enabled ? Event::Type::Blocked : Event::Type::Toggle});
        m_pending.pop_front();
    }
}

void HotkeyEventTap::Outbox::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_presses > m_answered; });
        if (m_stopping)
            return;
        // Every press counted by now went down before this check begins: one answer covers them.
        const quint64 covers = m_presses;
        // The question may take time, so it is asked unlocked and the tap's thread can go on
        // counting and queueing. If press 2 comes while the check for press 1 runs, 1 is recorded
        // as answered and the wait ends at once for another round.
        lock.unlock();
        const bool enabled = m_input.isEnabled();
        lock.lock();
        m_answered = covers;
        m_enabled = enabled;
        flush();
    }
}

} // namespace velmora
