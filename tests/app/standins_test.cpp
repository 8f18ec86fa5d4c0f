#include "app/appplatform.h"
#include "app/appservices.h"
#include "app/appsettings.h"
#include "app/fakeappplatform.h"
#include "app/standins.h"
#include "core/defaults.h"
#include "platform/fakesleepinhibitor.h"
#include "platform/sleepinhibitor.h"
#include "settings/modelprogressbar.h"
#include "settings/modelsettings.h"
#include "settings/settingsrow.h"
#include "settings/settingsview.h"
#include "speech/speechhelperclient.h"
#include "support/testsupport.h"
#include "ui/button.h"
#include "workspace/appnavigation.h"
#include "workspace/settingsattention.h"
#include "workspace/textmodelreadiness.h"

#include <QProcess>
#include <QTest>

using namespace velmora;

namespace {
// The stand-in model hub on a free loopback port.
class Hub {
public:
    // Blocks until the process has written its address to the file, and drops the surrounding
    // white space. The result of the wait is not looked at here, so a test asserts that url() is
    // not empty before it goes on.
    explicit Hub(const test::TempHome &home) {
        const QString urlFile = home.path() + QStringLiteral("/hub.url");
        m_process.start(test::helperPath(QStringLiteral("velmora-model-hub")), {QStringLiteral("--url-file"), urlFile});
        test::waitUntil([&] { return QFile::exists(urlFile); });
        m_url = QString::fromUtf8(test::readFile(urlFile)).trimmed();
    }
    // Runs also when an ASSERT leaves the test early, so the process does not outlive its test.
    ~Hub() { test::endProcess(m_process); }
    const QString &url() const { return m_url; }

private:
    QProcess m_process;
    QString m_url;
};
} // namespace

// The stand-in hub serves exactly the files the stand-in manifests describe: both stores
// download, verify by size and SHA-256, and become ready, in folders of their own.
TEST(StandIns, ModelsDownloadFromTheStandInHubAndVerify) {
    // Declared before the hub and so destroyed after it: the process is ended while the home
    // holding its URL file still exists.
    test::TempHome home;
    Hub hub(home);
    ASSERT_FALSE(hub.url().isEmpty());
    Defaults defaults{QString()};
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelManifests"), QStringLiteral("standIn"),
                           QStringLiteral("-modelHubURL"), hub.url()});
    ASSERT_TRUE(StandIns::usesStandInModels(defaults));
    FakeSleepInhibitor inhibitor;
    LocalModels models(defaults, inhibitor,
                       StandIns::modelSetup(defaults, test::helperPath(SpeechHelperClient::kStandInExecutableName)));
    EXPECT_TRUE(models.meetsMemoryRequirement());
    // The stores may be at work right after construction; the download is asked for only once
    // neither has an operation under way.
    ASSERT_TRUE(test::waitUntil([&] { return !models.speech().hasOperation() && !models.text().hasOperation(); }));
    models.download();
    // A failure message ends the wait as well as success does, so a failed download is reported by
    // the next assertion without waiting out the 120 seconds. When neither comes, the states of
    // both stores are printed.
    ASSERT_TRUE(test::waitUntil([&] { return models.isReady() || models.failureMessage(); }, std::chrono::seconds(120)))
        << models.speech().state().toString().toStdString() << " " << models.text().state().toString().toStdString();
    ASSERT_TRUE(models.isReady()) << models.failureMessage().value_or(QString()).toStdString();
    const auto text = models.text().readyFileURLs();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->first().contains(QStringLiteral("/Models/StandIn/Text/velmora-standin-writing.bin")));
    // The downloaded speech model loads in the stand-in speech engine.
    const auto speech = models.speech().readyFileURLs();
    ASSERT_TRUE(speech.has_value());
    SpeechHelperClient helper(test::helperPath(SpeechHelperClient::kStandInExecutableName));
    const QString model =
        speech->first().startsWith(QLatin1String("file:")) ? QUrl(speech->first()).toLocalFile() : speech->first();
    EXPECT_NO_THROW(test::run(helper.load(model, QUuid::createUuid())));
    EXPECT_TRUE(helper.isLoaded());
    test::run(helper.terminate());
    // The real manifests stay as they are.
    EXPECT_NE(LocalModels::Setup::standard(defaults).speechManifests.front().filename,
              StandIns::speechManifests(QUrl(hub.url())).front().filename);
}

