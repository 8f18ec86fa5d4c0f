/*
 * Checks the pane that shows the microphone and accessibility permissions, at two levels. The row
 * functions are static, so each state is compared with its text and action without building a
 * pane. The other tests click the pane's buttons over the fixture's fakes and follow the result
 * through SpeechPermissions back to the labels and buttons.
 */
#include "settings/permissionsettings.h"

#include "settingsfixture.h"
#include "ui/button.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {
using Status = SpeechPermissions::MicrophoneStatus;
using Action = PermissionSettings::Action;
} // namespace

TEST(PermissionSettingsRows, EachStateOffersItsOneAction) {
    // Status(7) matches none of the four states named before it, and still has to give a readable
    // row with a way to the system settings.
    const QList<std::tuple<Status, QString, Action>> microphone = {
        {Status::NotDetermined, "Not allowed", Action::RequestMicrophone},
        {Status::Restricted, "Restricted by the system", Action::None},
        {Status::Denied, "Not allowed", Action::OpenMicrophoneSettings},
        {Status::Authorized, "Allowed", Action::None},
        {Status(7), "Unavailable", Action::OpenMicrophoneSettings},
    };
    for (const auto &[status, text, action] : microphone)
        EXPECT_EQ(PermissionSettings::microphoneRow(status), (PermissionSettings::RowState{text, action}))
            << int(status);
    EXPECT_EQ(PermissionSettings::accessibilityRow(true), (PermissionSettings::RowState{"Allowed", Action::None}));
    EXPECT_EQ(PermissionSettings::accessibilityRow(false),
              (PermissionSettings::RowState{"Not allowed", Action::RequestAccessibility}));
}

TEST(PermissionSettingsPane, AllowAccessWaitsForTheAnswerAndShowsIt) {
    SettingsFixture f;
    PermissionSettings pane(f.services());
    pane.show();
    EXPECT_EQ(pane.microphoneStatus(), QStringLiteral("Not allowed"));
    EXPECT_EQ(pane.microphoneButton()->text(), QStringLiteral("Allow Access…"));
    QTest::mouseClick(pane.microphoneButton(), Qt::LeftButton);
    // Polled, as the request may start after the click has returned. The fake holds its answer
    // until answer() is called, which leaves time to see the button disabled.
    QTRY_VERIFY(f.permissions->requestingMicrophone());
    EXPECT_FALSE(pane.microphoneButton()->isEnabled());
    f.microphone.answer(false);
    // “Not allowed” is the text both before the request and after a refusal, so the button's text
    // is what shows that the answer arrived.
    QTRY_COMPARE(pane.microphoneButton()->text(), QStringLiteral("Open Settings…"));
    EXPECT_TRUE(pane.microphoneButton()->isEnabled());
    QTest::mouseClick(pane.microphoneButton(), Qt::LeftButton);
    EXPECT_EQ(f.panes.opened, QStringList{QString::fromLatin1(SpeechPermissions::kMicrophonePane)});
}

TEST(PermissionSettingsPane, AccessibilityPromptsOnceThenOpensSettings) {
    SettingsFixture f;
    PermissionSettings pane(f.services());
    pane.show();
    QTest::mouseClick(pane.accessibilityButton(), Qt::LeftButton);
    EXPECT_EQ(f.trust.prompts, 1);
    EXPECT_TRUE(f.panes.opened.isEmpty());
    // The first prompt left trust ungranted, so the same button now leads to the settings pane.
    QTest::mouseClick(pane.accessibilityButton(), Qt::LeftButton);
    EXPECT_EQ(f.panes.opened, QStringList{QString::fromLatin1(SpeechPermissions::kAccessibilityPane)});
    f.trust.trusted = true;
    f.microphone.current = Status::Authorized;
    // Setting the fakes' fields notifies nobody; refresh() carries both new values to the pane.
    f.permissions->refresh();
    EXPECT_EQ(pane.accessibilityStatus(), QStringLiteral("Allowed"));
    EXPECT_EQ(pane.microphoneStatus(), QStringLiteral("Allowed"));
    EXPECT_TRUE(pane.accessibilityButton()->isHidden());
    EXPECT_TRUE(pane.microphoneButton()->isHidden());
}
