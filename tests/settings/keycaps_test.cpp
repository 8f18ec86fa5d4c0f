/*
 * Checks that key caps keep a minimum square size that follows the text size, stand side by side
 * with a fixed gap, and take no room without keys.
 */
#include "settings/keycaps.h"

#include "ui/environment.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(KeyCapsTest, CapsAreAtLeastSquareAndGrowWithTextSize) {
    QWidget root;
    auto *caps = new KeyCaps({QStringLiteral("Ctrl"), QStringLiteral("K"), QStringLiteral("K")}, &root);
    const QList<std::pair<TextSize, int>> sizes = {
        {TextSize::Standard, 20}, {TextSize::Large, 24}, {TextSize::Larger, 28}, {TextSize::Largest, 28}};
    for (const auto &[size, minimum] : sizes) {
        Environment::setTextSize(&root, size);
        const QList<QRect> rects = caps->capRects();
        ASSERT_EQ(rects.size(), 3);
        EXPECT_EQ(rects[1].size(), QSize(minimum, minimum)); // a one-letter cap is square
        EXPECT_GT(rects[0].width(), minimum);                // "Ctrl" is wider
        // QRect::right() is the last column inside a cap, so 1 leads past it and 2 is the gap.
        EXPECT_EQ(rects[2].left(), rects[1].right() + 1 + 2);
    }
    caps->setKeys({});
    EXPECT_EQ(caps->sizeHint(), QSize(0, 0));
}
