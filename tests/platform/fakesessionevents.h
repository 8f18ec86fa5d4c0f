/*
 * Emits session interruptions on demand through post(), while start() only notes that it was
 * called.
 */
#pragma once

#include "platform/sessionevents.h"

namespace velmora {

class FakeSessionEvents : public SessionEvents {
    Q_OBJECT
public:
    using SessionEvents::SessionEvents;
    void start() override { started = true; }
    void post(Kind kind) { emit interrupted(kind); }
    bool started = false;
};

} // namespace velmora
