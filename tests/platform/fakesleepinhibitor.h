/*
 * Tracks sleep holds with two counters: begin() raises one, a hold's destructor raises the other,
 * and active() is the difference.
 */
#pragma once

#include "platform/sleepinhibitor.h"

namespace velmora {

// Counts the holds it hands out.
class FakeSleepInhibitor : public SleepInhibitor {
public:
    std::unique_ptr<Hold> begin(const QString &reason) override {
        ++begun;
        lastReason = reason;
        return std::make_unique<FakeHold>(*this);
    }
    int active() const { return begun - ended; }

    int begun = 0;
    int ended = 0;
    QString lastReason;

private:
    struct FakeHold : Hold {
        explicit FakeHold(FakeSleepInhibitor &owner) : owner(owner) {}
        ~FakeHold() override { ++owner.ended; }
        // A plain reference, so the inhibitor must outlive its holds.
        FakeSleepInhibitor &owner;
    };
};

} // namespace velmora
