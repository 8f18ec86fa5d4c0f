#pragma once

#include "platform/keyboardstate.h"

namespace velmora {

// A modifier state the test sets, counting the checks.
class FakeKeyboardState : public KeyboardState {
public:
    bool modifiersReleased() override {
        ++checks;
        return !held;
    }
    bool held = false;
    int checks = 0;
};

} // namespace velmora
