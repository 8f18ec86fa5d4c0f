#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace velmora {

// Whether the program may watch global keys and send synthetic ones. On Linux that means an
// X11 display with the XTest extension; there is no system prompt to show.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    // The trust check; prompt asks the system to offer the grant where it can.
    virtual bool isTrusted(bool prompt) = 0;
};

// The real check against the X11 display named by DISPLAY (or the given one). A server offers
// XTest for as long as it runs, so its answer is kept; a display that could not be reached is
// asked again next time.
class X11AccessibilityTrust : public AccessibilityTrust {
public:
    explicit X11AccessibilityTrust(QString displayName = {});
    bool isTrusted(bool prompt) override;

private:
    static constexpr int kUnknown = -1;
    QString m_displayName;
    std::atomic<int> m_answer{kUnknown};
};

} // namespace velmora
