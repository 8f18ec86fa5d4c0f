/*
 * Watches an X11 display from a thread of its own and reports keys to a handler. create() has
 * start() connect, read the keymap and either select raw key events or grab Escape, all before the
 * thread exists. run() then waits on the X socket and on an eventfd that the destructor writes to
 * end it. dispatch() sends raw events to rawKey(), which derives the modifiers from the tap's own
 * set of held keys, and grabbed ones to grabbedKey(), which takes them from the event.
 */
#include "platform/keyeventtap.h"

#include "platform/keychord.h"
#include "platform/virtualkeys.h"
#include "platform/xcbconnection.h"
#include "platform/xcbkeymap.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
// The XKB header names a member "explicit", which C++ reserves.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <X11/keysym.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

namespace {

// What a key does for the taps.
enum class Role { Other, Modifier, Lock };

// The flag is one of KeyChord's flag bits for a modifier and 0 for the other roles.
struct KeyRole {
    Role role = Role::Other;
    quint64 flag = 0;
};

// Sorts a key by the symbol it produces. AltGr usually sends ISO_Level3_Shift and so counts as
// option, like Alt.
KeyRole roleOf(std::uint32_t symbol) {
    switch (symbol) {
    case XK_Shift_L:
    case XK_Shift_R: return {Role::Modifier, KeyChord::kShiftFlag};
    case XK_Control_L:
    case XK_Control_R: return {Role::Modifier, KeyChord::kCommandFlag};
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
    case XK_ISO_Level5_Shift:
    case XK_Mode_switch: return {Role::Modifier, KeyChord::kOptionFlag};
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R: return {Role::Modifier, KeyChord::kControlFlag};
    case XK_Caps_Lock:
    case XK_Shift_Lock:
    case XK_Num_Lock:
    case XK_Scroll_Lock: return {Role::Lock, 0};
    default: return {};
    }
}

class X11KeyEventTap : public KeyEventTap {
public:
    X11KeyEventTap(KeyEventTaps::Kind kind, KeyTapHandler &handler) : m_kind(kind), m_handler(handler) {}

