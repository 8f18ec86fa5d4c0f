/*
 * Reports secure input from a settable flag and counts the checks; both are atomic, so threads can
 * share them.
 */
#pragma once

#include "platform/secureinput.h"

namespace velmora {

class FakeSecureInput : public SecureInput {
public:
    bool isEnabled() override {
        ++checks;
        return enabled;
    }
    std::atomic<bool> enabled = false;
    std::atomic<int> checks = 0;
};

} // namespace velmora
