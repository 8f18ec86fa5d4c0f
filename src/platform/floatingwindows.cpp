#include "platform/floatingwindows.h"

#include "platform/xcbconnection.h"

#include <QSysInfo>

#include <xcb/present.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace velmora {

namespace {
constexpr quint32 kAllDesktops = 0xFFFFFFFF;
constexpr quint32 kStateAdd = 1;

// A child window without a background (until the first frame the window's own pixels stay) and
// of its parent's depth and visual, so that it lies in the same picture a compositing manager
// blends. It takes no input: the parent's empty input shape covers its children.
//
// Paced (the server has Present): each frame goes to a pixmap of a ring, and the server copies it
// to the window at its refresh. Its notes of frames shown are not asked for: one for each frame
// would cost the server more than the frame. Instead, each time frames are handed over, the
// server is asked for its refresh count and time once; the answer waits on the connection until
// the next handing over, so it never wakes the program. Where the server shares memory with the
// program (a local server with MIT-SHM), the ring's pixmaps lie in memory both see: a frame is
// copied into its pixmap here, and a wake's frames go out as one small write instead of the
// pixels of each.
class X11FrameStrip : public FrameStrip {
public:
    X11FrameStrip(std::unique_ptr<XcbConnection> connection, xcb_window_t window, xcb_gcontext_t gc, uint8_t depth,
                  const QRect &rect, uint8_t presentOpcode, bool sharedPixmaps)
        : m_connection(std::move(connection)), m_window(window), m_gc(gc), m_depth(depth), m_rect(rect),
          m_maxBytes(static_cast<qint64>(xcb_get_maximum_request_length(m_connection->get())) * 4),
          m_presentOpcode(presentOpcode), m_notesId(presentOpcode ? xcb_generate_id(m_connection->get()) : 0),
          m_sharedPixmaps(sharedPixmaps) {
        askRefresh(true);
    }

    ~X11FrameStrip() override {
        xcb_connection_t *c = m_connection->get();
        freePixmaps();
        xcb_free_gc(c, m_gc);
        // Frames still waiting for their refresh go with the window.
        xcb_destroy_window(c, m_window);
        xcb_flush(c);
    }

    void setGeometry(const QRect &rect) override {
        if (rect == m_rect)
            return;
        if (rect.size() != m_rect.size())
            freePixmaps();
        m_rect = rect;
        const uint32_t values[] = {static_cast<uint32_t>(rect.x()), static_cast<uint32_t>(rect.y()),
                                   static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height())};
        xcb_configure_window(
            m_connection->get(), m_window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }

    bool show(const QImage &frame) override {
        // Until the server's first answer the strip is not paced.
        readAnswers();
        askRefresh(false);
        if (!putImage(frame, m_window))
            return false;
        return xcb_flush(m_connection->get()) > 0;
    }

    // A window on no monitor is paced by a slow stand-in clock, at a rate no animation should take.
    bool isPaced() const override { return m_latest.has_value() && periodUs() <= kSlowestPeriodUs; }

    std::chrono::nanoseconds refreshPeriod() const override {
        return isPaced() ? std::chrono::nanoseconds(qRound64(periodUs() * 1000)) : std::chrono::nanoseconds{};
    }

    QList<Slot> openSlots() override {
        readAnswers();
        // Paced, the question goes out with the frames.
        askRefresh(!isPaced());
        QList<Slot> open;
        if (!isPaced())
            return open;
        const double period = periodUs();
        const double now = static_cast<double>(nowUs());
        const double since = std::max(0.0, now - static_cast<double>(m_latest->ust));
        const quint64 current = m_latest->msc + static_cast<quint64>(since / period);
        // The count went back (the window moved to another monitor): go on from its count.
        if (m_given > current + kAhead)
            m_given = current;
        // The ring holds twice the refreshes ahead, so a pixmap is drawn again only refreshes
        // after the server has shown it. A server that stopped answering (stalled, its refreshes
        // not yet shown) is not handed more than the ring: a pixmap it has still to show is not
        // drawn over.
        const quint64 last = std::min(current + kAhead, m_latest->msc + kRing - 1);
        for (quint64 refresh = std::max(m_given, current) + 1; refresh <= last; ++refresh) {
            const double at =
                static_cast<double>(m_latest->ust) + static_cast<double>(refresh - m_latest->msc) * period;
            open.append({refresh, std::chrono::nanoseconds(qRound64((at - now) * 1000))});
        }
        m_lastOpen = open.isEmpty() ? 0 : open.constLast().refresh;
        if (open.isEmpty())
            xcb_flush(m_connection->get());
        return open;
    }

