#pragma once

#include "platform/keyeventtap.h"

namespace velmora {

// Taps that run on the caller's thread: the test hands events to the live taps.
class FakeKeyEventTaps : public KeyEventTaps {
public:
    FakeKeyEventTaps();
    ~FakeKeyEventTaps() override;
    std::unique_ptr<KeyEventTap> create(Kind kind, KeyTapHandler &handler) override;
    std::optional<bool> fnKeyHasAction() override { return fnHasAction; }

    bool isRunning(Kind kind) const;
    // Taps of the kind made so far.
    int created(Kind kind) const;
    // Hands the event to the live tap of the kind; its answer, or none without a tap.
    std::optional<bool> send(Kind kind, const KeyTapEvent &event);
    // A bare fn tap: fn down, fn up.
    void tapFn();
    // Escape down and up without modifiers; whether the down was swallowed.
    std::optional<bool> pressEscape();

    // Kinds whose taps the system refuses.
    std::vector<Kind> refused;
    std::optional<bool> fnHasAction = false;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace velmora
