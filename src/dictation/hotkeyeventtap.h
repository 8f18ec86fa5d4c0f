#pragma once

// One key tap of dictation: the fn/Globe tap turns a bare tap of the key (Right Ctrl on a PC
// keyboard) into "toggle", or "blocked" while secure keyboard entry is on; the Escape tap turns
// an Escape press without modifiers into "cancel" and keeps that press and its release from the
// program in front. The tap works on a thread of its own and reports on its context's thread,
// in order, never waiting for it. Its owner (the dictation hotkeys) decides when a tap exists
// and what a report means.

#include "dictation/globetapstate.h"
#include "platform/keyeventtap.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora {

class SecureInput;

class HotkeyEventTap : public KeyTapHandler {
public:
    enum class Kind { Globe, Escape };

    struct Event {
        enum class Type { Disabled, Toggle, Cancel, Blocked };
        Type type = Type::Toggle;
        // For Disabled: switched off because of user input, not for a time-out.
        bool byUser = false;
        bool operator==(const Event &) const = default;
    };

    // Starts a tap of the kind; none when the system refuses one. onEvent runs on context's
    // thread while context lives; secureInput is asked on a thread of the tap's own and outlives
    // the tap.
    static std::unique_ptr<HotkeyEventTap> create(Kind kind, KeyEventTaps &taps, SecureInput &secureInput,
                                                  QObject *context, std::function<void(Event)> onEvent);

    // A tap's logic without a running tap (create() starts one). Whether a bare fn tap is
    // "blocked" is asked on a thread of its own by a check begun when the key went down, so that
    // neither the tap's thread nor the report waits on the display: the answer is in before a
    // tap of a finger ends. Escape events carry what their tap knew of it.
    HotkeyEventTap(Kind kind, SecureInput &secureInput, QObject *context, std::function<void(Event)> onEvent);
    // Stops the tap; nothing is reported afterwards.
    ~HotkeyEventTap() override;
    HotkeyEventTap(const HotkeyEventTap &) = delete;
    HotkeyEventTap &operator=(const HotkeyEventTap &) = delete;

    Kind kind() const { return m_kind; }
    // How many presses of the fn key the secure-input checks have answered for so far (tests).
    quint64 checkedPresses() { return m_outbox.answered(); }
    // On the tap's thread, for every event; true swallows it.
    bool handleKeyTapEvent(const KeyTapEvent &event) override;

private:
    struct TapState {
        GlobeTapState globe;
        // The number of the fn key's press being held.
        quint64 press = 0;
        // An Escape press was reported and swallowed and its release has not come yet.
        bool consumingEscape = false;
    };

    // Every report leaves through here, in the order the tap's thread made it. A bare fn tap's
    // report waits, off the tap's thread, only when the check begun at its press has not
    // answered by its release.
    class Outbox {
    public:
        Outbox(SecureInput &input, std::function<void(Event)> post, bool checks);
        ~Outbox();
        // Tap's thread: the fn key went down; a check begins. Returns the press's number.
        quint64 pressed();
        // Tap's thread: the bare tap whose press had the number ended.
        void tapped(quint64 press);
        // Tap's thread: a report that needs no check.
        void send(Event event);
        quint64 answered();

    private:
        struct Pending {
            quint64 press = 0; // none: needs no check
            Event event;
        };
        void run();
        void flush();

        SecureInput &m_input;
        const std::function<void(Event)> m_post;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        quint64 m_presses = 0;
        // The press number the last answered check began after, and its answer.
        quint64 m_answered = 0;
        bool m_enabled = false;
        bool m_stopping = false;
        std::deque<Pending> m_pending;
        std::thread m_checker;
    };

    bool handleEscape(const KeyTapEvent &event);
    bool handleGlobe(const KeyTapEvent &event);

    const Kind m_kind;
    // Lives on the context's thread and hands reports on while the context lives.
    const std::unique_ptr<QObject> m_relay;
    std::mutex m_mutex;
    TapState m_state;
    // Declared after what its reports reach, so it ends before them.
    Outbox m_outbox;
    std::unique_ptr<KeyEventTap> m_port;
};

} // namespace velmora
