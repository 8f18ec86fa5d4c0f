#pragma once

// Fills upright capsules (rounded rectangles whose corner radius is half their width) straight
// into an image's pixels, antialiased, as QPainter would fill them. A frame of a few dozen small
// bars drawn at the display's rate costs most of its time in building and rasterising QPainter
// paths; a capsule's coverage of a pixel follows from the distance of the pixel's centre to its
// axis, with no path at all.

#include <QColor>
#include <QImage>
#include <QRectF>

namespace velmora {

class CapsuleRaster {
public:
    // The image must be premultiplied ARGB32; the rectangle is in its device pixels and no wider
    // than it is high. The colour is blended over what lies under it.
    static void fill(QImage &image, const QRectF &rect, const QColor &color);
};

} // namespace velmora
