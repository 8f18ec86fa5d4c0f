#include "app/appservices.h"

#include "app/absentnotes.h"
#include "app/applanguage.h"
#include "app/dictationdesktop.h"
#include "app/helperprograms.h"
#include "app/standins.h"
#include "core/defaults.h"
#include "core/guarded.h"
#include "core/log.h"
#include "core/settled.h"
#include "dictation/dictationfeature.h"
#include "dictation/globekeysetting.h"
#include "dictation/speechshortcuts.h"
#include "history/historyfeed.h"
#include "history/historylisttoggle.h"
#include "history/historyview.h"
#include "home/homehistorycardfactory.h"
#include "home/homeview.h"
#include "home/onboardingprogress.h"
#include "llm/llmruntime.h"
#include "llm/llmserver.h"
#include "models/localmodels.h"
#include "notes/noteeditorfocus.h"
#include "notes/notesfeature.h"
#include "quickswitcher/quickswitcher.h"
#include "recording/dictationcontext.h"
#include "recording/dictationlog.h"
#include "recording/dictationsounds.h"
#include "recording/systemaudiomute.h"
#include "settings/appappearance.h"
#include "settings/modelprogressbar.h"
#include "settings/settingsview.h"
#include "settings/standardsettingspanes.h"
#include "speech/speechdevices.h"
#include "speech/speechhelperclient.h"
#include "speech/speechpermissions.h"
#include "speech/speechpreferences.h"
#include "speech/speechrecorder.h"
#include "speech/speechservices.h"
#include "text/spellingservice.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/translate/translatefeature.h"
#include "tools/voicecompose/voicecomposefeature.h"
#include "workspace/appnavigation.h"
#include "workspace/commandregistry.h"
#include "workspace/handoffprompts.h"
#include "workspace/pinnedtools.h"
#include "workspace/settingsattention.h"
#include "workspace/textmodelreadiness.h"
#include "workspace/toolhandoff.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

