/*
 * Checks a segmented control that only reports clicks: the selection changes when its owner sets
 * the index, not when a segment is pressed. It also covers segments shown as symbols, which carry
 * their title as a tip and grow with the text size.
 */
#include "settings/settingssegmented.h"

#include "settings/symboltip.h"
#include "ui/environment.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;

TEST(SettingsSegmentedTest, ClickReportsTheIndexAndOnlyTheOwnerSelects) {
    SettingsSegmented control(QStringLiteral("Appearance"));
    control.setOptions({{"System", std::nullopt}, {"Light", std::nullopt}, {"Dark", std::nullopt}});
    // With three options the valid indexes are 0 to 2, so 7 must leave each segment unchecked.
    control.setSelectedIndex(7); // none of the options
    control.show();
    for (int i = 0; i < control.count(); ++i)
        EXPECT_FALSE(control.segment(i)->isChecked());
    QSignalSpy activated(&control, &SettingsSegmented::activated);
    QTest::mouseClick(control.segment(2), Qt::LeftButton);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().first().toInt(), 2);
    EXPECT_FALSE(control.segment(2)->isChecked()); // until the owner sets it
    control.setSelectedIndex(2);
    EXPECT_TRUE(control.segment(2)->isChecked());
    // An ordinary checkable button would switch itself off here. The segment stays checked, yet
    // the click is still reported, which brings the count to two.
    QTest::mouseClick(control.segment(2), Qt::LeftButton);
    EXPECT_TRUE(control.segment(2)->isChecked());
    EXPECT_EQ(activated.count(), 2);
}

TEST(SettingsSegmentedTest, SymbolSegmentsCarryTheirTitleAsTipAndScale) {
    QWidget root;
    auto *control = new SettingsSegmented(QStringLiteral("Appearance"), &root);
    control->setOptions({{"System", QStringLiteral("circle.lefthalf.filled")}, {"Light", QStringLiteral("sun.max")}});
    EXPECT_EQ(SymbolTip::title(control->segment(1)), QStringLiteral("Light"));
    const QList<std::tuple<TextSize, int, int>> sizes = {{TextSize::Standard, 32, 24},
                                                         {TextSize::Large, 36, 28},
                                                         {TextSize::Larger, 40, 32},
                                                         {TextSize::Largest, 48, 36}};
    for (const auto &[size, width, height] : sizes) {
        // The size is set on the parent, so this also shows that the control follows its
        // surroundings.
        Environment::setTextSize(&root, size);
        EXPECT_EQ(control->segment(0)->sizeHint(), QSize(width, height));
    }

    SettingsSegmented text(QStringLiteral("Text size"));
    text.setOptions({{"Large", std::nullopt}});
    EXPECT_FALSE(SymbolTip::title(text.segment(0)));
}
