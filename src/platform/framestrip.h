#pragma once

// A small rectangle of a floating window that shows the frames sent to it whole, over the
// window's own painting. Qt's X11 backing store hands every paint to the server in shared memory
// and, before painting the same pixels again, waits for the server to have read them: at the
// display's rate that round trip costs more than drawing the dictation pill's waveform. A strip
// of a few thousand pixels is cheaper sent inside the request, with nothing to wait for.
// Main thread only.

#include <QImage>
#include <QRect>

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
};

// Keeps what its strip was given in a record that outlives it, for tests to read.
class FakeFrameStrip : public FrameStrip {
public:
    struct Record {
        quint64 windowId = 0;
        QRect rect;
        int frames = 0;
        QImage last;
        bool open = true;
    };
    explicit FakeFrameStrip(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    ~FakeFrameStrip() override { m_record->open = false; }
    void setGeometry(const QRect &rect) override { m_record->rect = rect; }
    bool show(const QImage &frame) override {
        if (frame.size() != m_record->rect.size())
            return false;
        ++m_record->frames;
        m_record->last = frame.copy();
        return true;
    }

private:
    std::shared_ptr<Record> m_record;
};

} // namespace velmora
