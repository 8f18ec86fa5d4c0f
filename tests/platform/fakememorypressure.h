/*
 * A memory pressure source driven by hand: start() only sets a flag, and raise() emits the given
 * level.
 */
#pragma once

#include "platform/memorypressure.h"

namespace velmora {

// Raised by tests.
class FakeMemoryPressure : public MemoryPressureSource {
    Q_OBJECT
public:
    using MemoryPressureSource::MemoryPressureSource;
    void start() override { started = true; }
    void raise(Level level = Level::Warning) { emit pressure(level); }
    bool started = false;
};

} // namespace velmora
