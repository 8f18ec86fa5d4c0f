#pragma once

#include "platform/keysender.h"

namespace velmora {

// Records the chord's halves with their times; the test plays the focused program through the
// hooks (a paste on press).
class FakeKeySender : public KeySender {
public:
    std::optional<PasteChord> preparePasteChord() override {
        ++prepares;
        if (!available)
            return std::nullopt;
        return PasteChord{37, 55};
    }
    void pressPasteChord(const PasteChord &) override {
        presses.push_back(std::chrono::steady_clock::now());
        if (onPress)
            onPress();
    }
    void releasePasteChord(const PasteChord &) override {
        releases.push_back(std::chrono::steady_clock::now());
        if (onRelease)
            onRelease();
    }
    bool available = true;
    int prepares = 0;
    std::vector<std::chrono::steady_clock::time_point> presses, releases;
    std::function<void()> onPress, onRelease;
};

} // namespace velmora
