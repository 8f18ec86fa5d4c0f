#include "platform/floatingwindows.h"

#include "platform/xcbconnection.h"

#include <QSysInfo>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {
constexpr quint32 kAllDesktops = 0xFFFFFFFF;
constexpr quint32 kStateAdd = 1;

// A child window without a background (until the first frame the window's own pixels stay) and
// of its parent's depth and visual, so that it lies in the same picture a compositing manager
// blends. It takes no input: the parent's empty input shape covers its children.
class X11FrameStrip : public FrameStrip {
public:
    X11FrameStrip(std::unique_ptr<XcbConnection> connection, xcb_window_t window, xcb_gcontext_t gc, uint8_t depth,
                  const QRect &rect)
        : m_connection(std::move(connection)), m_window(window), m_gc(gc), m_depth(depth), m_rect(rect),
          m_maxBytes(static_cast<qint64>(xcb_get_maximum_request_length(m_connection->get())) * 4) {}

    ~X11FrameStrip() override {
        xcb_connection_t *c = m_connection->get();
        xcb_free_gc(c, m_gc);
        xcb_destroy_window(c, m_window);
        xcb_flush(c);
    }

    void setGeometry(const QRect &rect) override {
        if (rect == m_rect)
            return;
        m_rect = rect;
        const uint32_t values[] = {static_cast<uint32_t>(rect.x()), static_cast<uint32_t>(rect.y()),
                                   static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height())};
        xcb_configure_window(
            m_connection->get(), m_window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }

    bool show(const QImage &frame) override {
        xcb_connection_t *c = m_connection->get();
        if (frame.size() != m_rect.size() || xcb_connection_has_error(c))
            return false;
        const QImage pixels = frame.format() == QImage::Format_ARGB32_Premultiplied
                                  ? frame
                                  : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto bytes = static_cast<qint64>(pixels.sizeInBytes());
        if (bytes + static_cast<qint64>(sizeof(xcb_put_image_request_t)) > m_maxBytes)
            return false;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, static_cast<uint16_t>(pixels.width()),
                      static_cast<uint16_t>(pixels.height()), 0, 0, 0, m_depth, static_cast<uint32_t>(bytes),
                      pixels.constBits());
        return xcb_flush(c) > 0;
    }

private:
    std::unique_ptr<XcbConnection> m_connection;
    xcb_window_t m_window;
    xcb_gcontext_t m_gc;
    uint8_t m_depth;
    QRect m_rect;
    qint64 m_maxBytes;
};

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
    return std::make_unique<X11FrameStrip>(std::move(connection), window, gc, depth, rect);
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
