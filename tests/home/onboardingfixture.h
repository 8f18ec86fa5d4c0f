#pragma once

// The services the checklist and its signals read.

#include "dictation/globekeysetting.h"
#include "dictation/speechshortcuts.h"
#include "history/historyfeed.h"
#include "home/onboardingprogress.h"
#include "home/onboardingservices.h"
#include "library/fakesleep.h"
#include "library/libraryfixture.h"
#include "library/seededrun.h"
#include "models/localmodels.h"
#include "notes/notesstore.h"
#include "platform/accessibilitytrust.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keyeventtap.h"
#include "platform/microphoneaccess.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "speech/speechpermissions.h"
#include "workspace/handofffakes.h"

#include "platform/fakeaccessibilitytrust.h"
#include "platform/fakeglobalshortcutregistry.h"
#include "platform/fakekeyeventtaps.h"
#include "platform/fakemicrophoneaccess.h"
#include "platform/fakesettingspanes.h"
#include "platform/fakesleepinhibitor.h"
#include "support/testsupport.h"

#include <QCryptographicHash>

namespace velmora::test {

// The services alone, for the tests and for the screenshots: model stores over files in a
// folder, permissions, shortcuts and the progress, and what the checklist is built with.
struct OnboardingFakes {
    explicit OnboardingFakes(Defaults &defaults) : defaults(defaults), shortcuts(defaults), globe(taps, panes, {}) {}

    ModelManifest manifest(const QString &name, const QByteArray &bytes, std::optional<qint64> size = {}) const {
        return {QUrl(hub + name), name, size.value_or(bytes.size()),
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
    }

    // Builds the model stores under folder and waits until both have checked their files. The
    // text model may be given the size of a real one, which it then lacks.
    void makeModels(const QString &folder, bool speechOnDisk, bool textOnDisk, double memoryGigabytes,
                    std::optional<qint64> textSize = {}) {
        const QByteArray speech("speech model");
        const QByteArray text("the writing model");
        const QString speechFolder = folder + "/Speech";
        const QString textFolder = folder + "/Text";
        if (speechOnDisk)
            writeFile(speechFolder + "/speech.bin", speech);
        if (textOnDisk)
            writeFile(textFolder + "/text.bin", text);
        LocalModels::Setup setup;
        setup.speechManifests = {manifest("speech.bin", speech)};
        setup.speechFolder = speechFolder;
        setup.textManifests = {manifest("text.bin", text, textSize)};
        setup.textFolder = textFolder;
        setup.speechSystemModel = systemSpeech;
        setup.spaceFolder = folder;
        setup.machineMemory = [memoryGigabytes] { return quint64(memoryGigabytes * double(quint64(1) << 30)); };
        setup.tuning.retryDelays = {std::chrono::milliseconds(1)};
        setup.tuning.availableSpace = [](const QString &) { return std::optional<qint64>(qint64(1) << 40); };
        models = std::make_unique<LocalModels>(defaults, sleep, setup);
        run(models->speech().operationEnded());
        run(models->text().operationEnded());
    }

    // The microphone allowed, Accessibility as asked, and the progress for the models' memory.
    void makeServices(bool accessibility = true) {
        microphone.current = MicrophoneAccess::Status::Authorized;
        trust.trusted = accessibility;
        permissions = std::make_unique<SpeechPermissions>(defaults, microphone, trust, panes);
        permissions->refresh();
        progress =
            std::make_unique<OnboardingProgress>(defaults, OnboardingProgress::supports(models->physicalMemoryBytes()));
    }

    OnboardingServices services(AppNavigation &navigation) {
        OnboardingServices s;
        s.progress = progress.get();
        s.models = models.get();
        s.permissions = permissions.get();
        s.shortcuts = &shortcuts;
        s.registry = &registry;
        s.globeKey = &globe;
        s.navigation = &navigation;
        return s;
    }

    Defaults &defaults;
    // When set, the speech model is this one from a system package.
    std::optional<SystemModel> systemSpeech;
    // Where the models come from: by default nothing listens there, and a download fails at once.
    QString hub = QStringLiteral("http://127.0.0.1:9/");
    FakeSleepInhibitor sleep;
    FakeMicrophoneAccess microphone;
    FakeAccessibilityTrust trust;
    FakeSettingsPanes panes;
    FakeKeyEventTaps taps;
    FakeGlobalShortcutRegistry registry;
    SpeechShortcuts shortcuts;
    GlobeKeySetting globe;
    std::unique_ptr<LocalModels> models;
    std::unique_ptr<SpeechPermissions> permissions;
    std::unique_ptr<OnboardingProgress> progress;
};

// Over a Library in a temporary home: a speech store whose file is on disk and a text store
// whose file is missing unless the test writes it, granted permissions unless the test takes
// them back, and the fn key as the shortcut.
class OnboardingTest : public LibraryTest, protected HandoffFakes, protected OnboardingFakes {
protected:
    OnboardingTest() : OnboardingFakes(HandoffFakes::defaults) {}
    // One store, known by both.
    using HandoffFakes::defaults;

    void TearDown() override {
        if (notesStore)
            run(notesStore->flush());
    }

    void makeModels(bool speechOnDisk = true, bool textOnDisk = false, double memoryGigabytes = 32) {
        OnboardingFakes::makeModels(home.dataHome() + "/Models", speechOnDisk, textOnDisk, memoryGigabytes);
    }

    void makeServices() {
        if (!models)
            makeModels();
        OnboardingFakes::makeServices();
    }

    // Opens the Library, hands it to History and loads the notes.
    void openLibrary(const QStringList &notes = {}) {
        library = openReady();
        run(library->write([notes](SQLite::Database &db) {
            for (const QString &text : notes) {
                const QDateTime at = QDateTime::currentDateTime();
                LibraryNote{QUuid::createUuid(), text, at, at}.upsert(db);
            }
        }));
        feed.setLibrary(library);
        notesStore = std::make_unique<NotesStore>(HandoffFakes::defaults);
        run(notesStore->load(library, std::chrono::seconds(10), FakeSleep::function(sleeper),
                             [this] { feed.historyWritten(); }));
    }

    QUuid seed(const QString &tool, std::optional<QDateTime> deletedAt = std::nullopt) {
        SeededRun seeded;
        seeded.tool = tool;
        seeded.at = QDateTime::currentDateTime().addSecs(-60);
        seeded.output = QStringLiteral("output");
        seeded.deletedAt = deletedAt;
        return seedRun(*library, seeded);
    }

    OnboardingServices services() { return OnboardingFakes::services(navigation); }

    std::shared_ptr<Library> library;
    HistoryFeed feed;
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    std::unique_ptr<NotesStore> notesStore;
};

} // namespace velmora::test
