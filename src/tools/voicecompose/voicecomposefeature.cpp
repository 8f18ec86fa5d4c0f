/*
 * Ties one VoiceComposeSession to the program's shared services and answers the workspace about
 * it: page, entry sections, Library hand-over and quit. The constructor copies the services into
 * the session's dependencies, so the session exists before any page or Library does. attach()
 * later gives it a history store, while stagedRecovery() returns a function that works on the
 * Library alone. At quit, unsavedWork() reads the session's save state to word the question, and
 * writeUnsavedWork() gives what still waits another try.
 */
#include "tools/voicecompose/voicecomposefeature.h"

#include "core/defaults.h"
#include "library/library.h"
#include "llm/llmruntime.h"
#include "models/localmodels.h"
#include "models/modelmanifest.h"
#include "recording/dictationcontext.h"
#include "speech/pendingrecordinghistory.h"
#include "speech/recordingaudioarchive.h"
#include "speech/recordinghistory.h"
#include "speech/speechpreferences.h"
#include "speech/speechrecorder.h"
#include "tools/voicecompose/voicecomposeentrysections.h"
#include "tools/voicecompose/voicecomposelog.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "tools/voicecompose/voicecomposesettings.h"
#include "workspace/savefailure.h"
#include "workspace/textmodelreadiness.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

namespace {

// The session passes the same literal to its RecordingSaver, so the two places must change
// together.
const QString kId = QStringLiteral("voiceCompose");

// Builds a new store at each call; attach() and stagedRecovery() each make their own on the
// Library they are given.
std::shared_ptr<RecordingHistory<VoiceComposeMeasurements>> historyOf(std::shared_ptr<Library> library) {
    return std::make_shared<RecordingHistory<VoiceComposeMeasurements>>(kId, std::move(library),
                                                                        RecordingAudioArchive::convert);
}

} // namespace

// The session gets copies of the service pointers, and its callbacks capture those pointers rather
// than this feature.
VoiceComposeFeature::VoiceComposeFeature(const FeatureServices &features, const RecordingServices &recording,
                                         QObject *parent)
    : Feature(parent), m_features(features), m_recording(recording) {
    VoiceComposeSession::Dependencies deps;
    deps.recorder = m_recording.recorder;
    // An empty root leaves the default of Dependencies in place instead of overwriting it.
    if (!m_recording.libraryRoot.isEmpty())
        deps.libraryRoot = m_recording.libraryRoot;
    deps.llm = m_features.llm;
    TextModelReadiness *textModel = m_features.textModel;
    // Asked at each record(), not once here. Without a readiness object the answer is no, so
    // recording is refused rather than started with no way to write the text.
    deps.composeReady = [textModel] { return textModel && textModel->isReady(); };
    DictationContext *context = m_recording.context;
    // Read when compose() starts, so the clean-up works with the context of that moment and not of
    // launch. Without a DictationContext it gets an empty one.
    deps.cleanupContext = [context] { return context ? context->cleanupContext() : CleanupContext{}; };
    deps.defaults = m_features.defaults;
    // Taken once, at construction. The session falls back on it only when the stored Voice Compose
    // language is not a supported one.
    deps.speechLanguage = m_recording.speech ? m_recording.speech->languageCode() : QStringLiteral("en");
    deps.speechModel = ModelManifest::speech().filename;
    deps.textModel = ModelManifest::writing().filename;
    m_session = std::make_unique<VoiceComposeSession>(std::move(deps));
    connect(m_session.get(), &VoiceComposeSession::historySaved, this, &Feature::historyWritten);
}

// Defined where voicecomposesession.h is included, since std::unique_ptr needs the complete type
// to delete the session.
VoiceComposeFeature::~VoiceComposeFeature() = default;

QString VoiceComposeFeature::id() const {
    return kId;
}

const Logger &VoiceComposeFeature::log() const {
    return Log::voiceCompose();
}

QWidget *VoiceComposeFeature::createPage(QWidget *parent) {
    VoiceComposeView::Services page;
    page.session = m_session.get();
    page.permissions = m_recording.permissions;
    page.models = m_features.models;
    page.writingModel = m_features.textModel;
    page.handoff = m_features.handoff;
    page.workspace = m_features.workspace;
    // The page shows a fixed state only when the setting names one; an empty setting leaves
    // page.preview unset.
    if (m_features.defaults) {
        const QString preview = m_features.defaults->get(kVoiceComposePreviewState);
        if (!preview.isEmpty())
            page.preview = preview;
    }
    return new VoiceComposeView(std::move(page), parent);
}

