#pragma once

#include "app/absentnotes.h"
#include "app/apppages.h"
#include "app/appplatform.h"
#include "app/lifetimeregistry.h"
#include "core/promise.h"
#include "dictation/dictationfeature.h"
#include "history/historyview.h"
#include "home/homeview.h"
#include "library/library.h"
#include "notes/notesview.h"
#include "settings/settingsservices.h"
#include "speech/speechservices.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "workspace/feature.h"
#include "workspace/featureservices.h"
#include "workspace/toolpageservices.h"

#include <QObject>

#include <memory>
#include <optional>

namespace velmora {

class AppAppearance;
class AppLanguage;
class AppNavigation;
class CommandRegistry;
class Defaults;
class DictationContext;
class DictationSounds;
class GlobeKeySetting;
class HistoryFeed;
class HomeHistoryCardFactory;
class LLMRuntime;
class LLMServer;
class DialogHandoffPrompts;
class LocalModels;
class OnboardingProgress;
class PinnedTools;
class QuickSwitcher;
class SettingsAttention;
class SpeechCapture;
class SpeechDevices;
class SpeechHelperClient;
class SpeechPermissions;
class SpeechPreferences;
class ToolHandoff;
class WorkspaceNotes;
class SpeechRecorder;
class SpeechShortcuts;
class SpellingService;
class SystemAudioMute;
class TextModelReadiness;

// The composition root: builds every app-wide service once, in a fixed order, hands each the
// others it needs, wires the callbacks between them (each holding its target weakly), builds
// the features and registers each (its page, hand-off target, History writes, lifetime), opens
// the Library in the background and watches memory pressure. Services are members declared in
// dependency order, so they are destroyed in reverse. Main thread only.
class AppServices : public QObject {
    Q_OBJECT
public:
    // Builds one feature from the shared services.
    using FeatureMaker = std::function<std::unique_ptr<Feature>(AppServices &services)>;
    // The program's features, one line each, in the order they receive the Library, flush at
    // quit and are interrupted.
    static std::vector<FeatureMaker> standardFeatures();

    struct Options {
        // Where the Library lives; tests point it at a temporary folder.
        QString libraryRoot = Library::defaultRoot();
        // How long the Library waits for a lock another program holds.
        std::chrono::milliseconds libraryBusyWait = Library::kBusyWait;
        // The system's preferred interface languages, most preferred first.
        std::function<QStringList()> preferredLanguages;
        // The helper programs and their timings.
        QString llmServerPath;
        QString speechHelperPath;
        std::chrono::milliseconds llmLoadTimeout{60'000};
        std::chrono::seconds speechRequestTimeout{120};
        // The features to build, in order.
        std::vector<FeatureMaker> features = standardFeatures();
    };

    AppServices(Defaults &defaults, AppPlatform platform, Options options);
    ~AppServices() override;

    Defaults &defaults() const { return m_defaults; }
    AppPlatform &platform() { return m_platform; }
    AppLanguage &language() const { return *m_language; }
    // The first-run checklist's stored state.
    OnboardingProgress &onboarding() const { return *m_onboarding; }
    LocalModels &models() const { return *m_models; }
    SpeechPreferences &speechPreferences() const { return *m_speechPreferences; }
    SpeechDevices &speechDevices() const { return *m_speechDevices; }
    SpeechPermissions &speechPermissions() const { return *m_speechPermissions; }
    DictationContext &dictationContext() const { return *m_dictationContext; }
    LLMRuntime &llm() const { return *m_llm; }
    SpeechHelperClient &speechHelper() const { return m_speech->helper(); }
    // The workspace: the notes as navigation sees them, the one navigation state, the pinned
    // tools, the text hand-off between tools, what Settings needs of the user, and the pages'
    // views (each feature registers its page here before the main window shows it).
    WorkspaceNotes &notes() const { return *m_notes; }
    AppNavigation &navigation() const { return *m_navigation; }
    // Whether a note editor has the keyboard focus, and which one is on screen.
    NoteEditorFocus &noteFocus() const { return *m_noteFocus; }
    // What the Notes page is built with (the notes feature adds its store).
    NotesView::Services notesPage() const;
    PinnedTools &pins() const { return *m_pins; }
    ToolHandoff &handoff() const { return *m_handoff; }
    // The Settings page's panes, each feature's included, and what on them needs the user.
    SettingsAttention &settingsAttention() const { return *m_settingsAttention; }
    // Every command, each feature's included.
    CommandRegistry &commands() const { return *m_commands; }
    AppAppearance &appearance() const { return *m_appearance; }
    // What the Settings page and its panes are built with.
    SettingsServices settingsServices() const;
    AppPages &pages() { return m_pages; }
    SpeechShortcuts &speechShortcuts() const { return *m_speechShortcuts; }
    SpeechRecorder &recorder() const { return m_speech->recorder(); }
    // The one reader of History; every History writer raises its revision.
    HistoryFeed &history() const { return *m_history; }
    // The quick switcher's state, built after every feature.
    QuickSwitcher &quickSwitcher() const { return *m_quickSwitcher; }
    LifetimeRegistry &lifetime() { return m_lifetime; }

