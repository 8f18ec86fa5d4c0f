#pragma once

#include "platform/keycapture.h"

namespace velmora {

// For windows without a display: an event with a native scan code is read as X11's; one without
// (as tests send them) by its Qt key on a US layout, Ctrl being the left one.
class FakeKeyCapture : public KeyCapture {
public:
    std::optional<int> virtualKey(const QKeyEvent &event) const override;
};

} // namespace velmora
