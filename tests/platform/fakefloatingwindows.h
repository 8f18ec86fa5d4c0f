#pragma once

#include "platform/fakeframestrip.h"
#include "platform/floatingwindows.h"

namespace velmora {

class FakeFloatingWindows : public FloatingWindows {
public:
    void keepAboveEverywhere(quint64 windowId) override { kept.append(windowId); }
    bool isCompositing() override { return compositing; }
    std::unique_ptr<FrameStrip> frameStrip(quint64 windowId, const QRect &rect) override {
        if (!makesStrips)
            return nullptr;
        auto record = std::make_shared<FakeFrameStrip::Record>();
        record->windowId = windowId;
        record->rect = rect;
        strips.push_back(record);
        return std::make_unique<FakeFrameStrip>(record, pacedBy, refreshSeconds);
    }
    QList<quint64> kept;
    bool compositing = true;
    // Strips are made only when set; each one made, newest last.
    bool makesStrips = false;
    std::vector<std::shared_ptr<FakeFrameStrip::Record>> strips;
    // Strips made while set are paced by this clock (seconds), a refresh every refreshSeconds.
    std::function<double()> pacedBy;
    double refreshSeconds = 1.0 / 60;
};

} // namespace velmora