    bool showAt(const QImage &frame, quint64 refresh) override {
        xcb_connection_t *c = m_connection->get();
        if (!isPaced() || refresh <= m_given)
            return false;
        makePixmaps();
        const size_t slot = refresh % kRing;
        if (m_shared) {
            if (!copyInto(frame, slot))
                return false;
        } else if (!putImage(frame, m_pixmaps[slot])) {
            return false;
        }
        xcb_present_pixmap(c, m_window, m_pixmaps[slot], static_cast<uint32_t>(refresh), 0, 0, 0, 0, 0, 0, 0,
                           XCB_PRESENT_OPTION_COPY, refresh, 0, 0, 0, nullptr);
        m_given = refresh;
        // The last open refresh sends the wake's frames together; a batch left short goes out
        // with the next question.
        if (refresh < m_lastOpen && !xcb_connection_has_error(c))
            return true;
        return xcb_flush(c) > 0;
    }

private:
    static constexpr quint64 kAhead = 8;
    static constexpr quint64 kRing = 2 * kAhead;
    static constexpr double kSlowestPeriodUs = 1e6 / 20;

    // A refresh's count and the time it was shown at.
    struct Refresh {
        quint64 msc = 0;
        quint64 ust = 0;
    };

    static quint64 nowUs() {
        // Present's times are the monotonic clock's, in microseconds.
        return static_cast<quint64>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    // Over the whole time the strip has been shown, once it spans a second; 60 a second before.
    double periodUs() const {
        if (m_first && m_latest && m_latest->msc >= m_first->msc + 60 && m_latest->ust > m_first->ust)
            return static_cast<double>(m_latest->ust - m_first->ust) /
                   static_cast<double>(m_latest->msc - m_first->msc);
        return 1e6 / 60;
    }

    // The frame's pixels as the server takes them; nothing when the frame is not the strip's size
    // or the connection has failed.
    std::optional<QImage> pixelsToSend(const QImage &frame) const {
        if (frame.size() != m_rect.size() || xcb_connection_has_error(m_connection->get()))
            return std::nullopt;
        return frame.format() == QImage::Format_ARGB32_Premultiplied
                   ? frame
                   : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    bool putImage(const QImage &frame, xcb_drawable_t target) {
        xcb_connection_t *c = m_connection->get();
        const std::optional<QImage> sent = pixelsToSend(frame);
        if (!sent)
            return false;
        const QImage &pixels = *sent;
        const auto bytes = static_cast<qint64>(pixels.sizeInBytes());
        if (bytes + static_cast<qint64>(sizeof(xcb_put_image_request_t)) > m_maxBytes)
            return false;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, m_gc, static_cast<uint16_t>(pixels.width()),
                      static_cast<uint16_t>(pixels.height()), 0, 0, 0, m_depth, static_cast<uint32_t>(bytes),
                      pixels.constBits());
        return true;
    }

    qint64 frameBytes() const { return static_cast<qint64>(m_rect.width()) * m_rect.height() * 4; }

    void makePixmaps() {
        if (m_pixmaps[0] != 0)
            return;
        if (m_sharedPixmaps && makeSharedPixmaps())
            return;
        xcb_connection_t *c = m_connection->get();
        for (xcb_pixmap_t &pixmap : m_pixmaps) {
            pixmap = xcb_generate_id(c);
            xcb_create_pixmap(c, m_depth, pixmap, m_window, static_cast<uint16_t>(m_rect.width()),
                              static_cast<uint16_t>(m_rect.height()));
        }
    }

    // The segment is marked for removal as soon as the server has attached it, so that it goes
    // when both sides let go, even if this process dies. A server that cannot attach it (not on
    // this machine) gets pixmaps of its own.
    bool makeSharedPixmaps() {
        xcb_connection_t *c = m_connection->get();
        const qint64 bytes = frameBytes() * static_cast<qint64>(kRing);
        const int id = shmget(IPC_PRIVATE, static_cast<size_t>(bytes), IPC_CREAT | 0600);
        if (id < 0) {
            m_sharedPixmaps = false;
            return false;
        }
        void *memory = shmat(id, nullptr, 0);
        // shmat's failure is the address -1.
        const bool attached = reinterpret_cast<intptr_t>(memory) != -1;
        const xcb_shm_seg_t segment = xcb_generate_id(c);
        xcb_generic_error_t *error =
            attached ? xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<uint32_t>(id), 0)) : nullptr;
        shmctl(id, IPC_RMID, nullptr);
        if (!attached || error) {
            std::free(error);
            if (attached)
                shmdt(memory);
            m_sharedPixmaps = false;
            return false;
        }
        m_shared = static_cast<uchar *>(memory);
        m_segment = segment;
        for (size_t i = 0; i < kRing; ++i) {
            m_pixmaps[i] = xcb_generate_id(c);
            xcb_shm_create_pixmap(c, m_pixmaps[i], m_window, static_cast<uint16_t>(m_rect.width()),
                                  static_cast<uint16_t>(m_rect.height()), m_depth, segment,
                                  static_cast<uint32_t>(static_cast<qint64>(i) * frameBytes()));
        }
        return true;
    }