// A Library that is not ready still reaches the session, with no store but with its status, so
// that unsavedWork() can give the reason. The one second is how long an edit waits before it is
// written. Nothing is awaited here; co_return only makes this the coroutine the interface asks
// for.
QCoro::Task<> VoiceComposeFeature::attach(std::shared_ptr<Library> library) {
    const Library::Status status = library->status();
    m_session->attach(status.isReady() ? historyOf(library) : nullptr, status, std::chrono::seconds(1), library);
    co_return;
}

// The pending folder is read now, when the function is made, and not when it runs. A lambda
// coroutine reads its captures from the function object, so the caller must keep that object alive
// until the task has finished.
std::function<QCoro::Task<>(std::shared_ptr<Library>)> VoiceComposeFeature::stagedRecovery() const {
    // This launch's own runs begun before the hand-off are its own to save.
    return [own = m_session->pendingFolder()](std::shared_ptr<Library> library) -> QCoro::Task<> {
        co_await PendingRecordingHistory::recoverAll(historyOf(std::move(library)), own);
    };
}

QWidget *VoiceComposeFeature::createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                                  QWidget *parent) {
    // The sections take the hand-off by reference, so without one there is nothing to build and
    // the caller gets null.
    if (!context.handoff)
        return nullptr;
    return new VoiceComposeEntrySections(detail, context.searchTerms, context.audio, context.player, *context.handoff,
                                         parent);
}

std::optional<EntrySectionLabels> VoiceComposeFeature::entrySectionLabels() const {
    // The kept transcript is the run's input, but the entry shows only what was written.
    return EntrySectionLabels{std::nullopt, VoiceComposeEntrySections::resultLabel()};
}

// Gives a text only for a partial or failed run whose stored figures show that the writing failed.
// Figures that are absent or can't be decoded give none, which leaves the wording to the
// workspace.
std::optional<QString> VoiceComposeFeature::historyPlaceholder(const HistoryEntry &entry) const {
    using Outcome = ActivityEvent::Outcome;
    if (entry.outcome != Outcome::Partial && entry.outcome != Outcome::Failed)
        return std::nullopt;
    if (!entry.measurements ||
        !VoiceComposeEntrySections::writingFailed(VoiceComposeMeasurements::decode(*entry.measurements)))
        return std::nullopt;
    return VoiceComposeEntrySections::writingFailedNote();
}

QCoro::Task<> VoiceComposeFeature::flush() {
    QCoro::Task<> flushing = m_session->flush();
    co_await std::move(flushing);
}

// The checks go from the most specific to the most general: first edits and re-runs whose write
// failed, then whether there is a result at all, then whether the run itself was saved. No value
// means that quitting needs no question.
std::optional<QString> VoiceComposeFeature::unsavedWork() const {
    const QString work =
        QCoreApplication::translate("VoiceCompose", "The result in Voice Compose", "Quit question: what isn't saved");
    // An edit or a re-run History doesn't hold yet, whatever the page shows now.
    if (m_session->writesFailed()) {
        // writeFailure() has no answer once the Library object is gone, although writes did fail;
        // the general note with the library folder is used then.
        if (const std::optional<SaveFailure> failure = m_session->writeFailure())
            return failure->quitNote(work);
        return SaveFailure::quitNote(work, std::nullopt, false, QDir::toNativeSeparators(m_recording.libraryRoot));
    }
    // A result of spaces and line breaks alone is not worth a question.
    if (m_session->result().trimmed().isEmpty())
        return std::nullopt;
    // Before attach() there is no status, and therefore no reason; historySaveFailed() alone
    // decides then.
    const std::optional<Library::Status> status = m_session->libraryStatus();
    const std::optional<Library::UnavailableReason> unopened = status ? status->reason() : std::nullopt;
    // The result is safe once History took it.
    if (!unopened && !m_session->historySaveFailed())
        return std::nullopt;
    // A Library that did not open explains more than the refusal of one save, so its reason comes
    // first. The flag passed along says which of the two it is.
    const std::optional<Library::UnavailableReason> reason = unopened ? unopened : m_session->historyRefusal();
    return SaveFailure::quitNote(work, reason, unopened.has_value(), QDir::toNativeSeparators(m_recording.libraryRoot));
}

QCoro::Task<> VoiceComposeFeature::writeUnsavedWork() {
    // What waits is tried once more, so that the quit asks only about what still fails.
    QCoro::Task<> writing = m_session->writeUnsaved();
    co_await std::move(writing);
}

// Goes to the recorder directly, because the session's flush() waits for that recorder's
// prepareToQuit().
void VoiceComposeFeature::hurryFlush() {
    if (m_recording.recorder)
        m_recording.recorder->endQuitWait();
}

void VoiceComposeFeature::interrupt() {
    m_session->interrupt();
}

} // namespace velmora
