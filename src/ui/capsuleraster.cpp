#include "ui/capsuleraster.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {

void CapsuleRaster::fill(QImage &image, const QRectF &rect, const QColor &color) {
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const double radius = rect.width() / 2;
    if (radius <= 0 || rect.height() < rect.width() || color.alpha() == 0)
        return;
    // The axis runs between the centres of the two end caps: every point of the capsule lies
    // within the radius of it.
    const double axisX = rect.center().x();
    const double axisTop = rect.top() + radius;
    const double axisBottom = rect.bottom() - radius;
    const int left = std::max(0, static_cast<int>(std::floor(rect.left())));
    const int right = std::min(image.width(), static_cast<int>(std::ceil(rect.right())));
    const int top = std::max(0, static_cast<int>(std::floor(rect.top())));
    const int bottom = std::min(image.height(), static_cast<int>(std::ceil(rect.bottom())));
    const QRgb source = color.rgba64().premultiplied().toArgb32();
    // c · a / 255, rounded, in integers.
    const auto scale = [](uint c, uint a) {
        const uint t = c * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    // A pixel whose centre lies on the outline is half covered; coverage runs linearly over the
    // pixel's width on either side, which is exact along the straight sides. In 255ths, rounded
    // (never negative, so adding a half and truncating rounds).
    const auto coverage = [&](int x, double dy) {
        const double dx = x + 0.5 - axisX;
        return static_cast<uint>(std::clamp((radius + 0.5 - std::sqrt(dx * dx + dy * dy)) * 255.0 + 0.5, 0.0, 255.0));
    };
    // Rows along the straight sides are all alike: their coverage is worked out once.
    constexpr int kStraightColumns = 16;
    std::array<uint, kStraightColumns> straight{};
    const bool shareStraight = right - left <= kStraightColumns;
    bool straightKnown = false;
    for (int y = top; y < bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double centreY = y + 0.5;
        const double dy = centreY < axisTop ? axisTop - centreY : (centreY > axisBottom ? centreY - axisBottom : 0.0);
        const bool useStraight = shareStraight && dy == 0.0;
        if (useStraight && !straightKnown) {
            for (int x = left; x < right; ++x)
                straight[static_cast<size_t>(x - left)] = coverage(x, 0.0);
            straightKnown = true;
        }
        for (int x = left; x < right; ++x) {
            const uint cover = useStraight ? straight[static_cast<size_t>(x - left)] : coverage(x, dy);
            if (cover == 0)
                continue;
            // Wholly covered by an opaque colour: the blend below would give the colour itself.
            if (cover == 255 && qAlpha(source) == 255) {
                line[x] = source;
                continue;
            }
            const uint alpha = scale(qAlpha(source), cover);
            const uint keep = 255 - alpha;
            const QRgb under = line[x];
            line[x] = qRgba(static_cast<int>(scale(qRed(source), cover) + scale(qRed(under), keep)),
                            static_cast<int>(scale(qGreen(source), cover) + scale(qGreen(under), keep)),
                            static_cast<int>(scale(qBlue(source), cover) + scale(qBlue(under), keep)),
                            static_cast<int>(alpha + scale(qAlpha(under), keep)));
        }
    }
}

} // namespace velmora
