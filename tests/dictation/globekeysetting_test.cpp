// Whether a Right Ctrl tap also does something of its own, as the shortcut rows warn, and the way
// to the keyboard settings that change it.

#include "dictation/globekeysetting.h"
#include "platform/fakekeyeventtaps.h"
#include "platform/fakesettingspanes.h"
#include "platform/keyeventtap.h"
#include "platform/settingspanes.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct GlobeCase {
    const char *name;
    QStringList arguments;
    std::optional<bool> layoutSays;
    bool hasAction;
};

class GlobeKeySettingTest : public ::testing::TestWithParam<GlobeCase> {};

TEST_P(GlobeKeySettingTest, TheLaunchArgumentWinsAndAnUnknownLayoutCountsAsAnAction) {
    FakeKeyEventTaps taps;
    taps.fnHasAction = GetParam().layoutSays;
    FakeSettingsPanes panes;
    const GlobeKeySetting setting(taps, panes, GetParam().arguments);
    EXPECT_EQ(setting.globeKeyHasAction(), GetParam().hasAction);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobeKeySettingTest,
    ::testing::Values(
        GlobeCase{"PlainRightCtrl", {QStringLiteral("velmora")}, false, false},
        GlobeCase{"RightCtrlTypesSomethingElse", {QStringLiteral("velmora")}, true, true},
        // Nobody can tell (no display): warn rather than stay silent.
        GlobeCase{"NobodyCanTell", {}, std::nullopt, true},
        GlobeCase{"TheLaunchArgument", {QStringLiteral("velmora"), QStringLiteral("-globeKeyHasAction")}, false, true},
        // Only the exact argument counts, not one that merely starts the same.
        GlobeCase{"NotTheExactArgument",
                  {QStringLiteral("-globeKeyHasActionNot"), QStringLiteral("globeKeyHasAction")},
                  false,
                  false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GlobeKeySetting, OpensTheDesktopsKeyboardSettings) {
    FakeKeyEventTaps taps;
    FakeSettingsPanes panes;
    GlobeKeySetting(taps, panes, {}).openKeyboardSettings();
    EXPECT_EQ(panes.opened, QStringList{QStringLiteral("Keyboard")});
}

} // namespace
