/*
 * Checks the counts that SettingsAttention shows per settings category and in total. The counts
 * come from two sources, the states of the local model stores and the permissions for microphone
 * and accessibility, and the test changes one after the other to see the numbers follow. The
 * fixture prepares one store that becomes ready and one that cannot, so there is something to
 * count from the start.
 */
#include "workspace/settingsattention.h"

#include "core/defaults.h"
#include "models/localmodels.h"
#include "platform/accessibilitytrust.h"
#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakemicrophoneaccess.h"
#include "platform/fakesettingspanes.h"
#include "platform/fakesleepinhibitor.h"
#include "platform/microphoneaccess.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "speech/speechpermissions.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// A speech store whose one file is on disk and verifies; a text store whose file is missing.
class SettingsAttentionTest : public ::testing::Test {
protected:
    // Fills the setup before a test builds LocalModels from it. The models are therefore made in
    // the test body and not as a member.
    void SetUp() override {
        const QByteArray bytes("speech model");
        writeFile(home.dataHome() + "/Models/Speech/speech.bin", bytes);
        // Size and SHA-256 are computed from the very bytes written above, so the file passes
        // verification and the store can become ready.
        setup.speechManifests = {
            ModelManifest{QUrl("http://127.0.0.1:9/speech.bin"), "speech.bin", bytes.size(),
                          QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}};
        setup.speechFolder = home.dataHome() + "/Models/Speech";
        // No file is written for this one, so the text store stays unavailable and counts as one
        // failing store.
        setup.textManifests = {ModelManifest{QUrl("http://127.0.0.1:9/text.bin"), "text.bin", 10, QString(64, u'0')}};
        setup.textFolder = home.dataHome() + "/Models/Text";
        setup.spaceFolder = home.dataHome();
        // 32 shifted by 30 bits is 32 GiB. The cast comes first because the value does not fit a
        // 32-bit int.
        setup.machineMemory = [] { return quint64(32) << 30; };
    }

    TempHome home;
    Defaults defaults{QString()};
    LocalModels::Setup setup;
    FakeMicrophoneAccess microphone;
    FakeAccessibilityTrust trust;
    FakeSettingsPanes panes;
    FakeSleepInhibitor sleep;
};

} // namespace

TEST_F(SettingsAttentionTest, CountsFailingStoresAndMissingGrants) {
    LocalModels models(defaults, sleep, setup);
    // The state is settled only when the store's running operation has ended, so the test waits
    // before it asserts Ready.
    run(models.speech().operationEnded());
    ASSERT_EQ(models.speech().state(), ModelStore::State::Kind::Ready);
    ASSERT_EQ(models.text().state(), ModelStore::State::Kind::Unavailable);
    microphone.current = MicrophoneAccess::Status::Authorized;
    SpeechPermissions permissions(defaults, microphone, trust, panes);
    // The fakes are set beforehand, and this call makes the permissions take over their present
    // values.
    permissions.refresh();
    SettingsAttention attention(models, permissions);

    EXPECT_EQ(attention.count(SettingsCategory::Models), 1);
    EXPECT_EQ(attention.count(SettingsCategory::Permissions), 1); // Accessibility not trusted
    EXPECT_EQ(attention.count(SettingsCategory::General), 0);
    // One for the text store and one for accessibility; the authorised microphone adds nothing.
    EXPECT_EQ(attention.total(), 2);

    QSignalSpy changed(&attention, &SettingsAttention::changed);
    trust.trusted = true;
    permissions.refresh();
    // At least one signal is asked for, not an exact number, so a refresh may report more than
    // once.
    EXPECT_GE(changed.count(), 1);
    models.speech().setFailedForSpace();
    EXPECT_EQ(attention.count(SettingsCategory::Models), 2);
    // Accessibility no longer counts, but the speech store now fails beside the text store, so the
    // total is 2 + 0 where it was 1 + 1.
    EXPECT_EQ(attention.total(), 2);

    // Every microphone status but an authorised one counts.
    for (auto status : {MicrophoneAccess::Status::NotDetermined, MicrophoneAccess::Status::Restricted,
                        MicrophoneAccess::Status::Denied}) {
        microphone.current = status;
        permissions.refresh();
        // Accessibility stays trusted from above, so the single count comes from the microphone
        // alone.
        EXPECT_EQ(attention.count(SettingsCategory::Permissions), 1);
    }
}
