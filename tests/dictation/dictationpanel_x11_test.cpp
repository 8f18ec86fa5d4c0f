// The overlay's window on a real X server: the hints that keep it above every window on every
// workspace, its shape without a compositing manager, that it never takes the focus, and the
// strip its waveform's frames are sent to, now or at a refresh of the display.

#include "dictation/dictationpanel.h"
#include "dictation/dictationpill.h"
#include "dictation/overlayclock.h"
#include "platform/floatingwindows.h"
#include "platform/xcbconnection.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWindow>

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

    // The server paces the strip: once it has told its refreshes, a frame handed over for one is
    // shown when that refresh comes, not before, and each refresh takes one frame.
    QList<FrameStrip::Slot> open;
    ASSERT_TRUE(waitUntil([&] {
        open = strip->openSlots();
        return !open.isEmpty();
    }));
    EXPECT_TRUE(strip->isPaced());
    const std::chrono::nanoseconds period = strip->refreshPeriod();
    EXPECT_GT(period, 4ms);
    EXPECT_LT(period, 50ms);
    for (qsizetype i = 1; i < open.size(); ++i) {
        EXPECT_EQ(open[i].refresh, open[i - 1].refresh + 1);
        EXPECT_GT(open[i].in, open[i - 1].in);
    }
    EXPECT_GT(open.front().in, -period);
    EXPECT_LE(open.back().in, 9 * period) << "frames are kept at most 8 refreshes ahead";
    QImage green(rect.size(), QImage::Format_ARGB32_Premultiplied);
    green.fill(QColor(0x30, 0xC0, 0x50));
    QElapsedTimer handedOver;
    handedOver.start();
    ASSERT_TRUE(strip->showAt(green, open.back().refresh));
    EXPECT_FALSE(strip->showAt(green, open.back().refresh)) << "a refresh takes one frame";
    EXPECT_TRUE(waitUntil([&] { return shownPixel(reader, id, {70, 40}) == 0x30C050; }));
    EXPECT_GE(std::chrono::nanoseconds(handedOver.nsecsElapsed()), open.back().in - 2 * period)
        << "shown before its refresh";
    const QList<FrameStrip::Slot> later = strip->openSlots();
    if (!later.isEmpty()) {
        EXPECT_GT(later.front().refresh, open.back().refresh);
    }

    // Gone, the window's own picture shows again.
    strip.reset();
    EXPECT_TRUE(waitUntil([&] { return shownPixel(reader, id, {70, 40}) == 0xC02020; }));
    EXPECT_EQ(windows.frameStrip(0, rect), nullptr);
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