    // What every feature is built with.
    FeatureServices featureServices() const;
    // What the Home page is built with.
    HomeView::Services homeServices() const;
    // What the recording tools are built with beside featureServices(): the one recorder and
    // what surrounds it.
    RecordingServices recordingServices() const;
    // Dictation's keys, paste, pill windows and tray on this desktop.
    DictationFeature::Desktop dictationDesktop() const;
    // The features in the order they were built.
    const std::vector<std::unique_ptr<Feature>> &features() const { return m_features; }
    // The feature of one type; none when it is not built.
    template <class T>
    T *feature() const {
        for (const std::unique_ptr<Feature> &feature : m_features) {
            if (auto *found = qobject_cast<T *>(feature.get()))
                return found;
        }
        return nullptr;
    }

    // The Library once opened (ready or not); none while it opens.
    const std::shared_ptr<Library> &library() const { return m_library; }
    bool isLibraryHandedOff() const { return m_libraryHandedOff.isDone(); }
    // Completes when the Library has been opened and handed to every feature.
    QCoro::Task<> libraryHandedOff() const;

    // One tool's recovery of the recordings a crash or a quit left in staging.
    struct StagedRecovery {
        QString tool;
        std::function<QCoro::Task<>(std::shared_ptr<Library>)> recover;
    };
    // The recovery of the features that stage recordings, in their order.
    std::vector<StagedRecovery> stagedRecoveries() const;
    // Runs every recovery in order (a failed one does not stop the next), then sweeps the
    // orphaned files, but only when every recovery succeeded: a recording left in staging
    // would otherwise be taken for an orphan. True when the sweep ran.
    static QCoro::Task<bool> recoverThenSweep(std::shared_ptr<Library> library, std::vector<StagedRecovery> recoveries);

    // A model is loaded: the speech engine has its model, or the language-model server runs.
    bool hasLoadedModels() const;
    // Whether the shared recorder is running a recording.
    bool isRecorderBusy() const;
    // Unloads the idle models; never the writing model while a recording runs or a feature
    // holds it for a request.
    QCoro::Task<> freeUpMemory(bool recorderBusy);
    void handleMemoryPressure();

signals:
    void libraryOpened();

private:
    void addFeature(std::unique_ptr<Feature> feature);
    QCoro::Task<> openLibrary();
    // What every tool page takes from the workspace, the Recent section's feed and cards included.
    ToolPageServices toolPageServices() const;
    // The History page's services: the feed, the navigation, the hand-off and each run's feature.
    HistoryView::Services historyPage() const;
    void startMemoryPressureMonitor();
    void startSystemLocaleWatch();

    Defaults &m_defaults;
    Options m_options;
    AppPlatform m_platform;

    // Services, in dependency order.
    std::unique_ptr<SpeechDevices> m_speechDevices;
    std::unique_ptr<OnboardingProgress> m_onboarding;
    std::unique_ptr<AppLanguage> m_language;
    std::unique_ptr<LocalModels> m_models;
    std::unique_ptr<SpeechPreferences> m_speechPreferences;
    std::unique_ptr<SpeechPermissions> m_speechPermissions;
    std::unique_ptr<DictationContext> m_dictationContext;
    std::unique_ptr<LLMServer> m_llmServer;
    std::unique_ptr<LLMRuntime> m_llm;
    std::unique_ptr<SpellingService> m_spelling;
    std::unique_ptr<AbsentNotes> m_notes;
    std::unique_ptr<NoteEditorFocus> m_noteFocus;
    std::unique_ptr<AppNavigation> m_navigation;
    std::unique_ptr<PinnedTools> m_pins;
    std::unique_ptr<TextModelReadiness> m_textModelReadiness;
    std::unique_ptr<DialogHandoffPrompts> m_handoffPrompts;
    std::unique_ptr<ToolHandoff> m_handoff;
    std::unique_ptr<SettingsAttention> m_settingsAttention;
    std::unique_ptr<CommandRegistry> m_commands;
    std::unique_ptr<AppAppearance> m_appearance;
    std::unique_ptr<GlobeKeySetting> m_globeKey;
    AppPages m_pages;
    // Home is made anew on each visit; its landscape need not be.
    std::unique_ptr<SeasonalArtwork::LastPicture> m_homeLandscape = std::make_unique<SeasonalArtwork::LastPicture>();
    std::unique_ptr<SpeechShortcuts> m_speechShortcuts;
    std::unique_ptr<DictationSounds> m_sounds;
    std::unique_ptr<SystemAudioMute> m_mute;
    // The capture, the speech helper and the one recorder.
    std::unique_ptr<SpeechServices> m_speech;
    std::unique_ptr<HistoryFeed> m_history;
    std::unique_ptr<HomeHistoryCardFactory> m_historyCards;
    std::vector<std::unique_ptr<Feature>> m_features;
    // Reads the notes store of a feature, so it goes before the features.
    std::unique_ptr<QuickSwitcher> m_quickSwitcher;

    LifetimeRegistry m_lifetime;
    std::shared_ptr<Library> m_library;
    Promise<void> m_libraryHandedOff;
    bool m_memoryPressureStarted = false;
};

} // namespace velmora
