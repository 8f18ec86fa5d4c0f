/*
 * Maps recorder levels to bar heights and shifts them through a fixed row at a steady cadence.
 */
#include "recording/levelhistory.h"

#include <algorithm>
#include <cmath>

namespace velmora {

double LevelHistory::target(double level) {
    if (std::isnan(level))
        return 0;
    return std::clamp((level - 0.25) / 0.55, 0.0, 1.0);
}

double LevelHistory::step(double now, double target) {
    const double since = now - m_lastStep;
    if (since >= kPeriod) {
        std::move(m_values.begin() + 1, m_values.end(), m_values.begin());
        m_values.back() = target;
        // With the last step at 1.00, a call at 1.10 records 1.08, so lateness does not add up,
        // and returns 0.25.
        m_lastStep = since < 2 * kPeriod ? m_lastStep + kPeriod : now;
    }
    return std::min((now - m_lastStep) / kPeriod, 1.0);
}

} // namespace velmora