    // A slot is drawn again only after the server has shown it (see the ring's size).
    bool copyInto(const QImage &frame, size_t slot) {
        const std::optional<QImage> sent = pixelsToSend(frame);
        if (!sent)
            return false;
        const QImage &pixels = *sent;
        uchar *target = m_shared + static_cast<qint64>(slot) * frameBytes();
        const auto row = static_cast<size_t>(m_rect.width()) * 4;
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(target + static_cast<size_t>(y) * row, pixels.constScanLine(y), row);
        return true;
    }

    void freePixmaps() {
        xcb_connection_t *c = m_connection->get();
        // The server keeps a pixmap it still has to show until it has shown it, and a segment
        // until its last pixmap goes.
        if (m_pixmaps[0] != 0)
            for (xcb_pixmap_t &pixmap : m_pixmaps)
                xcb_free_pixmap(c, std::exchange(pixmap, 0));
        if (m_shared) {
            xcb_shm_detach(c, std::exchange(m_segment, 0));
            shmdt(std::exchange(m_shared, nullptr));
        }
    }

    // Notes are wanted only for the moment of this request: a target already passed is answered
    // while the server handles it, and later frames shown send nothing.
    void askRefresh(bool flush) {
        if (!m_presentOpcode || m_asked)
            return;
        xcb_connection_t *c = m_connection->get();
        xcb_present_select_input(c, m_notesId, m_window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        xcb_present_notify_msc(c, m_window, 0, 0, 0, 0);
        xcb_present_select_input(c, m_notesId, m_window, 0);
        if (flush)
            xcb_flush(c);
        m_asked = true;
    }

    void readAnswers() {
        if (!m_presentOpcode)
            return;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection->get())) {
            const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
            if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == m_presentOpcode &&
                generic->event_type == XCB_PRESENT_COMPLETE_NOTIFY) {
                const auto *note = reinterpret_cast<const xcb_present_complete_notify_event_t *>(event);
                m_asked = false;
                // Answers come in the order asked: the last is the newest.
                m_latest = Refresh{note->msc, note->ust};
                // A count that went back (another screen, a server reset) starts the period afresh.
                if (!m_first || note->msc < m_first->msc || note->ust < m_first->ust)
                    m_first = m_latest;
            }
            std::free(event);
        }
    }

    std::unique_ptr<XcbConnection> m_connection;
    xcb_window_t m_window;
    xcb_gcontext_t m_gc;
    uint8_t m_depth;
    QRect m_rect;
    qint64 m_maxBytes;
    uint8_t m_presentOpcode;
    uint32_t m_notesId;
    bool m_asked = false;
    std::optional<Refresh> m_first;
    std::optional<Refresh> m_latest;
    quint64 m_given = 0;
    quint64 m_lastOpen = 0;
    std::array<xcb_pixmap_t, kRing> m_pixmaps{};
    bool m_sharedPixmaps;
    uchar *m_shared = nullptr;
    xcb_shm_seg_t m_segment = 0;
};

// The Present extension's major opcode, where the server has version 1.0 or later of it; 0 where not.
uint8_t presentOpcode(xcb_connection_t *c) {
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_present_id);
    if (!extension || !extension->present)
        return 0;
    xcb_present_query_version_reply_t *version =
        xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 0), nullptr);
    const bool known = version && version->major_version >= 1;
    std::free(version);
    return known ? extension->major_opcode : 0;
}

// Whether the server can make pixmaps of memory it shares with this process (MIT-SHM 1.1, and
// pixmaps of it allowed).
bool sharesPixmaps(xcb_connection_t *c) {
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    xcb_shm_query_version_reply_t *version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    const bool shared = version && version->shared_pixmaps &&
                        (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 1));
    std::free(version);
    return shared;
}

