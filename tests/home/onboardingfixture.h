#pragma once

// The services the checklist and its signals read, over a Library in a temporary home: a speech
// store whose file is on disk and a text store whose file is missing unless the test writes it,
// granted permissions unless the test takes them back, and the fn key as the shortcut.

#include "dictation/globekeysetting.h"
#include "dictation/speechshortcuts.h"
#include "history/historyfeed.h"
#include "home/onboardingprogress.h"
#include "home/onboardingservices.h"
#include "library/libraryfixture.h"
#include "library/seededrun.h"
#include "models/localmodels.h"
#include "notes/fakesleep.h"
#include "notes/notesstore.h"
#include "platform/accessibilitytrust.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keyeventtap.h"
#include "platform/microphoneaccess.h"
#include "platform/settingspanes.h"
#include "platform/sleepinhibitor.h"
#include "speech/speechpermissions.h"
#include "workspace/handofffakes.h"

#include "support/testsupport.h"

#include <QCryptographicHash>

namespace velmora::test {

class OnboardingTest : public LibraryTest, protected HandoffFakes {
protected:
    static constexpr qint64 kSpeechBytes = 12;

    void TearDown() override {
        if (notesStore)
            run(notesStore->flush());
    }

    static ModelManifest manifest(const QString &name, const QByteArray &bytes) {
        return {QUrl("http://127.0.0.1:9/" + name), name, bytes.size(),
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
    }

    // Builds the model stores and waits until both have checked their files.
    void makeModels(bool speechOnDisk = true, bool textOnDisk = false, quint64 memoryGigabytes = 32) {
        const QByteArray speech("speech model");
        const QByteArray text("the writing model");
        const QString speechFolder = home.dataHome() + "/Models/Speech";
        const QString textFolder = home.dataHome() + "/Models/Text";
        if (speechOnDisk)
            writeFile(speechFolder + "/speech.bin", speech);
        if (textOnDisk)
            writeFile(textFolder + "/text.bin", text);
        LocalModels::Setup setup;
        setup.speechManifests = {manifest("speech.bin", speech)};
        setup.speechFolder = speechFolder;
        setup.textManifests = {manifest("text.bin", text)};
        setup.textFolder = textFolder;
        setup.spaceFolder = home.dataHome();
        setup.machineMemory = [memoryGigabytes] { return memoryGigabytes << 30; };
        // Nothing listens on the hub's port: a download fails at once.
        setup.tuning.retryDelays = {std::chrono::milliseconds(1)};
        setup.tuning.availableSpace = [](const QString &) { return std::optional<qint64>(qint64(1) << 40); };
        models = std::make_unique<LocalModels>(defaults, sleep, setup);
        run(models->speech().operationEnded());
        run(models->text().operationEnded());
    }

    void makeServices() {
        if (!models)
            makeModels();
        microphone.current = MicrophoneAccess::Status::Authorized;
        trust.trusted = true;
        permissions = std::make_unique<SpeechPermissions>(defaults, microphone, trust, panes);
        permissions->refresh();
        progress =
            std::make_unique<OnboardingProgress>(defaults, OnboardingProgress::supports(models->physicalMemoryBytes()));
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
        notesStore = std::make_unique<NotesStore>(defaults);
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

    OnboardingServices services() {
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

    FakeSleepInhibitor sleep;
    FakeMicrophoneAccess microphone;
    FakeAccessibilityTrust trust;
    FakeSettingsPanes panes;
    FakeKeyEventTaps taps;
    FakeGlobalShortcutRegistry registry;
    SpeechShortcuts shortcuts{defaults};
    GlobeKeySetting globe{taps, panes, {}};
    std::unique_ptr<LocalModels> models;
    std::unique_ptr<SpeechPermissions> permissions;
    std::unique_ptr<OnboardingProgress> progress;
    std::shared_ptr<Library> library;
    HistoryFeed feed;
    std::shared_ptr<FakeSleep> sleeper = std::make_shared<FakeSleep>();
    std::unique_ptr<NotesStore> notesStore;
};

} // namespace velmora::test