namespace velmora {

AppServices::AppServices(Defaults &defaults, AppPlatform platform, Options options)
    : m_defaults(defaults), m_options(std::move(options)), m_platform(std::move(platform)) {
    AppLanguage::PreferredLanguages preferredLanguages = m_options.preferredLanguages;
    if (!preferredLanguages && m_platform.systemLocale) {
        SystemLocale *system = m_platform.systemLocale.get();
        preferredLanguages = [system] { return system->preferredLanguages(); };
    }
    if (!preferredLanguages)
        preferredLanguages = AppLanguage::systemPreferredLanguages;

    m_speechDevices = std::make_unique<SpeechDevices>(*m_platform.captureSource);
    const HelperPrograms helpers =
        HelperPrograms::configured(defaults, {m_options.speechHelperPath, m_options.llmServerPath});
    const QString &helperPath = helpers.speechHelper;
    LocalModels::Setup modelSetup = StandIns::modelSetup(defaults, helperPath);
    m_onboarding = std::make_unique<OnboardingProgress>(
        defaults, OnboardingProgress::supports(ModelMemory::physicalBytes(defaults, modelSetup.machineMemory)));
    m_language = std::make_unique<AppLanguage>(defaults, preferredLanguages);
    m_models = std::make_unique<LocalModels>(defaults, *m_platform.sleepInhibitor, std::move(modelSetup));
    m_speechPreferences = std::make_unique<SpeechPreferences>(defaults, preferredLanguages(),
                                                              SpeechServices::languagesHeardBy(helperPath));
    m_speechPermissions = std::make_unique<SpeechPermissions>(defaults, *m_platform.microphone,
                                                              *m_platform.accessibility, *m_platform.settingsPanes);
    m_speechPermissions->refresh();
    m_dictationContext = std::make_unique<DictationContext>(defaults);

    const QString &llmPath = helpers.llmServer;
    LLMServerTimings llmTimings;
    llmTimings.loadTimeout = m_options.llmLoadTimeout;
    m_llmServer = std::make_unique<LLMServer>(llmPath, llmTimings);
    LocalModels *models = m_models.get();
    SpeechPreferences *preferences = m_speechPreferences.get();
    m_llm = std::make_unique<LLMRuntime>(
        *m_llmServer, [models] { return models->text().readyFileURLs(); },
        [preferences] { return unloadSeconds(preferences->unloadInterval()); });
    // A model file the server cannot load is no longer offered as ready (the pages and Settings
    // name it) until the file changes.
    connect(m_llmServer.get(), &LLMServer::modelUnloadable, models, [models](const QString &model) {
        if (models->text().fileURLs().value(0) == model)
            models->text().reportLoadFailure();
    });
    // One spell checker for the whole program, over the system's dictionaries.
    m_spelling = std::make_unique<SpellingService>(std::make_unique<HunspellChecker>());

    m_notes = std::make_unique<AbsentNotes>();
    m_noteFocus = std::make_unique<NoteEditorFocus>();
    m_navigation = std::make_unique<AppNavigation>(defaults, *m_notes);
    m_pins = std::make_unique<PinnedTools>(defaults);
    // The one answer to "is the writing model ready" for the pages, the hand-off and cleanup.
    TextModelReadiness::Source writingModel = TextModelReadiness::sourceOf(m_models->text());
    writingModel.serverProgram = llmPath;
    m_textModelReadiness = std::make_unique<TextModelReadiness>(m_models->text(), std::move(writingModel));
    m_handoffPrompts = std::make_unique<DialogHandoffPrompts>();
    // The features register their sessions as targets once they are built.
    m_handoff = std::make_unique<ToolHandoff>(*m_navigation, *m_notes, *m_textModelReadiness, ToolHandoff::Targets{},
                                              *m_handoffPrompts, *m_platform.urlOpener, *m_platform.clipboard);
    m_settingsAttention = std::make_unique<SettingsAttention>(*m_models, *m_speechPermissions);
    m_commands = std::make_unique<CommandRegistry>();
    m_appearance = std::make_unique<AppAppearance>(defaults, *m_platform.desktopAppearance);
    m_globeKey = std::make_unique<GlobeKeySetting>(*m_platform.keyTaps, *m_platform.settingsPanes,
                                                   QCoreApplication::arguments());
    m_speechShortcuts = std::make_unique<SpeechShortcuts>(defaults);
    m_sounds = std::make_unique<DictationSounds>(*m_platform.soundPlayer, 0.06);
    // Gives back an output that a killed run left muted.
    m_mute = std::make_unique<SystemAudioMute>(*m_platform.audioOutput, defaults);

    m_speech = std::make_unique<SpeechServices>(
        SpeechServices::Parts{m_models.get(), m_speechPreferences.get(), m_speechPermissions.get(),
                              m_platform.captureSource.get(), m_sounds.get(), m_mute.get(), helperPath,
                              m_options.speechRequestTimeout, [this] { return m_platform.captureProblem(); }});

    m_history = std::make_unique<HistoryFeed>();
    // The cards of the tool pages' Recent sections.
    m_historyCards = std::make_unique<HomeHistoryCardFactory>(
        HomeHistoryCard::Services{m_history.get(), m_navigation.get(), m_handoff.get()});

    for (const FeatureMaker &make : m_options.features)
        addFeature(make(*this));
    // The features' panes are registered by now; the program's own panes join them.
    StandardSettingsPanes::install(*m_settingsAttention, settingsServices());
    m_pages.add(WorkspacePage::settings(),
                [this](QWidget *parent) { return new SettingsView(settingsServices(), parent); });
    // Its panes take long to build; built once, while idle, each category then shows at once.
    m_pages.keep(WorkspacePage::settings());
    m_pages.add(WorkspacePage::history(), [this](QWidget *parent) { return new HistoryView(historyPage(), parent); });
    m_pages.addListToggle(WorkspacePage::history(),
                          [this](QWidget *parent) { return new HistoryListToggle(*m_navigation, parent); });

    // Last: it searches the notes, History and pins of everything above.
    NotesFeature *notesFeature = feature<NotesFeature>();
    m_quickSwitcher = std::make_unique<QuickSwitcher>(
        defaults, QuickSwitcher::Services{m_navigation.get(), notesFeature ? &notesFeature->store() : nullptr,
                                          m_history.get(), m_pins.get()});
    connect(m_language.get(), &AppLanguage::localeChanged, m_quickSwitcher.get(), &QuickSwitcher::retranslate);
    m_pages.add(WorkspacePage::home(), [this](QWidget *parent) { return new HomeView(homeServices(), parent); });

    // The interval applies to whatever is loaded now, not only to the next load.
    QPointer<LLMRuntime> llm(m_llm.get());
    QPointer<SpeechRecorder> speechRecorder(&m_speech->recorder());
    m_speechPreferences->onUnloadChange = [speechRecorder, llm] {
        if (speechRecorder)
            speechRecorder->scheduleUnload();
        if (llm)
            llm->scheduleIdleUnload();
    };

    m_lifetime.llm = m_llm.get();

    openLibrary();
    startMemoryPressureMonitor();
    startSystemLocaleWatch();
}

AppServices::~AppServices() {
    if (m_speechPreferences)
        m_speechPreferences->onUnloadChange = nullptr;
}

SettingsServices AppServices::settingsServices() const {
    SettingsServices services;
    services.navigation = m_navigation.get();
    services.attention = m_settingsAttention.get();
    services.defaults = &m_defaults;
    services.models = m_models.get();
    services.preferences = m_speechPreferences.get();
    services.devices = m_speechDevices.get();
    services.permissions = m_speechPermissions.get();
    services.shortcuts = m_speechShortcuts.get();
    services.context = m_dictationContext.get();
    DictationFeature *dictation = feature<DictationFeature>();
    services.hotkeys = dictation ? &dictation->hotkeys() : nullptr;
    services.registry = m_platform.shortcutRegistry.get();
    services.urlOpener = m_platform.urlOpener.get();
    services.keyCapture = m_platform.keyCapture.get();
    services.globeKey = m_globeKey.get();
    services.appearance = m_appearance.get();
    AppLanguage *language = m_language.get();
    services.interfaceLocale = [language] { return language->locale(); };
    services.languagePreference = [language] { return language->preferenceCode(); };
    services.heardLanguages = m_speech->heardLanguages();
    services.setLanguagePreference = [language](const QString &code) {
        language->setPreference(AppLanguage::preferenceFromString(code));
    };
    return services;
}

HistoryView::Services AppServices::historyPage() const {
    HistoryView::Services page;
    page.feed = m_history.get();
    page.navigation = m_navigation.get();
    page.handoff = m_handoff.get();
    page.playback = m_platform.audioPlayback;
    page.reveal = m_platform.fileReveal.get();
    // A run's sections come from the feature that made it, found by its stored tool name.
    page.feature = [this](const QString &tool) -> Feature * {
        for (const std::unique_ptr<Feature> &feature : m_features)
            if (feature->tool() && toString(*feature->tool()) == tool)
                return feature.get();
        return nullptr;
    };
    return page;
}

HomeView::Services AppServices::homeServices() const {
    HomeView::Services services;
    services.banner.defaults = &m_defaults;
    services.banner.lastPicture = m_homeLandscape.get();
    QPointer<QuickSwitcher> switcher(m_quickSwitcher.get());
    services.banner.switcher = {[switcher] { return switcher && switcher->isOpen(); },
                                [switcher] {
                                    if (switcher)
                                        switcher->toggle();
                                }};
    NotesFeature *notes = feature<NotesFeature>();
    services.notes = notes ? &notes->store() : nullptr;
    services.feed = m_history.get();
    services.navigation = m_navigation.get();
    services.handoff = m_handoff.get();
    DictationFeature *dictation = feature<DictationFeature>();
    services.dictation = dictation ? &dictation->coordinator() : nullptr;
    OnboardingServices &onboarding = services.onboarding;
    onboarding.progress = m_onboarding.get();
    onboarding.models = m_models.get();
    onboarding.permissions = m_speechPermissions.get();
    onboarding.shortcuts = m_speechShortcuts.get();
    onboarding.registry = m_platform.shortcutRegistry.get();
    onboarding.globeKey = m_globeKey.get();
    onboarding.navigation = m_navigation.get();
    onboarding.heardLanguages = m_speech->heardLanguages();
    for (const std::unique_ptr<Feature> &feature : m_features)
        if (feature->completesTryATool() && feature->tool())
            onboarding.tryTools.insert(*feature->tool());
    AppLanguage *language = m_language.get();
    onboarding.locale = [language] { return language->locale(); };
    LocalModels *models = m_models.get();
    onboarding.progressBar = [models, language](QWidget *parent) {
        return new ModelProgressBar(
            *models, [language] { return language->locale(); }, parent);
    };
    return services;
}

ToolPageServices AppServices::toolPageServices() const {
    return {m_navigation.get(), m_pins.get(), m_history.get(), m_historyCards.get()};
}

std::vector<AppServices::FeatureMaker> AppServices::standardFeatures() {
    return {
        [](AppServices &s) {
            return std::make_unique<DictationFeature>(s.featureServices(), s.recordingServices(), s.dictationDesktop());
        },
        [](AppServices &s) {
            return std::make_unique<VoiceComposeFeature>(s.featureServices(), s.recordingServices());
        },
        [](AppServices &services) { return std::make_unique<TranslateFeature>(services.featureServices()); },
        [](AppServices &services) { return std::make_unique<SummarizeFeature>(services.featureServices()); },
        [](AppServices &services) { return std::make_unique<ProofreadFeature>(services.featureServices()); },
        // Last: loaded once every other feature has the Library, flushed after the text tools.
        [](AppServices &services) {
            auto notes = std::make_unique<NotesFeature>(services.defaults());
            notes->setPage(services.notesPage());
            return notes;
        },
    };
}

NotesView::Services AppServices::notesPage() const {
    NotesView::Services page;
    page.navigation = m_navigation.get();
    page.handoff = m_handoff.get();
    page.focus = m_noteFocus.get();
    page.defaults = &m_defaults;
    page.urls = m_platform.urlOpener.get();
    AppLanguage *language = m_language.get();
    page.formattingLocale = [language] { return language->formattingLocale(); };
    return page;
}

FeatureServices AppServices::featureServices() const {
    return {&m_defaults,     m_llm.get(),        m_models.get(),  m_textModelReadiness.get(),
            m_handoff.get(), toolPageServices(), m_spelling.get()};
}

RecordingServices AppServices::recordingServices() const {
    return {&m_speech->recorder(), m_options.libraryRoot, m_speechPreferences.get(), m_speechPermissions.get(),
            m_dictationContext.get()};
}

DictationFeature::Desktop AppServices::dictationDesktop() const {
    return velmora::dictationDesktop(m_platform, *m_speechShortcuts);
}

void AppServices::addFeature(std::unique_ptr<Feature> feature) {
    Feature *added = feature.get();
    m_features.push_back(std::move(feature));
    if (const std::optional<WorkspaceTool> tool = added->tool())
        m_pages.add(WorkspacePage::tool(*tool), [added](QWidget *parent) { return added->createPage(parent); });
    if (const std::optional<WorkspacePage> page = added->ownPage()) {
        m_pages.add(*page, [added](QWidget *parent) { return added->createPage(parent); });
        m_pages.addListToggle(*page, [added](QWidget *parent) { return added->createListToggle(parent); });
    }
    if (WorkspaceNotes *notes = added->workspaceNotes())
        m_notes->attach(notes);
    ToolHandoff::Targets targets = m_handoff->targets();
    added->addHandoffTarget(targets);
    m_handoff->setTargets(targets);
    // Every History writer tells the feed after writing, so every History list reloads.
    connect(added, &Feature::historyWritten, m_history.get(), &HistoryFeed::historyWritten);
    // A list's rows may be written after the feature has gone.
    m_history->addPlaceholder(added->id(), [feature = QPointer<Feature>(added)](const HistoryEntry &entry) {
        return feature ? feature->historyPlaceholder(entry) : std::nullopt;
    });
    if (added->historyBullets())
        m_history->addBulletedTool(added->id());
    m_lifetime.add(*added);
    for (SettingsPage &page : added->settingsPages())
        m_settingsAttention->addPage(std::move(page));
    for (AppCommand &command : added->commands())
        m_commands->add(std::move(command));
}

QCoro::Task<> AppServices::libraryHandedOff() const {
    co_await m_libraryHandedOff;
}

QCoro::Task<> AppServices::openLibrary() {
    QPointer<AppServices> self(this);
    // The opening (folders, connection, backup, migrations) runs on the Library's own thread.
    auto opening = Library::openAsync(m_options.libraryRoot, m_options.libraryBusyWait);
    std::shared_ptr<Library> library = co_await guarded(self, std::move(opening));
    // A file found damaged while the program runs: every History reader reads again, and the pages
    // say so.
    connect(&library->events(), &LibraryEvents::damaged, m_history.get(), &HistoryFeed::historyWritten);
    // The History pages and Ctrl+K read at once, ready or not: nothing the user waits for queues
    // behind the house-keeping below, whose steps take turns with their reads.
    m_history->setLibrary(library);
    if (library->status().isReady()) {
        // The lists read again once the recoveries have closed runs into History.
        bool recoveriesWrote = false;
        const QMetaObject::Connection noting =
            connect(&library->events(), &LibraryEvents::written, this, [&recoveriesWrote] { recoveriesWrote = true; });
        const auto stopNoting = qScopeGuard([noting] { QObject::disconnect(noting); });
        auto repairing = recoverThenSweep(library, stagedRecoveries());
        co_await guarded(self, std::move(repairing));
        if (recoveriesWrote)
            m_history->historyWritten();
    }
    m_library = library;
    // The recording tools before the others, after the recoveries: a run they start from now on is
    // never taken for one a crash left.
    for (const std::unique_ptr<Feature> &feature : m_features) {
        if (feature->libraryAttach() != Feature::LibraryAttach::First)
            continue;
        auto attaching = feature->attach(library);
        co_await guarded(self, std::move(attaching));
    }
    // One after another, in their order: the pages' drafts come back before the hand-off completes.
    for (const std::unique_ptr<Feature> &feature : m_features) {
        if (feature->libraryAttach() != Feature::LibraryAttach::AfterRecordingTools)
            continue;
        auto attaching = feature->attach(library);
        co_await guarded(self, std::move(attaching));
    }
    emit libraryOpened();
    m_libraryHandedOff.resolve();
    // Once per launch, after the hand-off and in turn with every read and write: damage where the
    // opening and the pages read nothing so far is found too.
    if (library->status().reason() != Library::UnavailableReason::Damaged)
        library->checkInBackground();
}

std::vector<AppServices::StagedRecovery> AppServices::stagedRecoveries() const {
    std::vector<StagedRecovery> recoveries;
    for (const std::unique_ptr<Feature> &feature : m_features) {
        if (auto recover = feature->stagedRecovery())
            recoveries.push_back({feature->id(), std::move(recover)});
    }
    return recoveries;
}

QCoro::Task<bool> AppServices::recoverThenSweep(std::shared_ptr<Library> library,
                                                std::vector<StagedRecovery> recoveries) {
    bool recovered = true;
    for (StagedRecovery &recovery : recoveries) {
        auto recovering = settle(recovery.recover(library));
        // The recovery logs its own failure; the next tool's recovery still runs.
        if ((co_await std::move(recovering)).error)
            recovered = false;
    }
    if (!recovered)
        co_return false;
    // The Library logs its own failures; the hand-off goes on.
    auto sweeping = settle(library->sweepOrphanedFiles());
    co_await std::move(sweeping);
    co_return true;
}

bool AppServices::hasLoadedModels() const {
    return m_speech->helper().isLoaded() || m_llmServer->isReady();
}

bool AppServices::isRecorderBusy() const {
    return m_speech->recorder().state() != SpeechRecorder::State::Idle;
}

QCoro::Task<> AppServices::freeUpMemory(bool recorderBusy) {
    QPointer<AppServices> self(this);
    // Both unloads start at once; the recorder itself refuses while a run needs the model.
    QCoro::Task<bool> speechUnload = m_speech->recorder().freeUpMemory();
    bool text = false;
    // A held runtime means a feature is between requests of one run (or records with cleanup):
    // stopping the server under it would fail that run or make it load again at once.
    if (!recorderBusy && m_llm->holds() == 0) {
        auto unloading = m_llm->unloadNow();
        text = co_await std::move(unloading);
    }
    const bool speech = co_await std::move(speechUnload);
    if (!self)
        co_return;
    Log::app().notice("Free up memory: speech %{bool,public}d, text %{bool,public}d", {speech, text});
}

void AppServices::handleMemoryPressure() {
    if (!hasLoadedModels())
        return;
    Log::app().notice("Memory pressure: freeing models");
    freeUpMemory(isRecorderBusy());
}

void AppServices::startMemoryPressureMonitor() {
    if (m_memoryPressureStarted || !m_platform.memoryPressure)
        return;
    m_memoryPressureStarted = true;
    QPointer<AppServices> self(this);
    connect(m_platform.memoryPressure.get(), &MemoryPressureSource::pressure, this, [self] {
        if (self)
            self->handleMemoryPressure();
    });
    m_platform.memoryPressure->start();
}

void AppServices::startSystemLocaleWatch() {
    if (!m_platform.systemLocale)
        return;
    // An interface that follows the system changes language as soon as the system's does.
    connect(m_platform.systemLocale.get(), &SystemLocale::changed, m_language.get(), &AppLanguage::refreshLocale);
    m_platform.systemLocale->start();
}

} // namespace velmora
