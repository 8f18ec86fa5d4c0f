#pragma once

class QImage;

namespace velmora {

// Blurs an image in place with a Gaussian of the given standard deviation in pixels, in two
// separable passes over its premultiplied pixels, so transparent edges fade without dark fringes.
// Beyond the image's edges the pixels count as transparent.
void gaussianBlur(QImage &image, double sigma);

} // namespace velmora
