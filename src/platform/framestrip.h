#pragma once

// A small rectangle of a floating window that shows the frames sent to it whole, over the
// window's own painting. Qt's X11 backing store hands every paint to the server in shared memory
// and, before painting the same pixels again, waits for the server to have read them: at the
// display's rate that round trip costs more than drawing the dictation pill's waveform. A strip
// of a few thousand pixels is cheaper sent inside the request, with nothing to wait for.
//
// Where the server paces the strip to the display's refreshes, frames can be handed over ahead,
// each for the refresh it is to be shown at. The program then wakes once for several frames
// instead of once a frame: at the display's rate, a wake-up costs more than the frame it draws.
// Those frames can lie in memory the server shares: a frame is drawn into a pixmap only after the
// server has shown what it held, so nothing waits there either.
// Main thread only.

#include <QImage>
#include <QList>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace velmora {

class FrameStrip {
public:
    // Takes the strip away: the window's own pixels show again.
    virtual ~FrameStrip() = default;
    // In the window's device pixels.
    virtual void setGeometry(const QRect &rect) = 0;
    // Shows an opaque frame of the strip's size; false when it cannot, and the strip should go.
    virtual bool show(const QImage &frame) = 0;

    // A refresh of the display a frame can still be queued for, and how long until it is shown.
    struct Slot {
        quint64 refresh = 0;
        std::chrono::nanoseconds in{0};
    };
    // The display's refreshes are known: frames go through showAt, for the open slots only.
    virtual bool isPaced() const { return false; }
    // The time between two refreshes; zero until the strip is paced.
    virtual std::chrono::nanoseconds refreshPeriod() const { return {}; }
    // The refreshes, soonest first, not yet given a frame and within how far ahead the strip
    // keeps frames; none when it is not paced or its frames ahead are all still waiting.
    virtual QList<Slot> openSlots() { return {}; }
    // Shows the frame at an open slot's refresh; false when it cannot, and the strip should go.
    // The frames of one openSlots go to the server together, with the last slot's frame (or with
    // the next openSlots), so that the server wakes once for them.
    virtual bool showAt(const QImage &frame, quint64 refresh) {
        Q_UNUSED(frame);
        Q_UNUSED(refresh);
        return false;
    }
};

} // namespace velmora
