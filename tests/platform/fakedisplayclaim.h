#pragma once

#include "platform/displayclaim.h"

#include <functional>
#include <memory>

namespace velmora {

// One display that several fake claims contend for, as copies on one X display do.
struct FakeDisplay {
    DisplayClaim *holder = nullptr;
    // How often a copy asked the holder to come forward.
    int asks = 0;
    // Runs in the asking copy before the holder answers (a test lets the holder go here).
    std::function<void()> beforeAnswer;
};

class FakeDisplayClaim : public DisplayClaim {
    Q_OBJECT
public:
    // Without a display, there is nothing to claim.
    explicit FakeDisplayClaim(std::shared_ptr<FakeDisplay> display = nullptr) : m_display(std::move(display)) {}
    ~FakeDisplayClaim() override { release(); }

    Outcome claim() override {
        if (!m_display)
            return Outcome::NoDisplay;
        if (!m_display->holder)
            m_display->holder = this;
        return m_display->holder == this ? Outcome::Claimed : Outcome::HeldByAnother;
    }
    Answer askHolderToActivate(std::chrono::milliseconds) override {
        if (!m_display)
            return Answer::None;
        ++m_display->asks;
        if (m_display->beforeAnswer)
            m_display->beforeAnswer();
        DisplayClaim *holder = m_display->holder;
        if (!holder || holder == this)
            return Answer::None;
        if (holder->isQuitting())
            return Answer::Quitting;
        emit holder->activationRequested();
        return Answer::Activated;
    }
    // As the copy's end lets go of the display.
    void release() {
        if (m_display && m_display->holder == this)
            m_display->holder = nullptr;
    }

private:
    std::shared_ptr<FakeDisplay> m_display;
};

} // namespace velmora