// A fresh install as the program assembles it: Download All in the Models pane fetches both
// stores from the stand-in hub, the pane showing the progress on its way, and the writing tools
// and Settings then have nothing left to ask for.
TEST(StandIns, TheModelsPaneDownloadsBothStoresFromTheStandInHub) {
    test::TempHome home;
    Hub hub(home);
    ASSERT_FALSE(hub.url().isEmpty());
    Defaults defaults{QString()};
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelManifests"), QStringLiteral("standIn"),
                           QStringLiteral("-modelHubURL"), hub.url()});
    // Only the Library's folder and the language are set; the other options keep their defaults,
    // helper paths included.
    AppServices::Options options;
    options.libraryRoot = home.path() + QStringLiteral("/Library");
    options.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
    AppServices services(defaults, fakeAppPlatform(), options);
    LocalModels &models = services.models();
    ASSERT_TRUE(test::waitUntil([&] { return !models.speech().hasOperation() && !models.text().hasOperation(); }));
    // The starting point for the checks at the end: nothing is ready and Settings counts something
    // to attend to under "models", a count that has to fall to 0.
    ASSERT_FALSE(models.isReady());
    EXPECT_GT(services.settingsAttention().count(QStringLiteral("models")), 0);

    services.navigation().openSettings(SettingsCategory::Models);
    SettingsView view(services.settingsServices());
    view.resize(1000, 700);
    view.show();
    // The cast gives null for a pane of another type, so the assertion also shows that the view
    // opened on the category chosen before it was built.
    auto *pane = qobject_cast<ModelSettings *>(view.currentPane());
    ASSERT_NE(pane, nullptr);
    QStringList downloading;
    // Notes the status label at each change that finds both the progress bar and the cancel button
    // shown. The download may be over before the wait below looks at the pane, so the labels are
    // gathered as the changes happen.
    QObject::connect(&models, &LocalModels::changed, pane, [&] {
        if (!pane->progressBar()->isHidden() && !pane->cancelButton()->isHidden())
            downloading.append(pane->statusRow()->label());
    });
    ASSERT_FALSE(pane->downloadButton()->isHidden());
    ASSERT_EQ(pane->downloadButton()->text(), QStringLiteral("Download All"));
    // A click, not a call of models.download(), so that the button's own connection is tested too.
    QTest::mouseClick(pane->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(
        test::waitUntil([&] { return models.isReady() || models.failureMessage(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(models.isReady()) << models.failureMessage().value_or(QString()).toStdString();

    // first() needs an entry, and an empty list would mean that no change came while the pane
    // showed progress. Only the start of the label is compared; what follows the comma is left
    // open.
    ASSERT_FALSE(downloading.isEmpty());
    EXPECT_TRUE(downloading.first().startsWith(QStringLiteral("Downloading, "))) << downloading.first().toStdString();
    EXPECT_EQ(pane->statusRow()->label(), QStringLiteral("All models downloaded"));
    EXPECT_FALSE(pane->openFolderButton()->isHidden());
    EXPECT_TRUE(pane->downloadButton()->isHidden());
    EXPECT_TRUE(pane->progressBar()->isHidden());
    EXPECT_EQ(services.settingsAttention().count(QStringLiteral("models")), 0);
    // The writing tools no longer ask for the model.
    EXPECT_NE(services.featureServices().textModel->missing(), TextModelReadiness::Missing::Model);
    EXPECT_TRUE(models.speech().readyFileURLs().has_value());
}

// Compares two set-ups. Without arguments only the language-model server is named; with them it
// drops out, as a path to another server is given, and the other three come in. The lists are
// compared whole, so the order of the names counts.
TEST(StandIns, NamesEachStandInInUse) {
    Defaults defaults{QString()};
    AppPlatform platform = fakeAppPlatform();
    // The speech engine built beside Velmora is a real one; the stand-in is picked by its path.
    EXPECT_EQ(StandIns::inUse(defaults, platform), (QStringList{QStringLiteral("language-model server")}));
    // path() gives the folder without a closing slash, hence the one added before the executable's
    // name.
    const QString standIn = QFileInfo(SpeechHelperClient::defaultExecutablePath()).path() + QLatin1Char('/') +
                            QLatin1String(SpeechHelperClient::kStandInExecutableName);
    defaults.setArguments({QStringLiteral("velmora"), QStringLiteral("-modelManifests"), QStringLiteral("standIn"),
                           QStringLiteral("-llmServerPath"), QStringLiteral("/opt/llama/server"),
                           QStringLiteral("-speechHelperPath"), standIn});
    // The sound file is set on the platform, not among the arguments, which is why inUse() is
    // given both.
    platform.microphoneFile = QStringLiteral("/tmp/speech.wav");
    EXPECT_EQ(StandIns::inUse(defaults, platform),
              (QStringList{QStringLiteral("speech engine"), QStringLiteral("model hub and model files"),
                           QStringLiteral("microphone (sound file)")}));
}