    // Joins the thread before anything is released, so no handler call or event read can overlap
    // with the cleanup. It must not run on the tap's own thread, which cannot join itself. Each
    // step tests for its own resource, because a tap whose start() failed halfway is destroyed
    // here too.
    ~X11KeyEventTap() override {
        if (m_thread.joinable()) {
            // An eventfd takes an eight-byte count; adding 1 makes it readable and wakes poll().
            const quint64 one = 1;
            [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        if (m_wake >= 0)
            ::close(m_wake);
        if (m_connection && !m_connection->hasError() && m_escapeGrabNumLock) {
            m_connection->ungrabKey(xcb_keycode_t(m_escapeKey), 0, *m_escapeGrabNumLock);
            // A round trip, so the server has let Escape go before this returns: a key pressed
            // next, through any other client, must reach the focused program.
            xcb_connection_t *c = m_connection->get();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
    }

    // Everything that can fail happens here, on the caller's thread; the thread only reads.
    bool start(const QString &displayName) {
        m_connection = std::make_unique<XcbConnection>(displayName);
        if (!*m_connection)
            return false;
        xcb_connection_t *c = m_connection->get();
        std::optional<XcbKeymap> keymap = XcbKeymap::fetch(c);
        if (!keymap)
            return false;
        readRoles(*keymap);
        m_masks = keymap->modifierMasks(c);
        // Events are requested before the held keys are read below. A key that goes down after
        // that reading is then sure to arrive as an event; the reverse order could miss it.
        if (!(m_kind == KeyEventTaps::Kind::Modifiers ? watchRawKeys() : grabEscape()))
            return false;

        // Keys already held when the tap starts count as held.
        if (xcb_query_keymap_reply_t *held = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
            // The reply holds one bit per key code in 32 bytes: code 105 is bit 1 of byte 13.
            for (unsigned code = 0; code < 256; ++code)
                if (held->keys[code / 8] & (1u << (code % 8)))
                    m_down.set(code);
            std::free(held);
        }
        m_flags = currentFlags();

        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            return false;
        // Started last, so the thread finds every member set and the key tables need no lock.
        m_thread = std::thread([this] { run(); });
        return true;
    }

private:
    bool watchRawKeys() {
        xcb_connection_t *c = m_connection->get();
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_input_id);
        if (!extension || !extension->present)
            return false;
        // dispatch() compares this with a generic event's extension to tell XInput's events from
        // others.
        m_inputOpcode = extension->major_opcode;
        // Since 2.1 raw events reach every client that asks, whoever holds a grab.
        xcb_input_xi_query_version_reply_t *version =
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
        // Version 2.0 is refused, 2.1 and 3.0 pass, and a missing reply counts as too old.
        const bool recent =
            version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
        std::free(version);
        if (!recent)
            return false;
        // The request reads the mask bits straight after the header, so both sit in one struct;
        // mask_len counts 32-bit words.
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{};
        // Master devices only: selecting all devices would also deliver the same press from the
        // physical keyboard behind the master, and count it twice.
        mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        mask.head.mask_len = 1;
        mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
        // The checked form waits for the server's verdict, so a refusal fails the start here.
        if (xcb_generic_error_t *error =
                xcb_request_check(c, xcb_input_xi_select_events_checked(c, m_connection->root(), 1, &mask.head))) {
            std::free(error);
            return false;
        }
        return true;
    }

    bool grabEscape() {
        xcb_connection_t *c = m_connection->get();
        // A held Escape then repeats as presses alone, not as release-press pairs.
        xcb_xkb_use_extension_reply_t *xkb = xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
        // Without XKB the tap still runs, but repeats may come as release-press pairs, which
        // grabbedKey() takes for new presses.
        if (xkb && xkb->supported)
            std::free(xcb_xkb_per_client_flags_reply(
                c,
                xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
                nullptr));
        std::free(xkb);

        // Dereferenced without a test, so the virtual key table must keep an entry for Escape.
        m_escapeKey = *VirtualKeys::x11KeyCode(VirtualKeys::kEscape);
        if (!m_connection->grabKey(xcb_keycode_t(m_escapeKey), 0, m_masks.numLock)) {
            // Another program holds Escape; it keeps what it had.
            xcb_flush(c);
            return false;
        }
        // Set only once the grab succeeded, which tells the destructor there is one to release. It
        // is a copy because a keymap change may replace m_masks, while the ungrab has to name the
        // mask used here.
        m_escapeGrabNumLock = m_masks.numLock;
        return true;
    }

    // The modifiers of a core key event's state.
    quint64 flagsOf(std::uint16_t state) const {
        // The state cannot tell Right Ctrl from Left Ctrl, so the fn flag is never set here.
        quint64 flags = 0;
        if (state & XCB_MOD_MASK_SHIFT)
            flags |= KeyChord::kShiftFlag;
        if (state & XCB_MOD_MASK_CONTROL)
            flags |= KeyChord::kCommandFlag;
        if (state & m_masks.alt)
            flags |= KeyChord::kOptionFlag;
        if (state & m_masks.super)
            flags |= KeyChord::kControlFlag;
        return flags;
    }

    // Runs in start() and again on the tap's thread after a keymap change. The fn entry is written
    // after the loop, which would otherwise leave Right Ctrl as command.
    void readRoles(const XcbKeymap &keymap) {
        m_roles.fill({});
        for (unsigned code = 0; code < 256; ++code)
            m_roles[code] = roleOf(keymap.symbol(code));
        // Right Ctrl, by its place, is the fn key whatever the layout makes of it.
        const unsigned fn = *VirtualKeys::x11KeyCode(VirtualKeys::kFunction);
        m_roles[fn] = {Role::Modifier, KeyChord::kFunctionFlag};
    }

    // Rebuilt from all held keys, not toggled per event: with both Shift keys down, letting one go
    // keeps the Shift flag.
    quint64 currentFlags() const {
        quint64 flags = 0;
        for (unsigned code = 0; code < 256; ++code)
            if (m_down.test(code) && m_roles[code].role == Role::Modifier)
                flags |= m_roles[code].flag;
        return flags;
    }

    void run() {
        pthread_setname_np(pthread_self(),
                           m_kind == KeyEventTaps::Kind::Modifiers ? "Globe key tap" : "Escape key tap");
        xcb_connection_t *c = m_connection->get();
        std::array<pollfd, 2> fds{pollfd{xcb_get_file_descriptor(c), POLLIN, 0}, pollfd{m_wake, POLLIN, 0}};
        for (;;) {
            // Events read along with an earlier reply wait in the queue, not in the socket.
            while (xcb_generic_event_t *event = xcb_poll_for_queued_event(c))
                dispatch(event);
            if (xcb_connection_has_error(c)) {
                // The display went away: the tap stops as one the system switched off.
                KeyTapEvent off;
                off.type = KeyTapEvent::Type::DisabledByTimeout;
                m_handler.handleKeyTapEvent(off);
                // A finished thread stays joinable, so the destructor still joins it.
                return;
            }
            // A signal can interrupt the wait; the loop then simply starts over.
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            // Tested ahead of the socket, so a tap told to stop leaves newly arrived X events
            // unread.
            if (fds[1].revents & POLLIN)
                return;
            // A hangup or error also leads to a read, which puts the connection into the error
            // state that the check above reports.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
                while (xcb_generic_event_t *event = xcb_poll_for_event(c))
                    dispatch(event);
        }
    }

    // Takes ownership of the event: xcb allocates it with malloc, so it is freed at the end
    // whichever branch ran.
    void dispatch(xcb_generic_event_t *event) {
        // The top bit only marks an event sent by another client; left in, it would keep the type
        // from matching.
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_GE_GENERIC) {
            const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
            if (generic->extension == m_inputOpcode) {
                // Raw presses and releases share one layout, so a single cast serves both.
                const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
                if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS)
                    rawKey(raw->detail, true);
                else if (generic->event_type == XCB_INPUT_RAW_KEY_RELEASE)
                    rawKey(raw->detail, false);
            }
        } else if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            // Keys that came through the Escape grab.
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            grabbedKey(key->detail, type == XCB_KEY_PRESS, key->state);
        } else if (type == XCB_MAPPING_NOTIFY) {
            // Every client gets this event unasked when the keymap changes. If the new keymap
            // cannot be fetched, the old roles and masks stay in force.
            if (std::optional<XcbKeymap> keymap = XcbKeymap::fetch(m_connection->get())) {
                readRoles(*keymap);
                m_masks = keymap->modifierMasks(m_connection->get());
            }
        }
        std::free(event);
    }