// Whether the visual's pixels are 32 bits laid out as QImage's ARGB32 lies in this process's
// memory: least significant byte first, red, green and blue in the usual masks.
bool takesArgb32(xcb_connection_t *c, uint8_t depth, xcb_visualid_t visual) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        format = format || (it.data->depth == depth && it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32);
    if (!format)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return d.data->depth == depth && v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                           v.data->blue_mask == 0xff;
    return false;
}

} // namespace

X11FloatingWindows::X11FloatingWindows(QString displayName) : m_displayName(std::move(displayName)) {}

X11FloatingWindows::~X11FloatingWindows() = default;

quint32 X11FloatingWindows::atom(const char *name) {
    xcb_connection_t *c = m_connection->get();
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const quint32 value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

void X11FloatingWindows::keepAboveEverywhere(quint64 windowId) {
    if (!XcbConnection::ensureOpen(m_connection, m_displayName) || windowId == 0)
        return;
    xcb_connection_t *c = m_connection->get();
    const auto window = static_cast<xcb_window_t>(windowId);
    const xcb_atom_t wmState = atom("_NET_WM_STATE");
    const xcb_atom_t wanted[] = {atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"),
                                 atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};

    // Keep what the toolkit wrote and add ours.
    QList<xcb_atom_t> states;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            states.append(values[i]);
    }
    std::free(reply);
    for (xcb_atom_t state : wanted)
        if (state && !states.contains(state))
            states.append(state);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wmState, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);

    // A window manager owns the state of a mapped window and only changes it on request.
    const auto request = [&](xcb_atom_t type, xcb_atom_t first, xcb_atom_t second, quint32 value) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        event.data.data32[0] = value;
        event.data.data32[1] = first;
        event.data.data32[2] = second;
        event.data.data32[3] = 1;
        xcb_send_event(c, 0, m_connection->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    };
    request(wmState, wanted[0], wanted[1], kStateAdd);
    request(wmState, wanted[2], wanted[3], kStateAdd);
    request(atom("_NET_WM_DESKTOP"), 0, 0, kAllDesktops);
    xcb_flush(c);
}

bool X11FloatingWindows::isCompositing() {
    if (!XcbConnection::ensureOpen(m_connection, m_displayName))
        return false;
    xcb_connection_t *c = m_connection->get();
    // The compositing manager of screen 0 owns this selection.
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

std::unique_ptr<FrameStrip> X11FloatingWindows::frameStrip(quint64 windowId, const QRect &rect) {
    if (windowId == 0 || rect.isEmpty())
        return nullptr;
    auto connection = std::make_unique<XcbConnection>(m_displayName);
    if (!*connection)
        return nullptr;
    xcb_connection_t *c = connection->get();
    const auto parent = static_cast<xcb_window_t>(windowId);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, parent), nullptr);
    const uint8_t depth = geometry ? geometry->depth : 0;
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    std::free(geometry);
    std::free(attributes);
    if (depth == 0 || !takesArgb32(c, depth, visual))
        return nullptr;

    const xcb_window_t window = xcb_generate_id(c);
    // Override-redirect: Qt asks to be sent the requests to map or move its windows' children
    // (substructure redirect) and would drop ours.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, 1};
    const xcb_void_cookie_t created = xcb_create_window_checked(
        c, depth, window, parent, static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
        static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        visual, XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (xcb_generic_error_t *error = xcb_request_check(c, created)) {
        std::free(error);
        return nullptr;
    }
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    xcb_map_window(c, window);
    xcb_flush(c);
    const uint8_t opcode = presentOpcode(c);
    const bool shared = opcode != 0 && sharesPixmaps(c);
    return std::make_unique<X11FrameStrip>(std::move(connection), window, gc, depth, rect, opcode, shared);
}

QStringList X11FloatingWindows::states(quint64 windowId) {
    QStringList names;
    if (!XcbConnection::ensureOpen(m_connection, m_displayName))
        return names;
    xcb_connection_t *c = m_connection->get();
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(windowId), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t *name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, values[i]), nullptr);
            if (name)
                names.append(QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
    }
    std::free(reply);
    return names;
}

qint64 X11FloatingWindows::desktop(quint64 windowId) {
    if (!XcbConnection::ensureOpen(m_connection, m_displayName))
        return -1;
    xcb_connection_t *c = m_connection->get();
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, static_cast<xcb_window_t>(windowId), atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    qint64 value = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

} // namespace velmora
