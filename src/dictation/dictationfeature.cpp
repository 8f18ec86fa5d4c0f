/*
 * Builds dictation's parts in the order they depend on one another and joins them by signals and
 * plain pointers: the keys and the delivery, then the coordinator that uses them, then, only in a
 * widget application, the pill that follows the coordinator. The Library comes later through
 * attach(), while stagedRecovery() hands over the folder of this launch's own runs so that they
 * are told apart. At quit flush() settles the runs in steps, checking after each wait that the
 * coordinator is still there.
 */
#include "dictation/dictationfeature.h"

#include "dictation/dictationcoordinator.h"
#include "dictation/dictationentrysections.h"
#include "dictation/dictationmeasurements.h"
#include "dictation/dictationoverlay.h"
#include "library/library.h"
#include "llm/llmruntime.h"
#include "recording/dictationcontext.h"
#include "recording/dictationlog.h"
#include "recording/overlayclock.h"
#include "speech/pendingrecordinghistory.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"
#include "speech/speechpreferences.h"
#include "speech/speechrecorder.h"
#include "workspace/textmodelreadiness.h"

#include <QApplication>
#include <QPointer>

namespace velmora {

namespace {
// Serves as the feature's id, the settings page's id and the name given to the recording history,
// so a change reaches all three.
const QString kId = QStringLiteral("dictation");

// Each call makes a new history object, so attach() and a staged recovery work on separate ones
// over the same Library.
std::shared_ptr<RecordingHistory<DictationMeasurements>> historyOf(std::shared_ptr<Library> library) {
    return std::make_shared<RecordingHistory<DictationMeasurements>>(kId, std::move(library),
                                                                     RecordingAudioArchive::convert);
}
} // namespace

DictationFeature::DictationFeature(Services services, QObject *parent)
    : Feature(parent), m_services(std::move(services)) {
    m_hotkeys = std::make_unique<DictationHotkeys>(m_services.hotkeys);
    m_delivery = std::make_unique<DictationDelivery>(m_services.delivery);

    DictationCoordinator::Dependencies dictation;
    dictation.recorder = m_services.recorder;
    // An empty root isn't passed on; the default in the coordinator's dependencies then stands.
    if (!m_services.libraryRoot.isEmpty())
        dictation.libraryRoot = m_services.libraryRoot;
    // The coordinator gets a plain pointer; m_delivery is declared before m_dictation and so
    // outlives it.
    dictation.delivery = m_delivery.get();
    dictation.llm = m_services.llm;
    SpeechPreferences *speech = m_services.speech;
    TextModelReadiness *textModel = m_services.textModel;
    // Asked anew at each call, so a changed setting or a model that becomes ready counts from then
    // on. If either service is missing, the answer is no.
    dictation.cleanupReady = [speech, textModel] {
        return speech && textModel && speech->cleanupEnabled() && textModel->isReady();
    };
    DictationContext *context = m_services.context;
    dictation.cleanupContext = [context] { return context ? context->cleanupContext() : CleanupContext{}; };
    m_dictation = std::make_unique<DictationCoordinator>(std::move(dictation));
    // The coordinator is made only here, so the page's pointer to it is set now, before
    // createPage() uses these services.
    m_services.page.dictation = m_dictation.get();
    if (speech)
        connect(speech, &SpeechPreferences::languageCodeChanged, m_dictation.get(),
                &DictationCoordinator::spokenLanguageChanged);
    connect(m_dictation.get(), &DictationCoordinator::historySaved, this, &Feature::historyWritten);
    // Toggle and cancel from the keys; the keys watch Escape while a run is active.
    m_dictation->connectHotkeys(*m_hotkeys);
    // Connected ahead of the widget check, so a program without a pill still logs the blocked key.
    connect(m_hotkeys.get(), &DictationHotkeys::blocked, this,
            [] { Log::dictation().notice("Dictation key pressed while a password field is active"); });

    // The pill needs widgets; a program without them has none.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The pill gets a plain pointer to the clock, so the clock is made first and, by member order,
    // destroyed after it.
    m_overlayClock = std::make_unique<SystemOverlayClock>();
    DictationOverlay::Dependencies overlay;
    overlay.dictation = m_dictation.get();
    overlay.defaults = m_services.defaults;
    overlay.windows = m_services.windows;
    overlay.clock = m_overlayClock.get();
    m_overlay = std::make_unique<DictationOverlay>(std::move(overlay));
    m_overlay->showPreviewIfRequested();
    DictationOverlay *pill = m_overlay.get();
    // After the keys have been told (connectHotkeys above).
    connect(m_dictation.get(), &DictationCoordinator::activeChanged, pill,
            [pill](bool active) { pill->update(active); });
    connect(m_dictation.get(), &DictationCoordinator::busy, pill,
            [pill] { pill->showMessage(DictationCoordinator::busyMessage()); });
    // Refused before recording: the pill says why, as the page and Home's box do.
    DictationCoordinator *coordinator = m_dictation.get();
    // The reason is read when the signal comes; without one no message is shown. With the pill as
    // context object, the connection ends when the pill is destroyed.
    connect(coordinator, &DictationCoordinator::languageNotHeard, pill, [pill, coordinator] {
        if (const std::optional<QString> text = coordinator->failureText())
            pill->showMessage(*text);
    });
    connect(m_hotkeys.get(), &DictationHotkeys::blocked, pill,
            [pill] { pill->showMessage(DictationCoordinator::secureInputMessage()); });
}

namespace {

// Gathers the three sources into one Services. The page's coordinator is not set here; the
// constructor fills it in.
DictationFeature::Services servicesOf(const FeatureServices &features, const RecordingServices &recording,
                                      DictationFeature::Desktop desktop) {
    DictationFeature::Services services;
    services.recorder = recording.recorder;
    services.libraryRoot = recording.libraryRoot;
    services.llm = features.llm;
    services.textModel = features.textModel;
    services.speech = recording.speech;
    services.context = recording.context;
    services.defaults = features.defaults;
    services.hotkeys = desktop.hotkeys;
    services.delivery = desktop.delivery;
    services.windows = desktop.windows;
    DictationView::Services &page = services.page;
    page.permissions = recording.permissions;
    page.models = features.models;
    // Read from the hotkeys assigned above, so that assignment must come first; the page then
    // works with the same shortcuts and registry as the keys.
    page.shortcuts = services.hotkeys.shortcuts;
    page.registry = services.hotkeys.registry;
    page.trayAvailable = std::move(desktop.trayAvailable);
    page.workspace = features.workspace;
    return services;
}

} // namespace

DictationFeature::DictationFeature(const FeatureServices &features, const RecordingServices &recording, Desktop desktop,
                                   QObject *parent)
    : DictationFeature(servicesOf(features, recording, std::move(desktop)), parent) {}

// Defined here because the header only declares the coordinator, the clock and the pill, and
// unique_ptr needs their full types to delete them.
DictationFeature::~DictationFeature() = default;

QString DictationFeature::id() const {
    return kId;
}

const Logger &DictationFeature::log() const {
    return Log::dictation();
}

QWidget *DictationFeature::createPage(QWidget *parent) {
    return new DictationView(m_services.page, parent);
}

QCoro::Task<> DictationFeature::attach(std::shared_ptr<Library> library) {
    // The library is copied, not moved: the arguments are evaluated in no fixed order, and a move
    // could empty the pointer before status() is called on it.
    m_dictation->attach(historyOf(library), library->status(), library);
    co_return;
}

// The folder is read when this is called, not when the recovery runs, and the returned function
// doesn't hold the feature itself.
std::function<QCoro::Task<>(std::shared_ptr<Library>)> DictationFeature::stagedRecovery() const {
    // This launch's own runs begun before the hand-off are its own to save.
    return [own = m_dictation->pendingFolder()](std::shared_ptr<Library> library) -> QCoro::Task<> {
        co_await PendingRecordingHistory::recoverAll(historyOf(std::move(library)), own);
    };
}

QCoro::Task<> DictationFeature::flush() {
    // This pointer lives in the coroutine and turns null if the coordinator is destroyed during a
    // wait. The steps after a wait use it alone and not the feature, which may be gone by then.
    QPointer<DictationCoordinator> dictation = m_dictation.get();
    // A recording stops (its save finishes or it is cancelled), the runs begun before the hand-off
    // are saved, then the last transcript goes.
    auto quitting = dictation->prepareToQuit();
    co_await std::move(quitting);
    if (!dictation)
        co_return;
    auto saving = dictation->finishPendingSaves();
    co_await std::move(saving);
    if (dictation)
        dictation->clearLatestText();
}

// Only tells the recorder; flush() isn't cancelled here and still has its later steps to run once
// its wait ends.
void DictationFeature::hurryFlush() {
    if (m_services.recorder)
        m_services.recorder->endQuitWait();
}

void DictationFeature::interrupt() {
    m_dictation->interrupt();
}

QList<SettingsPage> DictationFeature::settingsPages() const {
    SettingsPage page;
    page.id = kId;
    page.position = 20;
    page.title = [] { return toolName(WorkspaceTool::Dictation); };
    page.symbol = QStringLiteral("mic");
    return {page};
}

QList<AppCommand> DictationFeature::commands() {
    AppCommand copy;
    copy.id = QStringLiteral("dictation.copyLastTranscript");
    copy.menu = AppCommand::Menu::Edit;
    // A function, not a fixed string, so each call gives the title in the language then in use.
    copy.title = [] { return QCoreApplication::translate("Dictation", "Copy Last Transcript"); };
    // The command may be kept longer than the coordinator, so both functions check the pointer:
    // with it gone, the command is disabled and running it does nothing.
    QPointer<DictationCoordinator> dictation = m_dictation.get();
    copy.run = [dictation] {
        if (dictation)
            dictation->copyLastTranscript();
    };
    // An empty transcript still counts: it is what the last run handed over.
    copy.enabled = [dictation] { return dictation && dictation->latestText().has_value(); };
    return {copy};
}

QWidget *DictationFeature::createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                               QWidget *parent) {
    // The sections hold the handoff by reference, so without one they can't be made and the caller
    // gets no widget.
    if (!context.handoff)
        return nullptr;
    return new DictationEntrySections(detail, context.searchTerms, context.audio, context.player, *context.handoff,
                                      parent);
}

std::optional<EntrySectionLabels> DictationFeature::entrySectionLabels() const {
    // The context, text and remark match those in DictationEntrySections::plan(), so both find the
    // same translation; change them together.
    return EntrySectionLabels{
        std::nullopt,
        QCoreApplication::translate("Dictation", "Transcript", "History entry section with the dictation's text")};
}

} // namespace velmora
