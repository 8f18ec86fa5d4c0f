#include "platform/displayclaim.h"

#include "platform/xcbconnection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace velmora {

namespace {

// The second word of a message between copies: what it says. The first names the sender's window.
constexpr std::uint32_t kRequest = 1;
constexpr std::uint32_t kActivated = 2;
constexpr std::uint32_t kQuitting = 3;

constexpr const char *kMessage = "_VELMORA_INSTANCE_MESSAGE";

struct FreeEvent {
    void operator()(xcb_generic_event_t *event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

std::uint8_t typeOf(const Event &event) {
    // The top bit only says the event was sent by a client.
    return event->response_type & 0x7f;
}

xcb_intern_atom_cookie_t askAtom(xcb_connection_t *c, const char *name) {
    return xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t *c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_window_t ownerOf(xcb_connection_t *c, xcb_get_selection_owner_cookie_t cookie) {
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_window_t window = reply->owner;
    std::free(reply);
    return window;
}

void sendMessage(xcb_connection_t *c, xcb_window_t to, xcb_atom_t type, std::uint32_t from, std::uint32_t what) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    message.data.data32[0] = from;
    message.data.data32[1] = what;
    // With no event mask the event goes to the client that made the window.
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

} // namespace

X11DisplayClaim::X11DisplayClaim(QString displayName, QObject *parent)
    : DisplayClaim(parent), m_connection(std::make_unique<XcbConnection>(displayName)) {
    if (!*m_connection) {
        m_connection.reset();
        return;
    }
    xcb_connection_t *c = m_connection->get();
    // Both asked before either answer is read: one round trip to the server, not two.
    const xcb_intern_atom_cookie_t selection = askAtom(c, kSelection);
    const xcb_intern_atom_cookie_t message = askAtom(c, kMessage);
    m_selectionAtom = atomOf(c, selection);
    m_messageAtom = atomOf(c, message);
    if (m_selectionAtom == XCB_NONE || m_messageAtom == XCB_NONE) {
        m_connection.reset();
        return;
    }
    // Never shown: it owns the selection, receives the other copies' messages and tells the time.
    m_window = xcb_generate_id(c);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_connection->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    xcb_flush(m_connection->get());
}

X11DisplayClaim::~X11DisplayClaim() {
    // Before the connection it watches is closed.
    delete m_notifier;
    if (!m_connection || m_connection->hasError())
        return;
    // The server frees a closed connection's selection only once it notices the close, which may
    // come after another copy has looked: the window goes, taking the selection with it, and a
    // round trip makes sure that happened before this returns.
    xcb_connection_t *c = m_connection->get();
    xcb_destroy_window(c, m_window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::uint32_t X11DisplayClaim::owner() const {
    xcb_connection_t *c = m_connection->get();
    return ownerOf(c, xcb_get_selection_owner(c, m_selectionAtom));
}

void X11DisplayClaim::askServerTime() const {
    // A selection is taken at a time of the server's; an empty change of a property on our own
    // window tells it.
    xcb_change_property(m_connection->get(), XCB_PROP_MODE_APPEND, m_window, m_selectionAtom, XCB_ATOM_STRING, 8, 0,
                        nullptr);
}

std::uint32_t X11DisplayClaim::serverTime() {
    xcb_connection_t *c = m_connection->get();
    xcb_flush(c);
    while (Event event{xcb_wait_for_event(c)}) {
        if (typeOf(event) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (notify->window == m_window)
            return notify->time;
    }
    return XCB_CURRENT_TIME;
}

DisplayClaim::Outcome X11DisplayClaim::claim() {
    if (!m_connection || m_connection->hasError())
        return Outcome::NoDisplay;
    xcb_connection_t *c = m_connection->get();
    askServerTime();
    // Looking and taking under a grab of the server: two copies starting together would otherwise
    // both find the selection free, and the one that took it first would not know it lost it. The
    // time, the grab and the first look go out together, and one round trip answers them.
    xcb_grab_server(c);
    const xcb_get_selection_owner_cookie_t looked = xcb_get_selection_owner(c, m_selectionAtom);
    const std::uint32_t time = serverTime();
    const std::uint32_t current = ownerOf(c, looked);
    if (current == XCB_NONE)
        xcb_set_selection_owner(c, m_window, m_selectionAtom, time);
    xcb_ungrab_server(c);
    const bool ours = owner() == m_window;
    if (m_connection->hasError())
        return Outcome::NoDisplay;
    if (!ours)
        return Outcome::HeldByAnother;
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11DisplayClaim::readEvents);
        // Messages already read off the connection wait in its queue, where the notifier can't see them.
        QTimer::singleShot(0, this, &X11DisplayClaim::readEvents);
    }
    return Outcome::Claimed;
}

DisplayClaim::Answer X11DisplayClaim::askHolderToActivate(std::chrono::milliseconds timeout) {
    if (!m_connection || m_connection->hasError())
        return Answer::None;
    xcb_connection_t *c = m_connection->get();
    const std::uint32_t holder = owner();
    if (holder == XCB_NONE || holder == m_window)
        return Answer::None;
    sendMessage(c, holder, m_messageAtom, m_window, kRequest);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A holder that ended never answers: its selection has gone with it.
        const bool holderLeft = owner() != holder;
        while (Event event{xcb_poll_for_event(c)}) {
            if (typeOf(event) != XCB_CLIENT_MESSAGE)
                continue;
            const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
            if (reply->type != m_messageAtom || reply->format != 32 || reply->data.data32[0] != holder)
                continue;
            if (reply->data.data32[1] == kActivated)
                return Answer::Activated;
            if (reply->data.data32[1] == kQuitting)
                return Answer::Quitting;
        }
        if (holderLeft || m_connection->hasError())
            return Answer::None;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Answer::None;
        // Woken by the answer; the holder is looked for again at least this often.
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<std::chrono::milliseconds::rep>(left.count(), 50)));
    }
}

void X11DisplayClaim::answer(std::uint32_t requester, Answer what) const {
    sendMessage(m_connection->get(), requester, m_messageAtom, m_window,
                what == Answer::Quitting ? kQuitting : kActivated);
}

void X11DisplayClaim::readEvents() {
    if (!m_connection)
        return;
    xcb_connection_t *c = m_connection->get();
    bool activate = false;
    while (Event event{xcb_poll_for_event(c)}) {
        if (typeOf(event) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
            if (message->type != m_messageAtom || message->format != 32 || message->data.data32[1] != kRequest)
                continue;
            answer(message->data.data32[0], isQuitting() ? Answer::Quitting : Answer::Activated);
            activate = activate || !isQuitting();
        } else if (typeOf(event) == XCB_SELECTION_REQUEST) {
            // The selection holds nothing to paste: whoever asks for its content is refused.
            const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event.get());
            xcb_selection_notify_event_t refusal{};
            refusal.response_type = XCB_SELECTION_NOTIFY;
            refusal.time = request->time;
            refusal.requestor = request->requestor;
            refusal.selection = request->selection;
            refusal.target = request->target;
            refusal.property = XCB_NONE;
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&refusal));
            xcb_flush(c);
        }
    }
    // The server went away: nothing more will come.
    if (m_connection->hasError() && m_notifier)
        m_notifier->setEnabled(false);
    if (activate)
        emit activationRequested();
}

} // namespace velmora
