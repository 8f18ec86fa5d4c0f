#include "home/softellipse.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace velmora;

namespace {

QImage canvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// What a soft ellipse stands for: the shape filled sharp, then blurred by a Gaussian cut off at
// three sigmas, worked out here without shortcuts.
QImage blurredEllipse(QSize size, const QRectF &rect, const QColor &color, double sigma) {
    QImage sharp = canvas(size);
    {
        QPainter painter(&sharp);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addEllipse(rect);
        painter.fillPath(path, color);
    }
    const int reach = int(std::ceil(3 * sigma));
    std::vector<double> kernel;
    double total = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel.push_back(std::exp(-i * i / (2 * sigma * sigma)));
        total += kernel.back();
    }
    for (double &k : kernel)
        k /= total;
    const int w = size.width(), h = size.height();
    // Premultiplied channels, blurred along rows and then columns.
    std::vector<std::array<double, 4>> rows(size_t(w * h)), out(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::array<double, 4> sum{};
            for (int i = -reach; i <= reach; ++i) {
                if (x + i < 0 || x + i >= w)
                    continue;
                const QRgb p = sharp.pixel(x + i, y);
                const double k = kernel[size_t(i + reach)];
                sum[0] += k * qAlpha(p);
                sum[1] += k * qRed(p);
                sum[2] += k * qGreen(p);
                sum[3] += k * qBlue(p);
            }
            rows[size_t(y * w + x)] = sum;
        }
    }
    QImage blurred = canvas(size);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::array<double, 4> sum{};
            for (int i = -reach; i <= reach; ++i) {
                if (y + i < 0 || y + i >= h)
                    continue;
                for (int c = 0; c < 4; ++c)
                    sum[size_t(c)] += kernel[size_t(i + reach)] * rows[size_t((y + i) * w + x)][size_t(c)];
            }
            const auto level = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            const int a = level(sum[0]);
            blurred.setPixel(
                x, y, qRgba(std::min(level(sum[1]), a), std::min(level(sum[2]), a), std::min(level(sum[3]), a), a));
        }
    }
    return blurred;
}

QImage softEllipse(QSize size, const QRectF &rect, const QColor &color, double sigma) {
    QImage image = canvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    fillSoftEllipse(painter, rect, color, sigma);
    return image;
}

struct Shape {
    const char *name;
    QRectF rect;
    QColor color;
    double sigma;
};

// The Home landscape's glows: a firefly of six points blurred by two, and cloud puffs blurred by
// 1.5, at twice the pixels.
TEST(SoftEllipse, LooksLikeTheEllipseBlurred) {
    const Shape shapes[] = {
        {"firefly", QRectF(20.3, 20.6, 12, 12), QColor(255, 230, 120, 255), 4},
        {"faint firefly", QRectF(20, 20, 12, 12), QColor(180, 255, 140, 140), 4},
        {"round puff", QRectF(12.5, 10, 70, 70), QColor(255, 255, 255, 191), 3},
        {"wide puff", QRectF(10, 24.4, 120, 72), QColor(255, 255, 255, 191), 3},
        {"small puff", QRectF(10, 10, 50, 30), QColor(255, 255, 255, 191), 3},
    };
    const QSize size(150, 120);
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        const QImage expected = blurredEllipse(size, shape.rect, shape.color, shape.sigma);
        const QImage soft = softEllipse(size, shape.rect, shape.color, shape.sigma);
        int worst = 0;
        double total = 0, expectedAlpha = 0, softAlpha = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb e = expected.pixel(x, y), s = soft.pixel(x, y);
                const int d = std::max({std::abs(qAlpha(e) - qAlpha(s)), std::abs(qRed(e) - qRed(s)),
                                        std::abs(qGreen(e) - qGreen(s)), std::abs(qBlue(e) - qBlue(s))});
                worst = std::max(worst, d);
                total += d;
                expectedAlpha += qAlpha(e);
                softAlpha += qAlpha(s);
            }
        }
        // Within a sixteenth of full light at the worst pixel of the fading edge (a circle's is
        // exact; an ellipse's fades a little faster at its ends and slower at its sides), and the
        // same light in all.
        EXPECT_LE(worst, 16);
        EXPECT_LT(total / (size.width() * size.height()), 1.5);
        EXPECT_NEAR(softAlpha, expectedAlpha, 0.02 * expectedAlpha);
        // Premultiplied pixels never hold a colour above their alpha.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = soft.pixel(x, y);
                ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p));
            }
        }
    }
}

TEST(SoftEllipse, CoverageOfABlurredDisc) {
    // Deep inside a wide disc all of it, at its edge half, three sigmas out nothing.
    EXPECT_NEAR(blurredDiscCoverage(0, 30, 1.5), 1.0, 1e-6);
    EXPECT_NEAR(blurredDiscCoverage(30, 30, 1.5), 0.5, 0.02);
    EXPECT_EQ(blurredDiscCoverage(34.6, 30, 1.5), 0.0);
    // A disc smaller than the blur keeps its weight but spreads it: its centre dims.
    const double centre = blurredDiscCoverage(0, 3, 2);
    EXPECT_GT(centre, 0.5);
    EXPECT_LT(centre, 0.8);
    // Falling with distance.
    double last = 1;
    for (double d = 0; d < 9; d += 0.25) {
        const double now = blurredDiscCoverage(d, 3, 2);
        EXPECT_LE(now, last + 1e-9) << d;
        last = now;
    }
    // Unblurred, the disc is sharp.
    EXPECT_EQ(blurredDiscCoverage(2.9, 3, 0), 1.0);
    EXPECT_EQ(blurredDiscCoverage(3.1, 3, 0), 0.0);
}

TEST(SoftEllipse, NothingForAnEmptyRectangle) {
    const QImage image = softEllipse(QSize(20, 20), QRectF(5, 5, 0, 8), Qt::white, 2);
    EXPECT_EQ(image, canvas(QSize(20, 20)));
}

} // namespace
