/*
 * Reports the scheme a test chooses; set() stores it before emitting, so a slot that calls
 * scheme() reads the new value.
 */
#pragma once

#include "platform/desktopappearance.h"

namespace velmora {

class FakeDesktopAppearance : public DesktopAppearance {
    Q_OBJECT
public:
    using DesktopAppearance::DesktopAppearance;
    Scheme scheme() const override { return current; }
    void set(Scheme scheme) {
        current = scheme;
        emit schemeChanged();
    }
    Scheme current = Scheme::NoPreference;
};

} // namespace velmora
