/*
 * Blurs small premultiplied images in place with gaussianBlur and reads the pixels back, so no
 * stored reference picture is needed. The checks cover three properties: alpha spreads
 * symmetrically with its total kept, colour channels stay within alpha, and a sigma of zero leaves
 * the image as it was.
 */
#include "home/gaussianblur.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// An odd size puts the pixel exactly in the middle: size 9 sets (4, 4), with four clear pixels on
// every side.
QImage dot(int size, QRgb color) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(size / 2, size / 2, color);
    return image;
}

long alphaSum(const QImage &image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

TEST(GaussianBlur, SpreadsAPointEvenlyAndKeepsItsWeight) {
    for (const double sigma : {1.0, 1.5, 3.0}) {
        SCOPED_TRACE(sigma);
        // An opaque 3 × 3 block in the middle of a transparent field.
        QImage image(41, 41, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 19; y <= 21; ++y)
            for (int x = 19; x <= 21; ++x)
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
        const long before = alphaSum(image);
        gaussianBlur(image, sigma);
        const QRgb centre = image.pixel(20, 20);
        EXPECT_LT(qAlpha(centre), 255);
        EXPECT_GT(qAlpha(centre), 0);
        // Symmetric about the centre, falling off with distance.
        EXPECT_EQ(image.pixel(18, 20), image.pixel(22, 20));
        EXPECT_EQ(image.pixel(20, 18), image.pixel(20, 22));
        EXPECT_GE(qAlpha(image.pixel(21, 20)), qAlpha(image.pixel(22, 20)));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // The block holds 9 × 255 = 2295, so the sum may drift by about 115 through rounding to
        // whole alpha values. It lies 19 pixels from the edges, over six sigmas even at 3, so next
        // to nothing spills out.
        EXPECT_NEAR(double(alphaSum(image)), double(before), 0.05 * double(before));
    }
}

TEST(GaussianBlur, KeepsPixelsPremultipliedAndFlatAreasFlat) {
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    // This fill overload stores the value unconverted, so the channels must already be
    // premultiplied: 40, 80 and 120 all fit under alpha 160.
    image.fill(qRgba(40, 80, 120, 160));
    gaussianBlur(image, 2);
    // Away from the edges, where transparency creeps in, a flat colour stays as it was.
    EXPECT_EQ(image.pixel(15, 15), qRgba(40, 80, 120, 160));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const QRgb p = image.pixel(x, y);
            ASSERT_LE(qRed(p), qAlpha(p));
            ASSERT_LE(qGreen(p), qAlpha(p));
            ASSERT_LE(qBlue(p), qAlpha(p));
        }
    }
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 160);
}

TEST(GaussianBlur, NoRadiusChangesNothing) {
    QImage image = dot(9, qRgba(255, 0, 0, 255));
    // QImage shares its pixels until one copy is written to, so this one keeps the old values
    // whatever the blur does.
    const QImage before = image;
    gaussianBlur(image, 0);
    EXPECT_EQ(image, before);
}

} // namespace