    void grabbedKey(unsigned code, bool down, std::uint16_t state) {
        // Read before m_down changes, or every press would look like a repeat.
        const bool repeat = down && m_down.test(code);
        m_down.set(code, down);
        if (m_roles[code].role != Role::Other)
            return;
        // Counted before the event is built, so a key down includes itself; repeats count as well.
        if (down)
            ++m_keyDowns;
        KeyTapEvent event;
        event.type = down ? KeyTapEvent::Type::KeyDown : KeyTapEvent::Type::KeyUp;
        event.keyCode = VirtualKeys::virtualKey(code).value_or(-1);
        event.autorepeat = repeat;
        // A core event's state is the one just before it. Modifier and lock keys have returned
        // above, so it also holds afterwards.
        event.flags = flagsOf(state);
        event.keyDowns = m_keyDowns;
        m_handler.handleKeyTapEvent(event);
    }

    void rawKey(unsigned code, bool down) {
        // XInput's detail is 32 bits wide, while the key tables have 256 entries.
        if (code > 255)
            return;
        const bool repeat = down && m_down.test(code);
        m_down.set(code, down);
        const KeyRole role = m_roles[code];
        if (role.role == Role::Lock)
            return;
        // Ordinary keys are counted, not reported. If fn goes down at a count of 7 and up at 8, a
        // key was pressed in between, so it was no bare tap.
        if (role.role == Role::Other) {
            if (down)
                ++m_keyDowns;
            return;
        }
        // A repeat leaves the held modifiers as they were last reported.
        if (repeat)
            return;
        m_flags = currentFlags();
        KeyTapEvent event;
        event.type = KeyTapEvent::Type::FlagsChanged;
        event.keyCode = VirtualKeys::virtualKey(code).value_or(-1);
        event.flags = m_flags;
        event.keyDowns = m_keyDowns;
        m_handler.handleKeyTapEvent(event);
    }

    const KeyEventTaps::Kind m_kind;
    KeyTapHandler &m_handler;
    std::unique_ptr<XcbConnection> m_connection;
    // Stays 0 in the Escape tap; extension opcodes start at 128, so no generic event matches it.
    std::uint8_t m_inputOpcode = 0;
    XcbKeymap::ModifierMasks m_masks;
    // The Num Lock mask Escape was grabbed with, while it is grabbed.
    std::optional<std::uint16_t> m_escapeGrabNumLock;
    unsigned m_escapeKey = 0;
    int m_wake = -1;
    std::thread m_thread;

    // Touched by the tap's thread only, once it runs.
    std::array<KeyRole, 256> m_roles{};
    std::bitset<256> m_down;
    quint64 m_flags = 0;
    quint32 m_keyDowns = 0;
};

} // namespace

X11KeyEventTaps::X11KeyEventTaps(QString displayName) : m_displayName(std::move(displayName)) {}

// When start() fails, the half-built tap is destroyed on return, which also gives up an Escape
// grab already made.
std::unique_ptr<KeyEventTap> X11KeyEventTaps::create(Kind kind, KeyTapHandler &handler) {
    auto tap = std::make_unique<X11KeyEventTap>(kind, handler);
    if (!tap->start(m_displayName))
        return nullptr;
    return tap;
}

std::optional<bool> X11KeyEventTaps::fnKeyHasAction() {
    XcbConnection connection(m_displayName);
    if (!connection)
        return std::nullopt;
    const std::optional<XcbKeymap> keymap = XcbKeymap::fetch(connection.get());
    if (!keymap)
        return std::nullopt;
    const std::uint32_t symbol = keymap->symbol(*VirtualKeys::x11KeyCode(VirtualKeys::kFunction));
    // A key without a symbol does nothing and a plain Right Ctrl is expected, so both give false;
    // Multi_key (Compose) gives true.
    return symbol != 0 && symbol != XK_Control_R;
}

} // namespace velmora
