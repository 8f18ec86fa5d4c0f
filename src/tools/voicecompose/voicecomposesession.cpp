/*
 * Takes a Voice Compose run from the microphone to History. The recorder delivers a transcript,
 * compose() cleans it and writes it in the chosen format, and saveRun() hands text and figures to
 * the saver; rerun() writes the kept transcript again without the recorder. m_runSerial counts
 * recordings and m_resultSerial the results shown, so a save that lands late can tell whether the
 * page has moved on. Changes made before a run is in History wait in m_unsavedChanges until
 * runSaved() writes them. Coroutines that touch members after a wait check a QPointer first, since
 * the session may be gone.
 */
#include "tools/voicecompose/voicecomposesession.h"

#include "core/defaults.h"
#include "core/enumname.h"
#include "core/guarded.h"
#include "llm/llmruntime.h"
#include "speech/ownerfailure.h"
#include "speech/speechpreferences.h"
#include "text/wordcount.h"
#include "tools/voicecompose/voicecomposelog.h"
#include "tools/voicecompose/voicecomposesettings.h"

#include <QCoreApplication>

#include <cerrno>

namespace velmora {

namespace {

// A task with nothing to do, returned by the save callbacks when the session is gone by the time
// they run.
QCoro::Task<> nothing() {
    co_return;
}

QString orDash(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

} // namespace

// The argument is moved into m_deps, so the later initialisers must read m_deps and not the
// parameter. Members initialise in the order of their declaration, which has to keep m_deps ahead
// of m_hold and m_saver.
VoiceComposeSession::VoiceComposeSession(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_hold(m_deps.llm),
      m_saver(m_deps.libraryRoot, QStringLiteral("voiceCompose")) {
    const QString storedLanguage = m_deps.defaults ? m_deps.defaults->get(kVoiceComposeLanguage) : QString();
    // A stored code that is empty or not among the supported languages gives way to the general
    // speech language.
    m_spokenLanguage =
        SpeechPreferences::supportedLanguages().contains(storedLanguage) ? storedLanguage : m_deps.speechLanguage;
    // Without defaults, or with a stored name that is no format, the run starts out as an email.
    m_format = composeFormatFromString(m_deps.defaults ? m_deps.defaults->get(kVoiceComposeFormat) : QString())
                   .value_or(ComposeFormat::Email);
    // The recorder is shared, so these signals also come while another owner records. They are
    // wanted then too: recorderBusyElsewhere() changes with the owner.
    for (auto signal :
         {&SpeechRecorder::stateChanged, &SpeechRecorder::ownerChanged, &SpeechRecorder::isCleaningUpChanged})
        connect(m_deps.recorder, signal, this, &VoiceComposeSession::notify);
}

VoiceComposeSession::~VoiceComposeSession() = default;

// ---------------------------------------------------------------------------------------------
// Published state.

bool VoiceComposeSession::ownsRecorder() const {
    return holdsRecorder(*m_deps.recorder);
}

VoiceComposeSession::Phase VoiceComposeSession::phase() const {
    // A re-run works without the recorder, whose state would read as idle, so it has to be
    // answered first.
    if (m_rerun)
        return Phase::Streaming;
    return phaseOf<Phase>(*m_deps.recorder, {Phase::Idle, Phase::Preparing, Phase::Listening, Phase::Transcribing},
                          m_stage);
}

// Goes by the format of the text shown, not by the selected one, which may have changed since. No
// result format means no result and therefore no language.
std::optional<QString> VoiceComposeSession::outputLanguage() const {
    if (!m_resultFormat)
        return std::nullopt;
    return ComposePrompt::outputLanguage(*m_resultFormat, m_cleanedLanguage);
}

std::optional<SaveFailure> VoiceComposeSession::writeFailure() const {
    // The session holds the Library only weakly here; once it is gone there is no reason to
    // report, even if writes failed.
    const std::shared_ptr<Library> library = m_library.lock();
    if (!library || !writesFailed())
        return std::nullopt;
    return SaveFailure::of(*library, m_writes->refusal());
}

bool VoiceComposeSession::recorderBusyElsewhere() const {
    return m_deps.recorder->owner() && !ownsRecorder();
}

bool VoiceComposeSession::isStopping() const {
    return isRecorderStopping(*m_deps.recorder);
}

void VoiceComposeSession::notify() {
    // Stored before the signal goes out, so that slots called from changed() find it in step with
    // phase().
    m_publishedPhase = phase();
    emit changed();
}

// The recorder may be null; the texts then fall back to their general wording. When there is one,
// its details lead: its own capture problem, and for the model first the folder named at launch,
// then the package.
QString VoiceComposeSession::message(Failure failure, const SpeechRecorder *recorder) {
    const std::optional<QString> captureProblem = recorder ? recorder->captureProblem() : std::nullopt;
    const std::optional<QString> modelFolder = recorder ? recorder->modelFolder() : std::nullopt;
    const std::optional<QString> modelPackage = recorder ? recorder->modelPackage() : std::nullopt;
    switch (failure) {
    case Failure::Readiness:
        return QCoreApplication::translate("VoiceCompose", "Voice Compose can't start until setup is finished.",
                                           "Result pane: Record was pressed before models or permissions were ready");
    case Failure::Capture:
        if (captureProblem)
            return *captureProblem;
        return QCoreApplication::translate("VoiceCompose",
                                           "The microphone couldn't start. Check it in Settings and try again.",
                                           "Result pane after a failed recording");
    case Failure::EmptyAudio:
        return QCoreApplication::translate("VoiceCompose",
                                           "No audio was recorded. Check your microphone and try again.",
                                           "Result pane after a failed recording");
    case Failure::NoSpeech:
        return QCoreApplication::translate("VoiceCompose",
                                           "No speech was heard. Try again a little closer to the microphone.",
                                           "Result pane after a recording without speech");
    case Failure::Helper:
        return QCoreApplication::translate("VoiceCompose", "Transcription failed. Try again.",
                                           "Result pane after transcription failed");
    case Failure::Compose:
        return QCoreApplication::translate("VoiceCompose", "Couldn't write the text. Try again.",
                                           "Result pane after the text model failed");
    case Failure::TooLong:
        return QCoreApplication::translate(
            "VoiceCompose", "What you said is too long for the writing model. Record it in shorter parts.",
            "Result pane after the writing model refused a transcript too long for it");
    case Failure::Language:
        return QCoreApplication::translate(
            "VoiceCompose",
            "The speech engine on this computer understands English only. Choose English as the "
            "spoken language and record again.",
            "Result pane: Record was pressed with a spoken language the speech engine cannot hear");
    case Failure::Model:
        if (modelFolder)
            return QCoreApplication::translate(
                       "VoiceCompose",
                       "The speech model in %1 can't be loaded. Replace its files with a working model, then record "
                       "again.",
                       "Result pane: the speech engine cannot load the model in the folder named at launch; "
                       "placeholder is the folder's path")
                .arg(*modelFolder);
        if (modelPackage)
            return QCoreApplication::translate(
                       "VoiceCompose", "The speech model can't be loaded. Reinstall the %1 package, then record again.",
                       "Result pane: the speech engine cannot load its model; placeholder is a Debian package name")
                .arg(*modelPackage);
        return QCoreApplication::translate("VoiceCompose",
                                           "The speech model can't be loaded. Check it in Settings › Models.",
                                           "Result pane: the speech engine cannot load the downloaded speech model");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new failure has no text.
    return {};
}

// ---------------------------------------------------------------------------------------------
// Actions.

void VoiceComposeSession::setSpokenLanguage(const QString &code) {
    // Counts from the next record() on. A run under way keeps the language it was started with,
    // because compose() asks the recorder for it.
    if (m_deps.defaults)
        m_deps.defaults->set(kVoiceComposeLanguage, code);
    assign(m_spokenLanguage, code);
}

void VoiceComposeSession::record() {
    // Checked before anything is replaced, so a refusal leaves the previous result where it is. A
    // missing callback counts as not ready.
    if (!m_deps.composeReady || !m_deps.composeReady()) {
        assign(m_failure, std::optional(Failure::Readiness));
        return;
    }
    // The new run's state is in place before the recorder begins, since its first owner calls
    // (History's staging can't take the recording) may come before begin() returns; a refused
    // start puts the previous values back.
    const RecordingSaver::Run run = m_saver.nextRun();
    VoiceComposeMeasurements measurements;
    measurements.speechModel = m_deps.speechModel;
    // Holds what a refused start has to put back. The initialisers below follow the order of these
    // members, and each std::exchange saves the old value and clears the field in one step. A
    // field added to a run's state needs both: clearing here and restoring after begin().
    struct Previous {
        std::optional<Phase> stage;
        std::optional<Failure> failure;
        bool historySaveFailed;
        std::optional<Library::UnavailableReason> historyRefusal;
        QString result;
        std::optional<ComposeFormat> resultFormat;
        bool isEdited;
        std::optional<QUuid> taskId;
        std::optional<QString> cleanedText;
        VoiceComposeMeasurements measurements;
        RecordingSaver::Run run;
        std::optional<Stop> stoppedBy;
    } previous{std::exchange(m_stage, std::nullopt),       std::exchange(m_failure, std::nullopt),
               std::exchange(m_historySaveFailed, false),  std::exchange(m_historyRefusal, std::nullopt),
               std::exchange(m_result, QString()),         std::exchange(m_resultFormat, std::nullopt),
               std::exchange(m_isEdited, false),           std::exchange(m_taskId, std::nullopt),
               std::exchange(m_cleanedText, std::nullopt), std::exchange(m_measurements, std::move(measurements)),
               std::exchange(m_operationRun, run),         std::exchange(m_stoppedBy, std::nullopt)};
    // These four are part of the same undo and are restored with the struct.
    const bool previousRetried = std::exchange(m_historySaveRetried, false);
    const std::optional<QDateTime> previousUnstaged = std::exchange(m_unstagedSince, std::nullopt);
    const bool previousRecordingNotKept = std::exchange(m_recordingNotKept, false);
    const QDateTime previousStart = std::exchange(m_runStartedAt, QDateTime::currentDateTimeUtc());
    // Raised before begin() as well, so that whatever the recorder calls back during it already
    // belongs to the new run.
    ++m_runSerial;
    ++m_resultSerial;

    const SpeechRecorder::BeginResult began = m_deps.recorder->begin(this, m_spokenLanguage, false, run.recording());
    if (began != SpeechRecorder::BeginResult::Started) {
        m_stage = previous.stage;
        m_failure = previous.failure;
        m_historySaveFailed = previous.historySaveFailed;
        m_historyRefusal = previous.historyRefusal;
        m_historySaveRetried = previousRetried;
        m_unstagedSince = previousUnstaged;
        m_recordingNotKept = previousRecordingNotKept;
        m_runStartedAt = previousStart;
        m_result = std::move(previous.result);
        m_resultFormat = previous.resultFormat;
        m_isEdited = previous.isEdited;
        m_taskId = previous.taskId;
        m_cleanedText = std::move(previous.cleanedText);
        m_measurements = std::move(previous.measurements);
        m_operationRun = std::move(previous.run);
        m_stoppedBy = previous.stoppedBy;
        // The previous result gets its own serials back, so changes waiting under its run still
        // find it. From run 4 and result 7, the attempt counts to 5 and 8 and a refusal returns to
        // 4 and 7.
        --m_runSerial;
        --m_resultSerial;
    }
    // The recorder is taken: the page keeps what it showed and no failure is set.
    if (began == SpeechRecorder::BeginResult::Busy)
        return;
    // The failure is set after the old values are back, so it replaces the previous failure while
    // the previous result stays.
    if (began == SpeechRecorder::BeginResult::LanguageNotHeard) {
        Log::voiceCompose().notice("Voice Compose blocked: the speech engine does not hear the spoken language");
        assign(m_failure, std::optional(Failure::Language));
        return;
    }
    if (began == SpeechRecorder::BeginResult::Blocked) {
        Log::voiceCompose().notice("Voice Compose blocked: model or permission not ready");
        assign(m_failure, std::optional(Failure::Readiness));
        return;
    }
    // An edit of the previous result waiting for its delay is written now.
    if (m_writes)
        m_writes->flush();
    notify();
}

// Ends the writing but keeps the run: only the model call is canceled, and compose() goes on to
// save what it got. m_stoppedBy stays unset, so the outcome is the composition's own. A run still
// in its clean-up is left alone.
void VoiceComposeSession::stopWriting() {
    if (m_rerun) {
        m_rerun->cancel->cancel();
        return;
    }
    if (ownsRecorder() && m_stage == Phase::Streaming && m_composeCancel)
        m_composeCancel->cancel();
}

// During a re-run this stops just the rewriting. Otherwise the run as a whole is given up through
// the recorder, unlike in stopWriting().
void VoiceComposeSession::cancel() {
    if (m_rerun) {
        m_rerun->cancel->cancel();
        return;
    }
    if (!ownsRecorder())
        return;
    // A recorder that is already cleaning up was stopped before, and a second press should not log
    // a second cancellation.
    if (!m_deps.recorder->isCleaningUp())
        Log::voiceCompose().notice("Voice Compose canceled");
    m_deps.recorder->cancel(SpeechRecorder::CancelReason::Canceled, this);
}

void VoiceComposeSession::interrupt() {
    if (m_rerun)
        m_rerun->cancel->cancel();
    if (!ownsRecorder())
        return;
    if (!m_deps.recorder->isCleaningUp())
        Log::voiceCompose().notice("Voice Compose interrupted by sleep or lock");
    // Once the transcript has arrived the words are kept: the writing stops and the run is saved
    // as interrupted with the text so far, or the cleaned transcript, as at quit.
    if (isComposing()) {
        // Set before the cancellation, since compose() reads it to choose the outcome once the
        // model call ends.
        m_stoppedBy = Stop::Interruption;
        if (m_composeCancel)
            m_composeCancel->cancel();
        return;
    }
    // No transcript yet, so there are no words to keep and the recording itself is canceled.
    m_deps.recorder->cancel(SpeechRecorder::CancelReason::Interrupted, this);
}

bool VoiceComposeSession::isComposing() const {
    // The finished task of an earlier run stays in m_composing, so its presence alone does not
    // mean that one is running.
    return m_composing && !m_composing->isDone();
}

// When idle with a kept transcript, choosing another format writes it again at once. During a
// recording the choice applies to that run, because compose() reads m_format when it starts; after
// that point it no longer affects the run.
void VoiceComposeSession::select(ComposeFormat format) {
    if (format == m_format)
        return;
    if (m_deps.defaults)
        m_deps.defaults->set(kVoiceComposeFormat, toString(format));
    assign(m_format, format);
    if (phase() == Phase::Idle && m_cleanedText)
        rerun(*m_cleanedText);
}

void VoiceComposeSession::editResult(const QString &text) {
    if (phase() != Phase::Idle || m_result.isEmpty() || text == m_result)
        return;
    m_result = text;
    m_isEdited = true;
    notify();
    // A re-run that did not complete left the run's earlier text in History: an edit of what it
    // wrote must not replace that.
    if (m_taskId && m_writes && m_resultInHistory) {
        m_writes->scheduleEdit(*m_taskId, text);
    } else if (!m_taskId && m_writes) {
        // The run isn't in History yet: the edit travels with it, the newest one replacing the last.
        QList<UnsavedChange> &changes = m_unsavedChanges[m_runSerial];
        // Successive edits of one result collapse into the last. Edits A and B leave only B, but a
        // re-run between them stays in its place, because the order decides what History ends up
        // with.
        if (!changes.isEmpty() && !changes.last().rerun && changes.last().result == m_resultSerial)
            changes.removeLast();
        // The serial names the result that was edited; runSaved() drops the edit if History holds
        // another one by then. The function is called only from runSaved(), a member, so the
        // captured this is alive.
        changes.append({m_resultSerial, false, false, [this, text](QUuid id) {
                            // Queued at once, ahead of a re-run made after it.
                            if (m_writes) {
                                m_writes->scheduleEdit(id, text);
                                m_writes->flush();
                            }
                        }});
    }
}

// Called with a store once the Library is open, or without one when it is not. Without a store no
// write queue is made here, while the status is still kept for the page and the quit question.
void VoiceComposeSession::attach(std::shared_ptr<HistoryStore> history, Library::Status status,
                                 std::chrono::milliseconds editDelay, std::shared_ptr<Library> library) {
    m_history = std::move(history);
    m_libraryStatus = status;
    m_library = library;
    m_saver.attach(m_history, library);
    if (m_history) {
        const std::shared_ptr<HistoryStore> store = m_history;
        // The queue's function owns a reference to the store, so a waiting edit can be written
        // whatever m_history points to by then.
        m_writes = std::make_unique<HistoryWriteQueue>(
            [store](QUuid taskId, QString text) { return store->edit(taskId, std::move(text)); }, editDelay,
            std::move(library));
        connect(m_writes.get(), &HistoryWriteQueue::changed, this, &VoiceComposeSession::historySaved);
        // The page says while an edit or a re-run waits for its next try, and why.
        connect(m_writes.get(), &HistoryWriteQueue::saveFailedChanged, this, &VoiceComposeSession::notify);
        connect(m_writes.get(), &HistoryWriteQueue::refusalChanged, this, &VoiceComposeSession::notify);
        // The entry is not there to be edited, so its id is dropped if it is still the one the
        // page shows.
        connect(m_writes.get(), &HistoryWriteQueue::missing, this, [this](QUuid taskId) {
            if (m_taskId == taskId)
                assign(m_taskId, std::optional<QUuid>());
        });
    }
    notify();
}

// The order matters, since each stage can leave work for the next: the composition ends and hands
// its run to the saver, a re-run queues its write, the recorder lets go, the saver finishes, and a
// run saved there queues its waiting edits. The write queue therefore comes last.
QCoro::Task<> VoiceComposeSession::flush() {
    QPointer<VoiceComposeSession> self(this);
    // A run whose transcript has arrived is not lost to the quit: its writing stops and it is
    // saved with the text so far before the recorder lets go of it.
    if (ownsRecorder() && isComposing()) {
        m_stoppedBy = Stop::Quit;
        if (m_composeCancel)
            m_composeCancel->cancel();
        // A copy of the task is awaited, so it stays valid even if the member is replaced during
        // the wait.
        const SharedTask<void> composing = *m_composing;
        co_await composing;
        if (!self)
            co_return;
    }
    if (m_rerun) {
        m_rerun->cancel->cancel();
        // Copied out because runRerun() resets m_rerun before its task ends.
        const SharedTask<void> rerunning = m_rerun->task;
        co_await rerunning;
        if (!self)
            co_return;
    }
    QCoro::Task<> quitting = m_deps.recorder->prepareToQuit(this);
    co_await std::move(quitting);
    // The runs begun before the hand-off are saved, or kept for the next launch.
    if (self) {
        QCoro::Task<bool> finishing = m_saver.finish();
        // When not everything was kept, the flag makes unsavedWork() ask before the program quits.
        const bool kept = co_await std::move(finishing);
        if (self && !kept)
            assign(m_historySaveFailed, true);
    }
    if (self && m_writes) {
        QCoro::Task<> writing = m_writes->flushAndWait();
        co_await std::move(writing);
    }
}

QCoro::Task<> VoiceComposeSession::writeUnsaved() {
    QPointer<VoiceComposeSession> self(this);
    // The saver goes first: a run that lands now passes through runSaved(), which queues its
    // waiting edits for the flush below. Success is reported through the callback given in
    // saveRun(), so the result is not needed here.
    QCoro::Task<bool> saving = m_saver.writeKept();
    co_await std::move(saving);
    if (self && m_writes) {
        QCoro::Task<> writing = m_writes->flushAndWait();
        co_await std::move(writing);
    }
}

// ---------------------------------------------------------------------------------------------
// Owner calls.

void VoiceComposeSession::operationWillBegin() {
    // Held from here until operationWillCancel() or ownershipDidEnd() releases it.
    m_hold.take();
}

void VoiceComposeSession::operationDidFail(SpeechRecorder::Failure failure) {
    assign(m_failure, std::optional(ownerFailure<Failure>(failure)));
}

// The hold goes in any case, the rest only if this session still owns the recorder. A canceled run
// shows no text, and compose() saves nothing for an id that is no longer current.
void VoiceComposeSession::operationWillCancel() {
    m_hold.release();
    if (!ownsRecorder())
        return;
    if (m_composeCancel)
        m_composeCancel->cancel();
    m_result.clear();
    m_resultFormat.reset();
    notify();
}

// The end of a run that never got as far as a text; saveRun() then stores the outcome and the
// figures alone.
QCoro::Task<> VoiceComposeSession::operationDidEnd(QUuid id, ActivityEvent::Outcome outcome) {
    QCoro::Task<> saving = saveRun(id, outcome, QString());
    co_await std::move(saving);
}

void VoiceComposeSession::historySaveDidFail() {
    // The run's record couldn't be opened: its end writes the run whole.
    m_unstagedSince = m_runStartedAt;
    assign(m_historySaveFailed, true);
}

void VoiceComposeSession::historyNotKept(const QString &folder, int cause) {
    Q_UNUSED(folder);
    // A full disk is the one cause told apart; other errors count as a place that can't be
    // written.
    m_historyRefusal = cause == ENOSPC ? Library::UnavailableReason::DiskFull : Library::UnavailableReason::NotWritable;
    // Its recording couldn't be staged: its end writes the run whole, without the recording.
    m_unstagedSince = m_runStartedAt;
    m_historySaveRetried = false;
    m_historySaveFailed = true;
    notify();
}

void VoiceComposeSession::ownershipDidEnd() {
    m_hold.release();
    // With no stage of its own set, phase() follows the recorder's state again.
    m_stage.reset();
    notify();
}

// ---------------------------------------------------------------------------------------------
// The run.

QCoro::Task<> VoiceComposeSession::transcriptDidArrive(SpeechRecorder::Transcript transcript, QUuid id) {
    // Three cases follow. A transcript with text is composed, even if it is incomplete. An empty
    // and incomplete one means that transcription broke down, and an empty but complete one that
    // nothing was said.
    QPointer<VoiceComposeSession> self(this);
    m_measurements.transcribeMs = transcript.transcribeMs;
    m_measurements.chunks = transcript.chunks;
    if (!transcript.text.isEmpty()) {
        // Shared, so that flush() can wait for the same composition that is awaited here.
        const SharedTask<void> composing(compose(std::move(transcript), id));
        m_composing = composing;
        co_await composing;
        co_return;
    }
    if (!transcript.complete) {
        m_deps.recorder->fail(SpeechRecorder::Failure::Helper);
        co_return;
    }
    assign(m_failure, std::optional(Failure::NoSpeech));
    // The recorder calls this while it finishes the operation, possibly after the session is gone,
    // hence the check.
    std::function<QCoro::Task<>()> save = [self, id]() -> QCoro::Task<> {
        return self ? self->saveRun(id, ActivityEvent::Outcome::Failed, QString()) : nothing();
    };
    QCoro::Task<> finishing = m_deps.recorder->finishOperation(std::move(save));
    co_await std::move(finishing);
}

QCoro::Task<> VoiceComposeSession::compose(SpeechRecorder::Transcript transcript, QUuid id) {
    QPointer<VoiceComposeSession> self(this);
    // Format and language are fixed here for the whole run. The language comes from the recorder,
    // since m_spokenLanguage may have been changed after the recording began.
    const ComposeFormat format = m_format;
    const QString spoken = m_deps.recorder->language();
    const QString output = ComposePrompt::outputLanguage(format, spoken);
    m_cleanedLanguage = spoken;
    m_measurements.format = format;
    m_measurements.spokenLanguage = spoken;
    m_measurements.outputLanguage = output;
    m_measurements.textModel = m_deps.textModel;
    assign(m_stage, std::optional(Phase::Cleaning));
    // Without a provider the clean-up runs with an empty context.
    const CleanupContext context = m_deps.cleanupContext ? m_deps.cleanupContext() : CleanupContext{};

    m_composeCancel = std::make_shared<CancellationSource>();
    // A transcript that arrives while the program quits is kept as heard, not written.
    if (m_deps.recorder->isQuitting()) {
        m_stoppedBy = Stop::Quit;
        m_composeCancel->cancel();
    }
    QCoro::Task<Composition::Result> running =
        runComposition(transcript.text, format, output, context, id, m_composeCancel->token());
    const Composition::Result result = co_await std::move(running);
    if (!self)
        co_return;
    m_composeCancel.reset();
    // The run was given up while the model worked; a newer one may own the fields below, so
    // nothing is written to them.
    if (!m_deps.recorder->isCurrent(id))
        co_return;

    // Kept after the run, because select() needs it to write the text again in another format.
    m_cleanedText = result.cleanup.text;
    QString text = result.text();
    std::optional<ComposeFormat> shownFormat = format;
    ActivityEvent::Outcome outcome = result.outcome();
    // A stop that came too late to matter changes nothing: a writing that completed stays
    // completed.
    if (m_stoppedBy && outcome != ActivityEvent::Outcome::Completed) {
        const bool keepsTranscript = text.isEmpty() && !result.cleanup.text.isEmpty();
        if (keepsTranscript) {
            // Stopped before any text was written: the cleaned transcript is kept.
            text = result.cleanup.text;
            // The text shown is now the transcript, while m_measurements.format still records the
            // format asked for. An email stopped at quit before its first word thus shows as clean
            // text and ends as Partial; stopped by sleep or lock it ends as Interrupted, as does
            // one with half its text.
            shownFormat = ComposeFormat::CleanText;
        }
        if (*m_stoppedBy == Stop::Interruption)
            outcome = ActivityEvent::Outcome::Interrupted;
        else if (keepsTranscript)
            outcome = ActivityEvent::Outcome::Partial;
    }
    m_result = text;
    m_resultFormat = text.isEmpty() ? std::nullopt : shownFormat;
    m_measurements.record(result);
    // Remembered as the result's serial and not as a flag, so the next result does not match it
    // and needs no reset.
    if (!text.isEmpty() && result.reply && result.reply->end.isPastAnyAnswer())
        m_cutResult = m_resultSerial;
    // A text too long for the model gets its own message, since trying again would not help. A
    // text that was completed from an incomplete transcript counts as Partial, because some of the
    // speech is not in it.
    if (outcome == ActivityEvent::Outcome::Failed)
        m_failure = result.reply && result.reply->end.isTooLong() ? Failure::TooLong : Failure::Compose;
    else if (outcome == ActivityEvent::Outcome::Completed && !transcript.complete)
        outcome = ActivityEvent::Outcome::Partial;
    // The finished text is shown before the save, which may take time or fail.
    notify();

    // Everything is captured by value: the recorder runs this later, and the members may have
    // changed by then.
    std::function<QCoro::Task<>()> save = [self, id, outcome, text, transcript = m_cleanedText]() -> QCoro::Task<> {
        return self ? self->saveRun(id, outcome, text, transcript) : nothing();
    };
    QCoro::Task<> finishing = m_deps.recorder->finishOperation(std::move(save));
    // logFinish() reads members after this wait, so the wait is tied to the session's life.
    co_await guarded(self, std::move(finishing));
    logFinish(result, outcome);
}

QCoro::Task<Composition::Result> VoiceComposeSession::runComposition(QString transcript, ComposeFormat format,
                                                                     QString outputLanguage, CleanupContext context,
                                                                     QUuid id, CancellationToken token) {
    QPointer<VoiceComposeSession> self(this);
    Composition::Result result;
    TextGenerator &llm = *m_deps.llm;
    QCoro::Task<Composition::Cleanup> cleaning = Composition::clean(transcript, std::move(context), llm, token);
    result.cleanup = co_await std::move(cleaning);
    // A session that is gone can't take the result; compose() makes the same check and drops it.
    if (!self)
        co_return result;
    // Clean text is done after the clean-up. The stage still moves on, so that the progress rows
    // show both steps as finished, and the empty reply tells record() that there are no compose
    // figures.
    if (format == ComposeFormat::CleanText) {
        if (m_deps.recorder->isCurrent(id)) {
            m_stage = Phase::Streaming;
            m_result = result.cleanup.text;
            notify();
        }
        co_return result;
    }
    StreamedReply::Progress progress = [self, id](const QString &text) {
        if (self)
            self->streamProgress(text, id);
    };
    QCoro::Task<StreamedReply::Result> composing =
        Composition::compose(result.cleanup.text, format, outputLanguage, llm, std::move(progress), token);
    result.reply = co_await std::move(composing);
    co_return result;
}

void VoiceComposeSession::streamProgress(const QString &text, const QUuid &id) {
    // Progress that arrives late from an ended run must not overwrite the text of the current one.
    if (!m_deps.recorder->isCurrent(id))
        return;
    m_stage = Phase::Streaming;
    // Each call brings the whole text so far, so it replaces the last one instead of being
    // appended.
    m_result = text;
    notify();
}

QCoro::Task<> VoiceComposeSession::saveRun(QUuid id, ActivityEvent::Outcome outcome, QString text,
                                           std::optional<QString> transcript) {
    // A run without a record (its samples never staged) is written whole once it has a text, on
    // the Library the program has open.
    std::optional<QDateTime> unstagedSince;
    // Without a record there is something to save only if the run is marked as unstaged, has a
    // text and began with an open store. In other cases the run ends here with nothing written.
    if (!m_deps.recorder->takeHistory(id)) {
        if (!m_unstagedSince || text.isEmpty() || !m_operationRun.store)
            co_return;
        // Cleared as it is taken, so the run is not written whole a second time.
        unstagedSince = std::exchange(m_unstagedSince, std::nullopt);
    }
    const RecordingSaver::Run run = m_operationRun;
    if (!run.recording())
        co_return;
    // The additions below go into a copy, so m_measurements keeps just what the run itself
    // recorded.
    VoiceComposeMeasurements copy = m_measurements;
    copy.micInterrupted = m_deps.recorder->interrupted();
    // A run that ended before compose() has no output language and is filed under the spoken one.
    const QString language = copy.outputLanguage.value_or(m_deps.recorder->language());
    // Counted on the text that is stored, which after a stop may be the cleaned transcript.
    // Without text the counts stay unset.
    if (!text.isEmpty()) {
        copy.characters = countCharacters(text);
        copy.words = countWords(text, language);
        copy.countVersion = VoiceComposeMeasurements::kCountVersion;
    }
    std::optional<QString> output = text.isEmpty() ? std::nullopt : std::optional(text);
    std::optional<QString> outputLanguage = language.isEmpty() ? std::nullopt : std::optional(language);
    // A save the storage refused is tried again: the run becomes History's once a try stores it.
    QPointer<VoiceComposeSession> self(this);
    RecordingEnding ending =
        RecordingEnding::of(outcome, std::move(output), std::move(outputLanguage), copy, std::move(transcript));
    // The serials are copied now, because a later try may succeed when the page already shows
    // another run.
    const auto savedLater = [self, id, runSerial = m_runSerial, resultSerial = m_resultSerial] {
        if (self)
            self->runSaved(id, runSerial, resultSerial);
    };
    SharedTask<RecordingSaver::Saved> saving;
    if (unstagedSince) {
        // Its text goes to History alone: the page says the recording isn't kept.
        m_recordingNotKept = true;
        notify();
        const QString spoken = m_deps.recorder->language();
        saving = m_saver.saveUnstaged(id, spoken.isEmpty() ? std::nullopt : std::optional(spoken), *unstagedSince,
                                      std::move(ending), savedLater);
    } else {
        saving = m_saver.save(run, id, std::move(ending), savedLater);
    }
    // A QCoro task starts when it is called and runs on when its object is dropped. For a pending
    // run the report therefore still arrives, although nobody awaits it here.
    QCoro::Task<> reporting = reportSave(saving, id, m_runSerial, m_resultSerial);
    // A run begun before the hand-off lets the recorder go at once; its result becomes History's
    // once the Library has come.
    if (!run.isPending())
        co_await std::move(reporting);
}

QCoro::Task<> VoiceComposeSession::reportSave(SharedTask<RecordingSaver::Saved> saving, QUuid id, quint64 run,
                                              quint64 result) {
    QPointer<VoiceComposeSession> self(this);
    // The answer to the first try only; a later success comes through savedLater instead.
    const RecordingSaver::Saved saved = co_await saving;
    if (!self)
        co_return;
    // Saved at the first try: what the run became meanwhile is written, also when the page has
    // moved on to another run.
    if (saved.kept) {
        runSaved(id, run, result);
        co_return;
    }
    // The failure flags describe the run on the page. An older run's failed save must not mark the
    // newer one as unsaved.
    if (run == m_runSerial) {
        if (saved.refusal)
            m_historyRefusal = saved.refusal;
        // The saver tries a failed save again for as long as the program runs, unless the
        // Library takes nothing more: then no text of the run goes there either.
        m_historySaveRetried = saved.retried;
        if (!saved.retried)
            m_recordingNotKept = false;
        m_historySaveFailed = true;
        notify();
    }
    // Sent after a refused save as well.
    emit historySaved();
}

// Reached from the first try through reportSave() or from a later one through savedLater. take()
// removes the waiting changes, so they are written once.
void VoiceComposeSession::runSaved(QUuid id, quint64 run, quint64 result) {
    // What the run became while its save waited is written now, in the order it was made, even
    // when the page shows another run by now; an edit only of the result History then holds.
    const QList<UnsavedChange> changes = m_unsavedChanges.take(run);
    // Tracks which result the entry holds as the changes are replayed. Say result 7 was saved,
    // then re-run 8 and an edit of 8 followed. If 8 was complete it becomes the output and the
    // edit is written; if it was only partial it is stored as an attempt, 7 stays the output, and
    // the edit of 8 is skipped.
    quint64 inHistory = result;
    for (const UnsavedChange &change : changes) {
        if (change.rerun) {
            change.write(id);
            if (change.setsOutput)
                inHistory = change.result;
        } else if (change.result == inHistory) {
            change.write(id);
        }
    }
    // Only the run still on the page touches the page's state. From here on its id is known, and
    // edits go straight to the write queue.
    if (run == m_runSerial) {
        // Saved on a later try: the page stops saying it isn't kept.
        m_historySaveFailed = false;
        m_historySaveRetried = false;
        m_historyRefusal.reset();
        m_taskId = id;
        // Not once the result has been written again: History still holds the first text.
        if (inHistory == m_resultSerial)
            m_resultInHistory = true;
        notify();
    }
    emit historySaved();
}

void VoiceComposeSession::logFinish(const Composition::Result &result, ActivityEvent::Outcome outcome) const {
    const VoiceComposeMeasurements &m = m_measurements;
    // The line carries outcome, format and timings but none of the text. Steps that were not
    // reached show as a dash, and the audio length is cut to whole seconds.
    Log::voiceCompose().notice(
        "Voice Compose finished: %{public}s, %{public}s, %ld s audio, transcribe %{public}s ms, cleanup %{public}s "
        "%{public}s ms, first text %{public}s ms, compose %{public}s ms, end %{public}s",
        {ActivityEvent::toString(outcome), m.format ? toString(*m.format) : QStringLiteral("-"),
         qint64(m_deps.recorder->recordedSeconds()), orDash(m.transcribeMs),
         m.cleanup ? enumName(*m.cleanup) : QStringLiteral("-"), orDash(m.cleanupMs), orDash(m.firstTextMs),
         orDash(m.composeMs), m.end ? toString(*m.end) : QStringLiteral("-")});
    if (result.reply && result.reply->end.kind == StreamedReply::End::Kind::Failed)
        Log::voiceCompose().error("Voice Compose failed: %{public}s", {result.reply->end.message});
}

// ---------------------------------------------------------------------------------------------
// Writing the kept transcript again.

void VoiceComposeSession::rerun(QString cleanedText) {
    // Copied before anything changes, since the re-run may end after the page has moved on. An
    // empty task id means that the run is not in History yet.
    const ComposeFormat format = m_format;
    const QString language = m_cleanedLanguage;
    const std::optional<QUuid> taskId = m_taskId;
    const quint64 run = m_runSerial;
    // An edit of the old text that still waits for its delay is queued now, ahead of the re-run.
    if (m_writes)
        m_writes->flush();
    m_failure.reset();
    m_result.clear();
    m_resultFormat.reset();
    m_isEdited = false;
    // Until it is written as the run's output, the re-run's text is not the one in History.
    m_resultInHistory = false;
    // The new serial separates this text from the earlier result, whose waiting edits and cut mark
    // keep the old number.
    ++m_resultSerial;
    // A record of its own: it holds only what the writing step uses and none of the figures of the
    // recording.
    VoiceComposeMeasurements measurements;
    measurements.format = format;
    measurements.spokenLanguage = language;
    measurements.outputLanguage = ComposePrompt::outputLanguage(format, language);
    measurements.textModel = m_deps.textModel;
    auto cancel = std::make_shared<CancellationSource>();
    // The task may finish before the constructor returns (clean text); it then finds no re-run
    // stored and leaves the new one for the code below to drop.
    m_rerun = Rerun{SharedTask<void>(), cancel};
    notify();
    SharedTask<void> task(runRerun(std::move(cleanedText), format, language, taskId, std::move(measurements),
                                   cancel->token(), run, m_resultSerial));
    // The cancellation source identifies the re-run. If this one has already finished, m_rerun is
    // empty and the task is dropped; if another took its place, that one must not be given this
    // task.
    if (m_rerun && m_rerun->cancel == cancel)
        m_rerun->task = task;
}

QCoro::Task<> VoiceComposeSession::runRerun(QString cleanedText, ComposeFormat format, QString language,
                                            std::optional<QUuid> taskId, VoiceComposeMeasurements measurements,
                                            CancellationToken token, quint64 run, quint64 result) {
    QPointer<VoiceComposeSession> self(this);
    using Outcome = ActivityEvent::Outcome;
    const QString output = ComposePrompt::outputLanguage(format, language);
    QString text;
    Outcome outcome = Outcome::Completed;
    // The kept transcript is the answer itself, so no model is called and this branch finishes
    // without waiting.
    if (format == ComposeFormat::CleanText) {
        text = cleanedText;
        m_result = text;
        m_resultFormat = text.isEmpty() ? std::nullopt : std::optional(ComposeFormat::CleanText);
        // Reset before notify(), so that a page reading phase() in response finds it idle and can
        // show the count and notes.
        m_rerun.reset();
        notify();
        Log::voiceCompose().notice("Voice Compose re-run: %{public}s, %{public}s, first text %ld ms, compose %ld ms",
                                   {ActivityEvent::toString(outcome), toString(format), qint64(0), qint64(0)});
    } else {
        StreamedReply::Progress progress = [self](const QString &soFar) {
            // No re-run stored means that this one is over, and late progress must not change the
            // result.
            if (self && self->m_rerun) {
                self->m_result = soFar;
                self->notify();
            }
        };
        QCoro::Task<StreamedReply::Result> composing =
            Composition::compose(cleanedText, format, output, *m_deps.llm, std::move(progress), std::move(token));
        const StreamedReply::Result reply = co_await std::move(composing);
        if (!self)
            co_return;
        measurements.record(reply);
        text = reply.text;
        // An empty text counts as Failed even when it was stopped on request, and a failure after
        // some text stays Failed with the text kept. Any other unfinished end is Partial.
        if (text.isEmpty() || reply.end.kind == StreamedReply::End::Kind::Failed)
            outcome = Outcome::Failed;
        else if (reply.end.kind != StreamedReply::End::Kind::Finished)
            outcome = Outcome::Partial;
        // A message appears only when nothing came out and the user didn't ask for the stop.
        if (text.isEmpty() && reply.end.kind != StreamedReply::End::Kind::Stopped)
            m_failure = reply.end.isTooLong() ? Failure::TooLong : Failure::Compose;
        m_result = text;
        m_resultFormat = text.isEmpty() ? std::nullopt : std::optional(format);
        if (!text.isEmpty() && reply.end.isPastAnyAnswer())
            m_cutResult = m_resultSerial;
        m_rerun.reset();
        notify();
        Log::voiceCompose().notice("Voice Compose re-run: %{public}s, %{public}s, first text %ld ms, compose %ld ms",
                                   {ActivityEvent::toString(outcome), toString(format),
                                    measurements.firstTextMs.value_or(0), measurements.composeMs.value_or(0)});
    }
    // Without text, or without an open History, there is nothing to write and the result lives on
    // the page alone.
    if (text.isEmpty() || !m_writes || !m_history)
        co_return;
    measurements.countResult(text);
    if (!taskId) {
        // The run's save waits for the Library: the re-run is written into it once it lands.
        const bool complete = outcome == Outcome::Completed;
        // Filed under the run and result it was made for, even if a newer run has begun. The
        // complete flag tells runSaved() whether this text becomes the output that later edits
        // apply to.
        m_unsavedChanges[run].append({result, true, complete, [this, outcome, text, output, measurements](QUuid id) {
                                          writeRerun(id, outcome, text, output, measurements);
                                      }});
        co_return;
    }
    m_writes->flush();
    // Only a complete text replaces the run's output (the others are kept as attempts); edits
    // queue behind this write.
    if (outcome == Outcome::Completed && m_taskId == taskId)
        m_resultInHistory = true;
    const SharedTask<std::optional<bool>> queued = writeRerun(*taskId, outcome, text, output, measurements);
    // Only a definite false drops the id, and only if the page still shows that entry. No answer
    // yet leaves it as it is.
    const std::optional<bool> written = co_await queued;
    if (written && self && !*written && m_taskId == taskId)
        assign(m_taskId, std::optional<QUuid>());
}

SharedTask<std::optional<bool>> VoiceComposeSession::writeRerun(QUuid id, ActivityEvent::Outcome outcome,
                                                                const QString &text, const QString &outputLanguage,
                                                                const VoiceComposeMeasurements &measurements) {
    QPointer<VoiceComposeSession> self(this);
    const std::shared_ptr<HistoryStore> store = m_history;
    // Holds its own copies and the store, and builds a new task at each call, so the queue can run
    // it again after a failure.
    std::function<QCoro::Task<bool>()> write = [store, id, outcome, text, outputLanguage, measurements]() {
        return store->rerun(id, outcome, text, outputLanguage, measurements);
    };
    // A write that fails is kept and tried again (the queue's saveFailed says so meanwhile).
    const auto answered = [self, id](bool written) {
        if (self && !written && self->m_taskId == id)
            self->assign(self->m_taskId, std::optional<QUuid>());
    };
    // A complete text sets the run's output: it lands after the run's earlier writes.
    const bool setsOutput = outcome == ActivityEvent::Outcome::Completed;
    return m_writes->enqueue(std::move(write), answered, setsOutput ? std::optional(id) : std::nullopt);
}

} // namespace velmora
