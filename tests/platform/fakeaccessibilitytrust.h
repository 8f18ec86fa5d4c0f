#pragma once

#include "platform/accessibilitytrust.h"

namespace velmora {

// A trust state set by the test, counting the checks that asked for a prompt.
class FakeAccessibilityTrust : public AccessibilityTrust {
public:
    bool isTrusted(bool prompt) override {
        ++checks;
        if (prompt)
            ++prompts;
        return trusted;
    }
    bool trusted = false;
    int checks = 0;
    int prompts = 0;
};

} // namespace velmora
