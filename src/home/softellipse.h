#pragma once

class QColor;
class QPainter;
class QRectF;

namespace velmora {

// Fills an ellipse whose edge fades as the filled shape would under a Gaussian blur of sigma
// (in the painter's units), as one gradient over the area the blur reaches: the look of a
// blurred layer without drawing and blurring one. Exact for a circle; an ellipse's edge is as
// soft as a circle's of the same area.
void fillSoftEllipse(QPainter &painter, const QRectF &rect, const QColor &color, double sigma);

// The share of a disc of radius radius that a Gaussian of sigma, centred distance from the
// disc's centre, covers: the blurred disc's opacity there. The Gaussian is cut off at three
// sigmas, as a blur's kernel is.
double blurredDiscCoverage(double distance, double radius, double sigma);

} // namespace velmora
