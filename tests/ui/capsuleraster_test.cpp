#include "ui/capsuleraster.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace velmora;

namespace {

struct Case {
    const char *name;
    QRectF rect;
    QColor color;
    QColor under = QColor(0xf2, 0xf2, 0xf7);
};

// How far a pixel's centre lies from the capsule's outline, in pixels: negative inside.
double outlineDistance(const QRectF &rect, int x, int y) {
    const double radius = rect.width() / 2;
    const double px = x + 0.5, py = y + 0.5;
    const double top = rect.top() + radius, bottom = rect.bottom() - radius;
    const double dy = py < top ? top - py : (py > bottom ? py - bottom : 0.0);
    const double dx = px - rect.center().x();
    return std::sqrt(dx * dx + dy * dy) - radius;
}

int channelDifference(QRgb p, QRgb q) {
    int largest = 0;
    for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
        largest = std::max(largest, std::abs(d));
    return largest;
}

} // namespace

// Whatever the size, place and colour, the capsule looks as QPainter fills the same rounded
// rectangle: the same inside, the same outside, and at the edges within a few steps of it.
TEST(CapsuleRaster, FillsAsQPainterFillsTheSameRoundedRectangle) {
    const QColor accent(0x0a, 0x84, 0xff);
    const Case cases[] = {
        {"a silent bar, whole pixels", QRectF(10, 8.5, 3, 3), accent},
        {"a low bar between pixels", QRectF(10.37, 7.2, 3, 5.6), accent},
        {"a full bar", QRectF(20.8, 0, 3, 20), accent},
        {"twice the size", QRectF(41.25, 3.1, 6, 33.8), accent},
        {"half faded", QRectF(5.5, 4, 3, 12), QColor(0x0a, 0x84, 0xff, 128)},
        {"cut by the left edge", QRectF(-1.4, 2, 3, 16), accent},
        {"cut by the right and bottom edges", QRectF(61.9, 30, 3, 14), accent},
        {"wider than three", QRectF(30.3, 2.7, 9.4, 14.2), QColor(0xff, 0x45, 0x3a)},
        {"wider than sixteen", QRectF(2.6, 1.4, 18.3, 37.1), accent},
        {"over transparent pixels", QRectF(12.6, 5.3, 3, 9.9), QColor(0x0a, 0x84, 0xff, 200), Qt::transparent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage expected(64, 40, QImage::Format_ARGB32_Premultiplied);
        expected.fill(c.under);
        QImage actual = expected.copy();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.color);
            const double radius = c.rect.width() / 2;
            painter.drawRoundedRect(c.rect, radius, radius);
        }
        CapsuleRaster::fill(actual, c.rect, c.color);
        int inside = 0;
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const double distance = outlineDistance(c.rect, x, y);
                const int difference = channelDifference(expected.pixel(x, y), actual.pixel(x, y));
                // Away from the outline, the very same pixels (up to rounding); on it, within
                // what QPainter's flattened curves differ from an exact coverage too.
                if (std::abs(distance) >= 1.0)
                    EXPECT_LE(difference, 1) << x << "," << y;
                else
                    EXPECT_LE(difference, 36) << x << "," << y;
                inside += distance <= -1.0 && actual.pixel(x, y) == expected.pixel(x, y) &&
                          actual.pixel(x, y) != c.under.rgba();
            }
        EXPECT_GT(inside, 0) << "the capsule's inside is filled";
    }
}
