#include "home/softellipse.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

// Stops across the band where the edge fades: the opacity between them is drawn straight, which
// at this spacing stays within a level of 255 of the curve.
constexpr int kEdgeStops = 16;

} // namespace

double blurredDiscCoverage(double distance, double radius, double sigma) {
    if (sigma <= 0)
        return distance <= radius ? 1 : 0;
    const double reach = 3 * sigma;
    // Across the disc along the line through its centre, the Gaussian's weight at each point
    // times the share of the chord there within its reach.
    const double from = std::max(-radius, distance - reach);
    const double to = std::min(radius, distance + reach);
    if (from >= to)
        return 0;
    constexpr int steps = 48; // Simpson's rule: even
    const double h = (to - from) / steps;
    const double rootTwo = std::sqrt(2.0);
    // The Gaussian of the blur's kernel is cut at three sigmas and weighs one in all.
    const double kept = std::erf(3 / rootTwo);
    double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        const double x = from + i * h;
        const double along = (x - distance) / sigma;
        const double chord = std::min(std::sqrt(std::max(0.0, radius * radius - x * x)), reach);
        const double value = std::exp(-along * along / 2) * std::erf(chord / (sigma * rootTwo)) / kept;
        sum += value * (i == 0 || i == steps ? 1 : i % 2 == 1 ? 4 : 2);
    }
    const double coverage = sum * h / 3 / (sigma * std::sqrt(2 * std::numbers::pi)) / kept;
    return std::clamp(coverage, 0.0, 1.0);
}

void fillSoftEllipse(QPainter &painter, const QRectF &rect, const QColor &color, double sigma) {
    const double rx = rect.width() / 2;
    const double ry = rect.height() / 2;
    if (rx <= 0 || ry <= 0)
        return;
    // Drawn as a circle of the same area, stretched to the ellipse.
    const double radius = std::sqrt(rx * ry);
    const double outer = radius + 3 * std::max(sigma, 0.0);
    const double alpha = color.alphaF();
    QRadialGradient gradient(QPointF(0, 0), outer);
    const auto stop = [&](double at) {
        QColor c = color;
        c.setAlphaF(float(alpha * blurredDiscCoverage(at, radius, sigma)));
        gradient.setColorAt(std::clamp(at / outer, 0.0, 1.0), c);
    };
    const double fadeFrom = std::max(0.0, radius - 3 * sigma);
    if (fadeFrom > 0)
        stop(0);
    for (int i = 0; i < kEdgeStops; ++i)
        stop(fadeFrom + (outer - fadeFrom) * i / kEdgeStops);
    QColor clear = color;
    clear.setAlpha(0);
    gradient.setColorAt(1, clear);
    painter.save();
    painter.translate(rect.center());
    painter.scale(rx / radius, ry / radius);
    painter.fillRect(QRectF(-outer, -outer, 2 * outer, 2 * outer), gradient);
    painter.restore();
}

} // namespace velmora
