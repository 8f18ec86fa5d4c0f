#include "ui/appstyle.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct Ink {
    int pixels = 0;      // painted at all
    int inTextColor = 0; // close to the button text colour
    qreal topX = -1;     // the middle of the topmost painted row, 0 (left) to 1 (right)
};

Ink inkOf(const QIcon &icon, const QColor &text) {
    const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    int topRow = -1;
    qreal topSum = 0;
    int topCount = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128)
                continue;
            if (ink.pixels++ == 0 || y == topRow) {
                topRow = y;
                topSum += x;
                ++topCount;
            }
            if (std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) + std::abs(c.blue() - text.blue()) <
                60)
                ++ink.inTextColor;
        }
    if (topCount > 0)
        ink.topX = topSum / topCount / (image.width() - 1);
    return ink;
}

// The menu bar's overflow arrow is drawn from the program's symbols instead of Qt's bitmaps: it
// must still be there, in the text colour, and point along the writing direction.
TEST(AppStyle, TheOverflowArrowsAreDrawnInTheTextColourAlongTheWritingDirection) {
    AppStyle style;
    const QColor text = QApplication::palette().color(QPalette::ButtonText);
    QWidget leftToRight;
    QWidget rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);

    const Ink forward =
        inkOf(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &leftToRight), text);
    const Ink backward =
        inkOf(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &rightToLeft), text);
    const Ink down = inkOf(style.standardIcon(QStyle::SP_ToolBarVerticalExtensionButton, nullptr, &leftToRight), text);
    for (const Ink &ink : {forward, backward, down}) {
        EXPECT_GT(ink.pixels, 8) << "an arrow is drawn";
        EXPECT_GT(ink.inTextColor, ink.pixels * 3 / 4) << "tinted to the button text";
    }
    // An arrow begins at its open side: ">" at the left of its top row, "<" at the right.
    EXPECT_LT(forward.topX, 0.5);
    EXPECT_GT(backward.topX, 0.5) << "right to left, it points the other way";

    // Everything else is the desktop style's own.
    EXPECT_FALSE(style.standardIcon(QStyle::SP_DialogOkButton).isNull());
}

} // namespace
