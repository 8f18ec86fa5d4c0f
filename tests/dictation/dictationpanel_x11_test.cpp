// The overlay's window on a real X server: the hints that keep it above every window on every
// workspace, its shape without a compositing manager, that it never takes the focus, and the
// strip its waveform's frames are sent to, now or at a refresh of the display.

#include "dictation/dictationpanel.h"
#include "dictation/dictationpill.h"
#include "platform/floatingwindows.h"
#include "platform/xcbconnection.h"
#include "recording/fakeoverlayclock.h"
#include "recording/overlayclock.h"
#include "support/testsupport.h"
#include "xvfbserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace velmora::test {
extern QString x11TestDisplay;
}

namespace {

// What the server shows at a point of a window, children included, as 0xRRGGBB.
quint32 shownPixel(const XcbConnection &x, quint64 window, QPoint at) {
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(x.get(),
                            xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window),
                                          static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 1, 1, ~0U),
                            nullptr);
    quint32 pixel = 0xFFFFFFFF;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    return pixel == 0xFFFFFFFF ? pixel : (pixel & 0xFFFFFF);
}

class FilledWindow : public QWidget {
public:
    explicit FilledWindow(QColor colour) : m_colour(colour) {}
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// A mapped top-level window filled red, made by the connection given.
xcb_window_t plainWindow(const XcbConnection &owner) {
    xcb_connection_t *c = owner.get();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t background[] = {0xC02020};
    xcb_create_window(c, screen->root_depth, window, screen->root, 0, 0, 120, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, background);
    xcb_map_window(c, window);
    xcb_flush(c);
    return window;
}

// The server paces the strip: once it has told its refreshes, frames handed over for them are
// shown when their refresh comes, not before, each refresh takes one frame, and the last frame
// handed over is the one that stays, whole and in place.
void expectPacedFrames(FrameStrip &strip, const XcbConnection &reader, quint64 id, const QRect &rect) {
    QList<FrameStrip::Slot> open;
    ASSERT_TRUE(waitUntil([&] {
        open = strip.openSlots();
        return !open.isEmpty();
    }));
    EXPECT_TRUE(strip.isPaced());
    const std::chrono::nanoseconds period = strip.refreshPeriod();
    EXPECT_GT(period, 4ms);
    EXPECT_LT(period, 50ms);
    for (qsizetype i = 1; i < open.size(); ++i) {
        EXPECT_EQ(open[i].refresh, open[i - 1].refresh + 1);
        EXPECT_GT(open[i].in, open[i - 1].in);
    }
    EXPECT_GT(open.front().in, -period);
    EXPECT_LE(open.back().in, 9 * period) << "frames are kept at most 8 refreshes ahead";
    QElapsedTimer handedOver;
    handedOver.start();
    QImage frame(rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (qsizetype i = 0; i + 1 < open.size(); ++i) {
        frame.fill(QColor(0x30, 0x40 + 0x10 * static_cast<int>(i), 0x90));
        ASSERT_TRUE(strip.showAt(frame, open[i].refresh));
    }
    frame.fill(QColor(0x30, 0xC0, 0x50));
    frame.setPixelColor(0, 0, QColor(0x10, 0xF0, 0x10));
    frame.setPixelColor(rect.width() - 1, rect.height() - 1, QColor(0xF0, 0x10, 0x10));
    ASSERT_TRUE(strip.showAt(frame, open.back().refresh));
    EXPECT_FALSE(strip.showAt(frame, open.back().refresh)) << "a refresh takes one frame";
    EXPECT_TRUE(waitUntil([&] { return shownPixel(reader, id, rect.center()) == 0x30C050; }));
    EXPECT_GE(std::chrono::nanoseconds(handedOver.nsecsElapsed()), open.back().in - 2 * period)
        << "shown before its refresh";
    EXPECT_EQ(shownPixel(reader, id, rect.topLeft()), 0x10F010U);
    EXPECT_EQ(shownPixel(reader, id, rect.bottomRight()), 0xF01010U);
    const QList<FrameStrip::Slot> later = strip.openSlots();
    if (!later.isEmpty()) {
        EXPECT_GT(later.front().refresh, open.back().refresh);
    }
}

TEST(DictationPanelX11, AFrameStripShowsItsFramesOverTheWindowAndLeavesNoTraceWhenItGoes) {
    if (x11TestDisplay.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    X11FloatingWindows windows(x11TestDisplay);
    XcbConnection reader(x11TestDisplay);
    ASSERT_TRUE(reader);
    // Made as the overlay's window is: Qt takes the requests to map its children (substructure
    // redirect) and a strip must map itself past that.
    FilledWindow window(QColor(0xC0, 0x20, 0x20));
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(120, 60);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const quint64 id = window.winId();
    ASSERT_TRUE(waitUntil([&] { return shownPixel(reader, id, {30, 20}) == 0xC02020; }));

    const QRect rect(20, 10, 40, 20);
    std::unique_ptr<FrameStrip> strip = windows.frameStrip(id, rect);
    ASSERT_NE(strip, nullptr);
    QImage frame(rect.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(0x20, 0x40, 0xE0));
    frame.setPixelColor(0, 0, QColor(0x10, 0xF0, 0x10));
    ASSERT_TRUE(strip->show(frame));
    EXPECT_TRUE(waitUntil([&] { return shownPixel(reader, id, {30, 20}) == 0x2040E0; }));
    EXPECT_EQ(shownPixel(reader, id, rect.topLeft()), 0x10F010U);
    EXPECT_EQ(shownPixel(reader, id, {10, 5}), 0xC02020U) << "outside the strip";
    // A frame of another size than the strip's is refused, not drawn at an offset.
    EXPECT_FALSE(strip->show(frame.copy(0, 0, 10, 10)));

    strip->setGeometry(rect.translated(40, 20));
    ASSERT_TRUE(strip->show(frame));
    EXPECT_TRUE(waitUntil([&] { return shownPixel(reader, id, {70, 40}) == 0x2040E0; }));

    expectPacedFrames(*strip, reader, id, rect.translated(40, 20));

    // Gone, the window's own picture shows again.
    strip.reset();
    EXPECT_TRUE(waitUntil([&] { return shownPixel(reader, id, {70, 40}) == 0xC02020; }));
    EXPECT_EQ(windows.frameStrip(0, rect), nullptr);
}

// A server that shares no memory with the program (as one on another machine) is sent each paced
// frame inside its request.
TEST(DictationPanelX11, APacedStripOnAServerWithoutSharedMemorySendsItsFramesWhole) {
    if (!XvfbServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server({QStringLiteral("-extension"), QStringLiteral("MIT-SHM")});
    ASSERT_FALSE(server.display().isEmpty());
    XcbConnection owner(server.display());
    ASSERT_TRUE(owner);
    ASSERT_FALSE(xcb_get_extension_data(owner.get(), &xcb_shm_id)->present) << "the server was to leave MIT-SHM out";
    const xcb_window_t window = plainWindow(owner);
    ASSERT_TRUE(waitUntil([&] { return shownPixel(owner, window, {30, 20}) == 0xC02020; }));

    X11FloatingWindows windows(server.display());
    const QRect rect(20, 10, 40, 20);
    std::unique_ptr<FrameStrip> strip = windows.frameStrip(window, rect);
    ASSERT_NE(strip, nullptr);
    expectPacedFrames(*strip, owner, window, rect);
    strip.reset();
    EXPECT_TRUE(waitUntil([&] { return shownPixel(owner, window, {30, 20}) == 0xC02020; }));
}

// A server that stalls (here held by another client's grab) stops answering. The strip hands it
// no more frames than its ring holds, so that no pixmap it has still to show is drawn over, and
// goes on once it answers again.
TEST(DictationPanelX11, AStalledServerIsHandedNoMoreFramesThanTheStripsRingHolds) {
    if (!XvfbServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    ASSERT_FALSE(server.display().isEmpty());
    XcbConnection owner(server.display());
    ASSERT_TRUE(owner);
    const xcb_window_t window = plainWindow(owner);
    X11FloatingWindows windows(server.display());
    const QRect rect(20, 10, 40, 20);
    std::unique_ptr<FrameStrip> strip = windows.frameStrip(window, rect);
    ASSERT_NE(strip, nullptr);
    QImage frame(rect.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(0x30, 0xC0, 0x50));
    int handed = 0;
    const auto handOver = [&] {
        for (const FrameStrip::Slot &slot : strip->openSlots())
            handed += strip->showAt(frame, slot.refresh) ? 1 : 0;
        return handed > 0;
    };
    ASSERT_TRUE(waitUntil(handOver));
    const std::chrono::nanoseconds period = strip->refreshPeriod();

    xcb_grab_server(owner.get());
    std::free(xcb_get_input_focus_reply(owner.get(), xcb_get_input_focus(owner.get()), nullptr));
    handed = 0;
    QElapsedTimer stalled;
    stalled.start();
    waitUntil([&] {
        handOver();
        return std::chrono::nanoseconds(stalled.nsecsElapsed()) > 40 * period;
    });
    EXPECT_LT(handed, 16) << "over 40 refreshes of a stalled server";

    xcb_ungrab_server(owner.get());
    xcb_flush(owner.get());
    handed = 0;
    EXPECT_TRUE(waitUntil(handOver)) << "frames go on once the server answers";
}

TEST(DictationPanelX11, ThePanelFloatsAboveEveryWindowOnEveryWorkspaceWithoutTakingTheFocus) {
    if (x11TestDisplay.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    X11FloatingWindows windows(x11TestDisplay);
    // A bare X server has no compositing manager.
    EXPECT_FALSE(windows.isCompositing());
    FakeOverlayClock clock;
    QWidget typing;
    typing.resize(300, 200);
    typing.show();
    typing.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == typing.windowHandle(); }));

    DictationPanel panel(windows);
    panel.setContent(new DictationPanelRoot(new DictationPill(
        DictationOverlayContent::failure(QStringLiteral("above")), [] { return 0.0; }, clock)));
    panel.orderFront();
    ASSERT_TRUE(waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
    const quint64 id = panel.winId();
    const QStringList states = windows.states(id);
    for (const char *state :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(states.contains(QLatin1String(state))) << state << " in " << states.join(u' ').toStdString();
    EXPECT_EQ(windows.desktop(id), 0xFFFFFFFFLL);
    EXPECT_TRUE(panel.isShaped());
    EXPECT_EQ(panel.mask().boundingRect(), panel.content()->pillRect());
    // The window being typed in keeps the keyboard.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), typing.windowHandle());
}

} // namespace
