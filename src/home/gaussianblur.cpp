#include "home/gaussianblur.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

std::vector<float> kernelOf(double sigma) {
    const int radius = int(std::ceil(3 * sigma));
    const int size = 2 * radius + 1;
    std::vector<float> kernel(size_t(size), 0.0f);
    double sum = 0;
    for (size_t k = 0; k < kernel.size(); ++k) {
        const int i = int(k) - radius;
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[k] = float(w);
        sum += w;
    }
    for (float &w : kernel)
        w = float(w / sum);
    return kernel;
}

int channel(float v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

// One pass along rows (step 1) or columns (step = stride in pixels), from src into dst. Most of
// a layer is transparent: where the kernel covers only transparent pixels the sum is nothing,
// so a count of the others under the kernel skips it.
void blurLine(const QRgb *src, QRgb *dst, int length, qsizetype step, const std::vector<float> &kernel) {
    const int radius = int(kernel.size() / 2);
    int covered = 0;
    for (int j = 0; j < std::min(radius, length); ++j)
        covered += src[j * step] != 0;
    for (int i = 0; i < length; ++i) {
        if (i + radius < length)
            covered += src[(i + radius) * step] != 0;
        if (i - radius - 1 >= 0)
            covered -= src[(i - radius - 1) * step] != 0;
        if (covered == 0) {
            dst[i * step] = 0;
            continue;
        }
        float a = 0, r = 0, g = 0, b = 0;
        const int from = std::max(0, i - radius);
        const int to = std::min(length - 1, i + radius);
        for (int j = from; j <= to; ++j) {
            const QRgb p = src[j * step];
            const int k = j - i + radius;
            const float w = kernel[size_t(k)];
            a += w * float(qAlpha(p));
            r += w * float(qRed(p));
            g += w * float(qGreen(p));
            b += w * float(qBlue(p));
        }
        // Rounding each channel alone can leave a colour above its alpha; premultiplied pixels
        // must not.
        const int alpha = channel(a);
        dst[i * step] =
            qRgba(std::min(channel(r), alpha), std::min(channel(g), alpha), std::min(channel(b), alpha), alpha);
    }
}

} // namespace

void gaussianBlur(QImage &image, double sigma) {
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto kernel = kernelOf(sigma);
    const int w = image.width();
    const int h = image.height();
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    QImage scratch(image.size(), image.format());
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    auto *tmp = reinterpret_cast<QRgb *>(scratch.bits());
    for (int y = 0; y < h; ++y)
        blurLine(pixels + y * stride, tmp + y * stride, w, 1, kernel);
    for (int x = 0; x < w; ++x)
        blurLine(tmp + x, pixels + x, h, stride, kernel);
}

} // namespace velmora
