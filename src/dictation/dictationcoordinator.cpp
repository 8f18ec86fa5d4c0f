/*
 * Carries a dictation from the key press to History. start() asks the shared recorder to begin,
 * and the recorder's owner calls then drive the run: the transcript passes through cleanUp(),
 * deliver() and saveHistory(), which are coroutines, so this object or the run may be gone after a
 * wait. What the page shows is derived: refresh() compares the recorder's phase and m_stage with
 * the values last published and emits only differences. While m_beginning is set, the run's flags
 * change without signals, so that a refused start can be undone unseen. The texts at the end are
 * built from those flags and the Library's status.
 */
#include "dictation/dictationcoordinator.h"

#include "core/enumname.h"
#include "core/guarded.h"
#include "core/log.h"
#include "dictation/dictationdeliverer.h"
#include "dictation/dictationhotkeys.h"
#include "llm/llmruntime.h"
#include "models/modelmanifest.h"
#include "recording/dictationlog.h"
#include "recording/transcriptcleanup.h"
#include "speech/ownerfailure.h"
#include "text/wordcount.h"
#include "workspace/savefailure.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

namespace velmora {

namespace {

// A task that is already done, for the save function in transcriptDidArrive() to return when the
// coordinator no longer exists.
QCoro::Task<> nothing() {
    co_return;
}

} // namespace

// The recorder must be set, as it is used here and nearly everywhere without a test, while llm may
// be null. m_saver and m_hold are built from m_deps, so m_deps has to stay declared before them.
DictationCoordinator::DictationCoordinator(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_saver(m_deps.libraryRoot, QStringLiteral("dictation")),
      m_hold(m_deps.llm) {
    SpeechRecorder *recorder = m_deps.recorder;
    for (auto signal : {&SpeechRecorder::stateChanged, &SpeechRecorder::ownerChanged,
                        &SpeechRecorder::isCleaningUpChanged, &SpeechRecorder::isModelLoadingChanged})
        connect(recorder, signal, this, &DictationCoordinator::refresh);
    // Taken as the starting point for refresh(), so that its first call doesn't announce a text
    // that was there from the beginning.
    m_publishedStatus = statusText();
}

DictationCoordinator::~DictationCoordinator() = default;

// ---------------------------------------------------------------------------------------------
// Published state.

bool DictationCoordinator::ownsRecorder() const {
    return holdsRecorder(*m_deps.recorder);
}

// The list holds the states for the recorder's own phases. Cleaning and Delivering aren't in it:
// cleanUp() and deliver() put them in m_stage, which is handed over beside the list.
DictationCoordinator::State DictationCoordinator::state() const {
    return phaseOf<State>(*m_deps.recorder, {State::Idle, State::Preparing, State::Recording, State::Processing},
                          m_stage);
}

bool DictationCoordinator::isStopping() const {
    return isRecorderStopping(*m_deps.recorder);
}

// Each new value is stored before its signal goes out, so a slot that leads back here doesn't make
// the same change known twice. Calls during begin() are ignored; start() calls this once the run
// has begun.
void DictationCoordinator::refresh() {
    if (m_beginning)
        return;
    const State now = state();
    if (now != m_publishedState) {
        m_publishedState = now;
        emit stateChanged();
    }
    const bool stopping = isStopping();
    if (stopping != m_publishedStopping) {
        m_publishedStopping = stopping;
        emit stoppingChanged();
    }
    const QString status = statusText();
    if (status != m_publishedStatus) {
        m_publishedStatus = status;
        emit statusTextChanged();
    }
}

// During begin() the value is stored without a signal. start() later compares it with the value
// from before the run and emits failureChanged() if they differ, so a failure reported that early
// isn't lost.
void DictationCoordinator::setFailure(std::optional<Failure> failure) {
    if (m_failure == failure)
        return;
    m_failure = failure;
    if (!m_beginning)
        emit failureChanged();
}

// refresh() must follow, because the idle status text depends on m_completed.
void DictationCoordinator::setCompleted(bool completed) {
    if (m_completed == completed)
        return;
    m_completed = completed;
    if (!m_beginning) {
        emit completedChanged();
        refresh();
    }
}

// This one emits even during begin(): the latest text outlives its run, and start() neither resets
// it nor puts it back.
void DictationCoordinator::setLatestText(std::optional<QString> text) {
    if (m_latestText == text)
        return;
    m_latestText = std::move(text);
    emit latestTextChanged();
}

void DictationCoordinator::setCleanupSkipped(bool skipped) {
    if (m_cleanupSkipped == skipped)
        return;
    m_cleanupSkipped = skipped;
    if (!m_beginning)
        emit cleanupSkippedChanged();
}

void DictationCoordinator::setHistorySaveFailed(bool failed) {
    if (m_historySaveFailed == failed)
        return;
    m_historySaveFailed = failed;
    if (!m_beginning)
        emit historySaveFailedChanged();
}

// The stage is part of what state() is made from, so a change has to go through refresh() to reach
// stateChanged() and the status text.
void DictationCoordinator::setStage(std::optional<State> stage) {
    if (m_stage == stage)
        return;
    m_stage = stage;
    if (!m_beginning) {
        emit stageChanged();
        refresh();
    }
}

// ---------------------------------------------------------------------------------------------
// Actions.

void DictationCoordinator::attach(std::shared_ptr<HistoryStore> history, Library::Status status,
                                  std::shared_ptr<Library> library) {
    // Done before the status is compared, since other stores can come with an unchanged status and
    // the saver must still get them.
    m_saver.attach(std::move(history), std::move(library));
    if (m_libraryStatus == status)
        return;
    m_libraryStatus = status;
    emit libraryStatusChanged();
}

bool DictationCoordinator::hearsSpokenLanguage() const {
    return m_deps.recorder->hears();
}

// Clears the failure only if it was about the language and the recorder can now hear it; a failed
// paste, for example, stays on the page. hearingChanged() goes out in either case.
void DictationCoordinator::spokenLanguageChanged() {
    if (m_failure == Failure::Language && hearsSpokenLanguage())
        setFailure(std::nullopt);
    emit hearingChanged();
}

// The link runs both ways: the keys start, stop and cancel a run, and activeChanged() tells them
// whether one is going on. start() sends true and ownershipDidEnd() sends false, so both must stay
// paired.
void DictationCoordinator::connectHotkeys(DictationHotkeys &hotkeys) {
    connect(&hotkeys, &DictationHotkeys::toggleRequested, this, &DictationCoordinator::toggle);
    connect(&hotkeys, &DictationHotkeys::cancelRequested, this, &DictationCoordinator::cancel);
    connect(this, &DictationCoordinator::activeChanged, &hotkeys, &DictationHotkeys::setOperationActive);
}

// A press starts a run when this object doesn't own the recorder and stops one that is recording.
// In the phases between, such as Preparing or Cleaning, it does nothing, so an impatient second
// press neither cuts the run short nor starts another.
void DictationCoordinator::toggle() {
    if (!ownsRecorder()) {
        start();
        return;
    }
    if (state() == State::Recording && !m_deps.recorder->isCleaningUp())
        m_deps.recorder->stop();
}

// Works like a transaction: save the old values, reset, begin, then either restore everything or
// emit the differences. A new field for the run's state needs a place in each step; one left out
// of the restoring part would lose the previous run's value on a refused start.
void DictationCoordinator::start() {
    // Kept in m_operationRun until the next start, so the save at the end uses the run taken here
    // even if attach() has brought other stores meanwhile.
    const RecordingSaver::Run run = m_saver.nextRun();

    // The new run's state is in place before the recorder begins, since its first owner calls
    // may come before begin() returns; a refused start puts the previous values back.
    struct Published {
        std::optional<State> stage;
        std::optional<Failure> failure;
        bool cleanupSkipped, historySaveFailed, completed;
        std::optional<int> historyNotKept;
        bool recordingNotKept;
        std::optional<QDateTime> unstagedSince;
        QDateTime runStartedAt;
    };
    // Matched to the members of Published by position. Three of them are neighbouring bools, so a
    // changed order in one place alone would still compile and restore the wrong flags.
    const Published before{m_stage,          m_failure,          m_cleanupSkipped, m_historySaveFailed, m_completed,
                           m_historyNotKept, m_recordingNotKept, m_unstagedSince,  m_runStartedAt};
    DictationMeasurements measurements;
    measurements.speechModel = ModelManifest::speech().filename;
    // Decided once for the whole run: a setting changed while the user speaks takes effect with
    // the next one. A missing cleanupReady function counts as not ready.
    const bool cleans = m_deps.llm && m_deps.cleanupReady && m_deps.cleanupReady();

    m_beginning = true;
    m_endedWhileBeginning = false;
    // The swap leaves the previous run's figures in the local variable, from which a refused start
    // swaps them back.
    std::swap(m_measurements, measurements);
    RecordingSaver::Run previousRun = std::exchange(m_operationRun, run);
    // Tells a late save report which run it belongs to. If run 7 is saved only after run 8 has
    // started, its report carries 7, doesn't match, and leaves the notes about run 8 alone.
    ++m_runSerial;
    const bool previousCleans = std::exchange(m_operationCleans, cleans);
    CleanupContext previousContext =
        std::exchange(m_operationContext, cleans && m_deps.cleanupContext ? m_deps.cleanupContext() : CleanupContext{});
    m_stage.reset();
    m_failure.reset();
    m_cleanupSkipped = false;
    m_historySaveFailed = false;
    m_historyNotKept.reset();
    m_recordingNotKept = false;
    m_unstagedSince.reset();
    m_runStartedAt = QDateTime::currentDateTimeUtc();
    m_completed = false;
    // Each run has its own source, so canceling this run can't reach work that still holds the
    // token of an earlier one.
    m_runCancel = std::make_shared<CancellationSource>();
    m_runText.reset();
    m_runTextDelivered = false;

    const SpeechRecorder::BeginResult result = m_deps.recorder->begin(this, std::nullopt, true, run.recording());
    m_beginning = false;

    // The restored values need no signals, since none were sent for them while m_beginning was
    // set. What is emitted below concerns the refusal alone.
    if (result != SpeechRecorder::BeginResult::Started) {
        std::swap(m_measurements, measurements);
        m_operationRun = std::move(previousRun);
        // The number goes back as well, so a save of the previous run that is still under way
        // matches again and can update its note.
        --m_runSerial;
        m_operationCleans = previousCleans;
        m_operationContext = std::move(previousContext);
        m_stage = before.stage;
        m_failure = before.failure;
        m_cleanupSkipped = before.cleanupSkipped;
        m_historySaveFailed = before.historySaveFailed;
        m_historyNotKept = before.historyNotKept;
        m_recordingNotKept = before.recordingNotKept;
        m_unstagedSince = before.unstagedSince;
        m_runStartedAt = before.runStartedAt;
        m_completed = before.completed;
        m_runCancel.reset();
        // busy() is for another owner holding the recorder. If the owner is this object, or there
        // is none by now, the press passes without a message.
        if (result == SpeechRecorder::BeginResult::Busy) {
            const SpeechRecorderOwner *owner = m_deps.recorder->owner();
            if (owner && owner != static_cast<const SpeechRecorderOwner *>(this))
                emit busy();
            return;
        }
        // The failure is set before languageNotHeard() goes out, so a slot that reads
        // failureText() already finds the reason. Below, needsSettings() follows the same order.
        if (result == SpeechRecorder::BeginResult::LanguageNotHeard) {
            Log::dictation().notice("Dictation blocked: the speech engine does not hear the spoken language");
            setFailure(Failure::Language);
            emit languageNotHeard();
            return;
        }
        // Every result not handled above ends here and is shown as a setup problem; a new
        // BeginResult with another meaning needs its own branch before this.
        Log::dictation().notice("Dictation blocked: model or permission not ready");
        setFailure(Failure::Readiness);
        emit needsSettings();
        return;
    }

    // Compares with the values from before the run, not with the reset ones. A Delivery failure
    // left from the last run gives one failureChanged() as it disappears; if there was none and
    // none came during begin(), nothing is sent.
    if (m_stage != before.stage)
        emit stageChanged();
    if (m_failure != before.failure)
        emit failureChanged();
    if (m_cleanupSkipped != before.cleanupSkipped)
        emit cleanupSkippedChanged();
    // Three fields share one signal because historyNote() is made from all of them.
    if (m_historySaveFailed != before.historySaveFailed || m_historyNotKept != before.historyNotKept ||
        m_recordingNotKept != before.recordingNotKept)
        emit historySaveFailedChanged();
    if (m_completed != before.completed)
        emit completedChanged();
    refresh();
    // ownershipDidEnd() may already have come inside begin(). It sent no activeChanged(false)
    // then, so sending true now would leave the hotkeys believing in a run that is over.
    if (!m_endedWhileBeginning)
        emit activeChanged(true);
}

// The log line is written only for a run that is still live, so repeated cancels during the
// winding down don't fill the log. The recorder gets the call regardless, with this object named
// as the one asking.
void DictationCoordinator::cancelRun(SpeechRecorder::CancelReason reason, const char *message) {
    if (ownsRecorder() && !m_deps.recorder->isCleaningUp())
        Log::dictation().notice(message);
    m_deps.recorder->cancel(reason, this);
}

void DictationCoordinator::cancel() {
    cancelRun(SpeechRecorder::CancelReason::Canceled, "Dictation canceled");
}

void DictationCoordinator::interrupt() {
    cancelRun(SpeechRecorder::CancelReason::Interrupted, "Dictation interrupted by sleep or lock");
}

void DictationCoordinator::copyLastTranscript() {
    if (m_latestText)
        m_deps.delivery->copy(*m_latestText);
}

void DictationCoordinator::clearLatestText() {
    setLatestText(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Owner calls.

void DictationCoordinator::operationWillBegin() {
    // Taken only when the run will use the writing model. operationWillCancel() and
    // ownershipDidEnd() both release it without checking, so release() has to bear a second call
    // and a run that never took it.
    if (m_operationCleans)
        m_hold.take();
}

void DictationCoordinator::operationDidFail(SpeechRecorder::Failure failure) {
    setFailure(ownerFailure<Failure>(failure));
}

void DictationCoordinator::operationWillCancel() {
    m_hold.release();
    // A transcript that never reached the paste stays available to "Copy Last Transcript".
    if (m_runText && !m_runTextDelivered && !m_runText->isEmpty())
        setLatestText(*m_runText);
    // Comes after the text has been kept: the token of this source is what cleanUp() and deliver()
    // pass on, and their waits may end because of it.
    if (m_runCancel)
        m_runCancel->cancel();
}

QCoro::Task<> DictationCoordinator::operationDidEnd(QUuid id, ActivityEvent::Outcome outcome) {
    // A run interrupted after its transcript arrived keeps its text in History.
    QCoro::Task<> saving = saveHistory(id, outcome, m_runText && !m_runText->isEmpty() ? m_runText : std::nullopt);
    co_await std::move(saving);
}

// m_unstagedSince does two jobs: being set, it sends saveHistory() down the path for a run without
// a record, and its value is the start time that run is stored under.
void DictationCoordinator::historySaveDidFail() {
    // The run's record couldn't be opened: its end writes the run whole.
    m_unstagedSince = m_runStartedAt;
    setHistorySaveFailed(true);
}

void DictationCoordinator::historyNotKept(const QString &folder, int cause) {
    Q_UNUSED(folder);
    // An errno value: savingNote() picks the full-disk text for ENOSPC and a can't-write text for
    // any other.
    m_historyNotKept = cause;
    // Its recording couldn't be staged: its end writes the run whole, without the recording.
    m_unstagedSince = m_runStartedAt;
    setHistorySaveFailed(true);
    // The note changes with the cause even when the run was already marked not saved.
    if (!m_beginning)
        emit historySaveFailedChanged();
}

// Everything belonging to the run is dropped before activeChanged(false) goes out, so a listener
// that starts the next run at once doesn't have its fresh state wiped by the rest of this method.
void DictationCoordinator::ownershipDidEnd() {
    m_hold.release();
    setStage(std::nullopt);
    m_runCancel.reset();
    m_runText.reset();
    m_runTextDelivered = false;
    if (m_beginning) {
        m_endedWhileBeginning = true;
        return;
    }
    emit activeChanged(false);
}

// ---------------------------------------------------------------------------------------------
// The run.

QCoro::Task<> DictationCoordinator::transcriptDidArrive(SpeechRecorder::Transcript transcript, QUuid id) {
    // Becomes null if the coordinator is destroyed during a wait; the frame lives on then, and
    // touching a member would read freed memory.
    QPointer<DictationCoordinator> self(this);
    // Fetched before the first wait, because ownershipDidEnd() drops m_runCancel and the next
    // start() replaces it. The copy stays tied to this run.
    const CancellationToken token = m_runCancel ? m_runCancel->token() : CancellationToken();
    m_measurements.transcribeMs = transcript.transcribeMs;
    m_measurements.chunks = transcript.chunks;
    // Only an incomplete and empty transcript is an engine failure. An incomplete one with words
    // goes on and is saved as Partial, and a complete but empty one goes on to deliver(), which
    // reports that no speech was heard.
    if (!transcript.complete && transcript.text.isEmpty()) {
        m_deps.recorder->fail(SpeechRecorder::Failure::Helper);
        co_return;
    }
    setCompleted(true);
    // Kept before the cleanup starts, so a run canceled during it still has the words as heard.
    // Once the cleanup returns, the cleaned words take their place.
    m_runText = transcript.text;

    QCoro::Task<std::optional<QString>> cleaning = cleanUp(transcript.text, id, token);
    const std::optional<QString> cleaned = co_await std::move(cleaning);
    // An empty optional means the run is over, not that the cleanup failed: a failed cleanup hands
    // back the original text.
    if (!self || !cleaned)
        co_return;
    m_runText = *cleaned;

    QCoro::Task<bool> delivering = deliver(*cleaned, id, token);
    const bool current = co_await std::move(delivering);
    if (!self || !current)
        co_return;

    const ActivityEvent::Outcome outcome =
        transcript.complete ? ActivityEvent::Outcome::Completed : ActivityEvent::Outcome::Partial;
    // The text is copied into the function because m_runText is cleared when ownership ends. The
    // lambda is no coroutine itself: it returns the task of saveHistory(), which takes its
    // arguments by value, so the task doesn't depend on the lambda's captures staying alive.
    std::function<QCoro::Task<>()> save = [self, id, outcome, text = *cleaned]() -> QCoro::Task<> {
        return self ? self->saveHistory(id, outcome, text) : nothing();
    };
    QCoro::Task<> finishing = m_deps.recorder->finishOperation(std::move(save));
    co_await guarded(self, std::move(finishing));
    logFinish(transcript.complete);
}

// Gives the cleaned text, the text unchanged when there is no cleanup or it fails, or nothing when
// the run ended during the wait. Parameters are taken by value, since the coroutine outlives the
// caller's expression and needs its own copies.
QCoro::Task<std::optional<QString>> DictationCoordinator::cleanUp(QString text, QUuid id, CancellationToken token) {
    QPointer<DictationCoordinator> self(this);
    // Off means this run was never to be cleaned; Skipped, used below, means it was but the words
    // stayed as heard. An empty text sets neither, and the log then says none.
    if (!m_operationCleans || !m_deps.llm) {
        m_measurements.cleanup = DictationMeasurements::Cleanup::Off;
        co_return text;
    }
    // The program is quitting: the words are kept as heard rather than waiting for the model.
    if (m_deps.recorder->isQuitting()) {
        Log::dictation().notice("Cleanup skipped: quitting");
        m_measurements.cleanup = DictationMeasurements::Cleanup::Skipped;
        co_return text;
    }
    if (text.isEmpty())
        co_return text;
    setStage(State::Cleaning);
    const auto startedAt = ContinuousClock::now();
    QCoro::Task<std::optional<TranscriptCleanup::Result>> race = TranscriptCleanup::run(
        TranscriptCleanup::request(text, m_operationContext), *m_deps.llm, TranscriptCleanup::budget(text), token);
    const std::optional<TranscriptCleanup::Result> result = co_await std::move(race);
    // By now the run may have been canceled and another one started. Going on would write this
    // run's flags and figures into the new one.
    if (!self || !m_deps.recorder->isCurrent(id))
        co_return std::nullopt;
    setCleanupSkipped(!result);
    if (!result) {
        Log::dictation().notice("Cleanup skipped: failed, invalid output or timed out");
        m_measurements.cleanup = DictationMeasurements::Cleanup::Skipped;
    } else {
        m_measurements.cleanup = DictationMeasurements::Cleanup::Applied;
    }
    // The time and the model are recorded for a failed try too, so a cleanup that ran out of time
    // shows how long it took; only the token counts stay unset.
    m_measurements.cleanupMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(ContinuousClock::now() - startedAt).count();
    m_measurements.promptTokens = result ? result->promptTokens : std::nullopt;
    m_measurements.completionTokens = result ? result->completionTokens : std::nullopt;
    m_measurements.textModel = ModelManifest::writing().filename;
    co_return result ? result->text : text;
}

// The result says whether the run is still current, not whether the paste worked. A failed paste
// gives true with Failure::Delivery set, so the run goes on to History; false makes
// transcriptDidArrive() stop.
QCoro::Task<bool> DictationCoordinator::deliver(QString text, QUuid id, CancellationToken token) {
    QPointer<DictationCoordinator> self(this);
    if (text.isEmpty()) {
        setFailure(Failure::NoSpeech);
        m_measurements.delivery = DictationMeasurements::Delivery::None;
        co_return true;
    }
    // Nothing is pasted while the program quits: the user has left, and the text goes to History.
    if (m_deps.recorder->isQuitting()) {
        m_measurements.delivery = DictationMeasurements::Delivery::None;
        co_return true;
    }
    // Set before the paste is tried, since the message for a failed paste sends the user to this
    // text. The flag after it tells operationWillCancel() that the text needs no second rescue.
    setLatestText(text);
    m_runTextDelivered = true;
    setStage(State::Delivering);
    // The check holds the recorder weakly and doesn't capture this, so it can be called after
    // either object is gone; with no recorder left it answers false, which means the paste is out
    // of date.
    const QPointer<SpeechRecorder> recorder(m_deps.recorder);
    std::function<bool()> isCurrent = [recorder, id] { return recorder && recorder->isCurrent(id); };
    QCoro::Task<bool> pasting = m_deps.delivery->deliver(text, std::move(isCurrent), token);
    const bool pasted = co_await std::move(pasting);
    if (!self || !m_deps.recorder->isCurrent(id))
        co_return false;
    if (!pasted) {
        setFailure(Failure::Delivery);
        m_measurements.delivery = DictationMeasurements::Delivery::Failed;
    } else {
        m_measurements.delivery = DictationMeasurements::Delivery::Pasted;
    }
    co_return true;
}

QCoro::Task<> DictationCoordinator::saveHistory(QUuid id, ActivityEvent::Outcome outcome, std::optional<QString> text) {
    // A run without a record (its samples never staged) is written whole once it has a text, on
    // the Library the program has open.
    std::optional<QDateTime> unstagedSince;
    if (!m_deps.recorder->takeHistory(id)) {
        if (!m_unstagedSince || !text || text->isEmpty() || !m_operationRun.store)
            co_return;
        // Clearing the mark as it is read makes the whole-run save happen once: a second call for
        // the same run finds no start time and returns.
        unstagedSince = std::exchange(m_unstagedSince, std::nullopt);
    }
    const RecordingSaver::Run run = m_operationRun;
    if (!run.recording())
        co_return;
    // The counts go into a copy, so m_measurements keeps only what the run itself measured and the
    // next start() can replace it while this save is under way.
    DictationMeasurements copy = m_measurements;
    copy.micInterrupted = m_deps.recorder->interrupted();
    // A finished run with an empty transcript is counted and gets 0 words, while a run that ended
    // without one leaves the counts unset, so the two can be told apart later.
    if (text) {
        const QString &language = m_deps.recorder->language();
        copy.characters = countCharacters(*text);
        copy.words = countWords(*text, language.isEmpty() ? std::nullopt : std::optional<QString>(language));
        copy.countVersion = 1;
        // A run interrupted before deliver() reached a decision has no value yet and is stored as
        // not delivered.
        if (!copy.delivery)
            copy.delivery = DictationMeasurements::Delivery::None;
    } else {
        copy.delivery = DictationMeasurements::Delivery::None;
    }
    // A save the storage refused is tried again: once a try stores it the page stops saying so.
    QPointer<DictationCoordinator> self(this);
    // May be called long after this coroutine has ended, so it holds a weak pointer and the run's
    // number. The notes are cleared only if no newer run has started; historySaved() goes out for
    // an older run as well, since its text has reached History too.
    std::function<void()> savedLater = [self, runSerial = m_runSerial] {
        if (!self)
            return;
        if (runSerial == self->m_runSerial) {
            // Remembers whether a cause was noted before it is cleared.
            // setHistorySaveFailed(false) sends the signal by itself, so the extra one is needed
            // only when the flag was already down but a cause was showing.
            const bool noted = self->m_historyNotKept.has_value();
            self->m_historyNotKept.reset();
            if (self->m_historySaveFailed)
                self->setHistorySaveFailed(false);
            else if (noted)
                emit self->historySaveFailedChanged();
        }
        emit self->historySaved();
    };
    // Moves the text away, so the counting above must stay before it.
    RecordingEnding ending = RecordingEnding::of(outcome, std::move(text), {}, copy);
    SharedTask<RecordingSaver::Saved> saving;
    if (unstagedSince) {
        // Its text goes to History alone: the page says the recording isn't kept.
        m_recordingNotKept = true;
        emit historySaveFailedChanged();
        const QString &spoken = m_deps.recorder->language();
        saving = m_saver.saveUnstaged(id, spoken.isEmpty() ? std::nullopt : std::optional(spoken), *unstagedSince,
                                      std::move(ending), std::move(savedLater));
    } else {
        saving = m_saver.save(run, id, std::move(ending), std::move(savedLater));
    }
    // Starts on the call and goes on by itself if the task is let go without being awaited. The
    // run's number is passed now, while it is still this run's.
    QCoro::Task<> reporting = reportSave(saving, m_runSerial);
    // A run begun before the hand-off is not awaited: while the Library is still opening the
    // recorder lets the run go, so the pill leaves and the next run can start.
    if (!run.isPending())
        co_await std::move(reporting);
}

// Takes the shared task by value, so the frame keeps it alive until the result is there. The notes
// change only if the run is still the latest; a refused save is turned into an errno value, ENOSPC
// for a full disk and EACCES for every other refusal, the form savingNote() reads.
QCoro::Task<> DictationCoordinator::reportSave(SharedTask<RecordingSaver::Saved> saving, quint64 run) {
    QPointer<DictationCoordinator> self(this);
    const RecordingSaver::Saved saved = co_await saving;
    if (!self)
        co_return;
    if (saved.kept && run == m_runSerial) {
        // A run whose record couldn't be opened at its start is in History now.
        const bool noted = m_historyNotKept.has_value();
        m_historyNotKept.reset();
        if (m_historySaveFailed)
            setHistorySaveFailed(false);
        else if (noted)
            emit historySaveFailedChanged();
    } else if (!saved.kept && run == m_runSerial) {
        // Given up: no text of it goes to History either.
        if (!saved.retried)
            m_recordingNotKept = false;
        // The page names the folder and the cause when the Library's storage refused the run.
        if (saved.refusal)
            m_historyNotKept = *saved.refusal == Library::UnavailableReason::DiskFull ? ENOSPC : EACCES;
        // setHistorySaveFailed() stays silent when the flag is already set, so a changed cause
        // needs the signal sent here.
        if (m_historySaveFailed)
            emit historySaveFailedChanged(); // the note names the cause now
        else
            setHistorySaveFailed(true);
    }
    // Sent whatever came of the save and whichever run it was for; a listener should read the
    // state again and not take this as proof of success.
    emit historySaved();
}

QCoro::Task<> DictationCoordinator::prepareToQuit() {
    // A cleanup under way gives up at once: the transcript is kept as heard.
    if (m_runCancel && m_stage == State::Cleaning)
        m_runCancel->cancel();
    // While the recorder reports that it is quitting, cleanUp() keeps the words as heard and
    // deliver() pastes nothing, so a late transcript goes on towards History without either wait.
    // A paste already under way isn't canceled above.
    QCoro::Task<> quitting = m_deps.recorder->prepareToQuit(this);
    co_await std::move(quitting);
}

QCoro::Task<> DictationCoordinator::finishPendingSaves() {
    QPointer<DictationCoordinator> self(this);
    QCoro::Task<bool> finishing = m_saver.finish();
    // One answer covers all the saves still open, so a false puts up the general note without
    // tying it to a certain run.
    const bool kept = co_await std::move(finishing);
    if (self && !kept)
        setHistorySaveFailed(true);
}

// Writes figures and outcomes, not the dictated words. Values the run never set appear as 0 or
// none, and a delivery of None is written the same way as a missing one.
void DictationCoordinator::logFinish(bool complete) {
    const DictationMeasurements &m = m_measurements;
    Log::dictation().notice(
        "Dictation finished: %{public}s, %ld s audio, %ld chunks, transcribe %ld ms, cleanup %{public}s %ld ms, "
        "delivery %{public}s",
        {complete ? "complete" : "partial", qint64(m_deps.recorder->recordedSeconds()), m.chunks.value_or(0),
         m.transcribeMs.value_or(0), m.cleanup ? enumName(*m.cleanup) : QStringLiteral("none"), m.cleanupMs.value_or(0),
         m.delivery && *m.delivery != DictationMeasurements::Delivery::None ? enumName(*m.delivery)
                                                                            : QStringLiteral("none")});
}

// ---------------------------------------------------------------------------------------------
// Texts.

QString DictationCoordinator::statusText() const {
    // Tested before the state, because a run being wound down still reports a phase, and its usual
    // text would suggest that the work goes on.
    if (isStopping())
        return QCoreApplication::translate("Dictation", "Stopping\u2026",
                                           "Dictation status while a run is still being wound down");
    switch (state()) {
    case State::Idle:
        // m_completed is set when the transcript arrives and stays until the next start, so this
        // text remains while idle.
        return m_completed ? QCoreApplication::translate("Dictation", "Pasted",
                                                         "Dictation status after a run that produced a transcript")
                           : QCoreApplication::translate("Dictation", "Ready", "Dictation status when no run is going");
    case State::Preparing:
        return QCoreApplication::translate("Dictation", "Preparing\u2026",
                                           "Dictation status while the recording starts");
    case State::Recording:
        return QCoreApplication::translate("Dictation", "Recording", "Dictation status while recording");
    case State::Processing:
        // Loading and transcribing are one state, so this text can change without stateChanged().
        // The constructor connects isModelLoadingChanged to refresh() for that reason.
        return m_deps.recorder->isModelLoading()
                   ? QCoreApplication::translate("Dictation", "Loading\u2026",
                                                 "Dictation status while the speech model loads after the recording")
                   : QCoreApplication::translate("Dictation", "Transcribing\u2026",
                                                 "Dictation status while the recording is transcribed");
    case State::Cleaning:
        return QCoreApplication::translate("Dictation", "Cleaning up\u2026",
                                           "Dictation status while the transcript is cleaned up");
    case State::Delivering:
        return QCoreApplication::translate("Dictation", "Pasting\u2026", "Dictation status while the text is pasted");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers that check
    // enum switches can warn when a new State lacks a text.
    return {};
}

std::optional<QString> DictationCoordinator::failureText() const {
    if (!m_failure)
        return std::nullopt;
    switch (*m_failure) {
    case Failure::Readiness:
        return QCoreApplication::translate("Dictation", "Finish setup in Settings.",
                                           "Dictation failure when the microphone, keys or model are not ready");
    // The recorder's own description of the problem goes first, and the general sentence is used
    // only when it has none.
    case Failure::Capture:
        if (std::optional<QString> problem = m_deps.recorder->captureProblem())
            return problem;
        return QCoreApplication::translate("Dictation", "Couldn't record. Check your microphone.",
                                           "Dictation failure when the microphone failed");
    case Failure::EmptyAudio:
        return QCoreApplication::translate("Dictation", "No audio was recorded. Check your microphone.",
                                           "Dictation failure when no audio arrived");
    case Failure::NoSpeech:
        return QCoreApplication::translate("Dictation", "No speech was heard.",
                                           "A dictation finished without any recognized text");
    case Failure::Helper:
        return QCoreApplication::translate("Dictation", "Couldn't transcribe. Try again.",
                                           "Dictation failure when the speech engine failed");
    case Failure::Delivery:
        return QCoreApplication::translate(
            "Dictation", "Couldn't paste. Copy the transcript below.",
            "Dictation page failure when the text couldn't be pasted into the frontmost app");
    case Failure::Language: return languageText();
    case Failure::Model:
        // A folder the user named: the package has nothing to do with it.
        if (const std::optional<QString> folder = m_deps.recorder->modelFolder())
            return QCoreApplication::translate(
                       "Dictation", "The speech model in %1 can't be loaded. Replace its files with a working model.",
                       "Dictation failure when the speech engine cannot load the model in the folder named at "
                       "launch; placeholder is the folder's path")
                .arg(*folder);
        // Comes after the folder test, since a folder named at launch wins over an installed
        // package. With neither, the model is taken to be a downloaded one and the text points to
        // Settings.
        if (const std::optional<QString> package = m_deps.recorder->modelPackage())
            return QCoreApplication::translate(
                       "Dictation", "The speech model can't be loaded. Reinstall the %1 package.",
                       "Dictation failure when the speech engine cannot load its model; placeholder is a Debian "
                       "package name")
                .arg(*package);
        return QCoreApplication::translate("Dictation",
                                           "The speech model can't be loaded. Check it in Settings › Models.",
                                           "Dictation failure when the speech engine cannot load the downloaded model");
    }
    return std::nullopt;
}

// Only the Delivery text differs: the page can say "below" because the transcript is shown there,
// while the overlay has to name the page.
std::optional<QString> DictationCoordinator::overlayFailureText() const {
    if (m_failure == Failure::Delivery)
        return QCoreApplication::translate("Dictation", "Couldn't paste. The text is on the Dictation page.",
                                           "Overlay after a hotkey dictation couldn't paste into the frontmost app");
    return failureText();
}

// Joins two independent notes. With both present they become two lines, with one present that one
// stands alone, and with neither there is no note.
std::optional<QString> DictationCoordinator::historyNote() const {
    std::optional<QString> note = savingNote();
    if (!m_recordingNotKept)
        return note;
    const QString recording = QCoreApplication::translate(
        "Dictation", "The recording of this dictation wasn't kept; History keeps its text only.",
        "Note on the Dictation page when the dictation goes to History without its recording, which the "
        "Library couldn't take when it was made");
    return note ? *note + QLatin1Char('\n') + recording : recording;
}

// The most precise reason wins: first the cause of a refused save, then a Library that isn't
// ready, and last the bare fact that saving failed. A reordering would let the general sentence
// hide the one that tells the user what to do.
std::optional<QString> DictationCoordinator::savingNote() const {
    if (m_historyNotKept) {
        const QString folder = QDir::toNativeSeparators(m_deps.libraryRoot);
        if (*m_historyNotKept == ENOSPC)
            return QCoreApplication::translate(
                       "Dictation",
                       "History isn't kept: the disk holding %1 is full. Dictation still pastes what you say.",
                       "Note on the Dictation page when the data folder's disk is full; placeholder is the folder")
                .arg(folder);
        // Names the files when some of them refuse writing; an empty answer leaves the folder
        // itself as the one to name. Both values go into one arg() call, so a "%2" inside the
        // folder's path isn't replaced by the file names.
        if (const QString files = SaveFailure::refusingFiles(folder); !files.isEmpty())
            return QCoreApplication::translate("Dictation",
                                               "History isn't kept: Velmora can't write to its files in %1 (%2). "
                                               "Dictation still pastes what you say.",
                                               "Note on the Dictation page when the data folder's files can't be "
                                               "written while the folder takes files; %1 is the folder, %2 the "
                                               "files' names")
                .arg(folder, files);
        return QCoreApplication::translate(
                   "Dictation", "History isn't kept: Velmora can't write to %1. Dictation still pastes what you say.",
                   "Note on the Dictation page when the data folder can't be written; placeholder is the folder")
            .arg(folder);
    }
    // Before the first attach() there is no status, and no note is shown for it. A Library that
    // isn't ready but gives no reason is treated as Other.
    if (m_libraryStatus && !m_libraryStatus->isReady()) {
        switch (m_libraryStatus->reason().value_or(Library::UnavailableReason::Other)) {
        case Library::UnavailableReason::NewerVersion:
            return QCoreApplication::translate(
                "Dictation", "History can't be opened. Update Velmora to save dictations.",
                "Note on the Dictation page when the history library was created by a newer app version.");
        case Library::UnavailableReason::Damaged:
            return QCoreApplication::translate(
                       "Dictation",
                       "Dictations aren't being saved: the Library in %1 is damaged. To go back to a good copy of the "
                       "Library, quit Velmora and put it in place of Library.sqlite; to start a new Library, quit "
                       "Velmora and move Library.sqlite out of the folder.",
                       "Note on the Dictation page when the history library file is corrupted; placeholder is the "
                       "folder")
                .arg(QDir::toNativeSeparators(m_deps.libraryRoot));
        case Library::UnavailableReason::DiskFull:
            return QCoreApplication::translate("Dictation",
                                               "History can't be opened: the disk holding %1 is full. Free up space "
                                               "there, then restart Velmora.",
                                               "Note on the Dictation page when the history library can't open "
                                               "because the disk is full; placeholder is the folder")
                .arg(QDir::toNativeSeparators(m_deps.libraryRoot));
        case Library::UnavailableReason::NotWritable:
            // The same choice as for a refused save: the files if they can be named, otherwise the
            // folder.
            if (const QString files = SaveFailure::refusingFiles(QDir::toNativeSeparators(m_deps.libraryRoot));
                !files.isEmpty())
                return QCoreApplication::translate("Dictation",
                                                   "Dictations aren't being saved: Velmora can't write to its files in "
                                                   "%1 (%2).",
                                                   "Note on the Dictation page when the history library's files can't "
                                                   "be written while its folder takes files; %1 is the folder, %2 the "
                                                   "files' names")
                    .arg(QDir::toNativeSeparators(m_deps.libraryRoot), files);
            return QCoreApplication::translate(
                       "Dictation", "Dictations aren't being saved: Velmora can't write to its folder %1.",
                       "Note on the Dictation page when the history library folder can't be written; %1 is the "
                       "folder")
                .arg(QDir::toNativeSeparators(m_deps.libraryRoot));
        case Library::UnavailableReason::InUse:
            return QCoreApplication::translate(
                       "Dictation",
                       "Dictations aren't being saved: another program, or another copy of Velmora, has the Library "
                       "in %1 open. Quit it, then restart Velmora.",
                       "Note on the Dictation page when another program holds the history library file; placeholder "
                       "is the folder")
                .arg(QDir::toNativeSeparators(m_deps.libraryRoot));
        case Library::UnavailableReason::Other:
            return QCoreApplication::translate(
                "Dictation", "History can't be opened. Restart Velmora to try again.",
                "Note on the Dictation page when the history library can't open for an unknown reason.");
        }
    }
    // Reached only when neither a cause nor the Library's status has explained the failure.
    if (m_historySaveFailed)
        return QCoreApplication::translate(
            "Dictation", "Couldn't save this dictation to History.",
            "Note on the Dictation page when the text was pasted but saving it to history failed.");
    return std::nullopt;
}

QString DictationCoordinator::languageText() {
    return QCoreApplication::translate(
        "Dictation",
        "The speech engine on this computer understands English only. Choose English as the "
        "spoken language in Settings.",
        "Dictation failure before recording: the spoken language chosen is one the speech engine cannot hear");
}

// Names Voice Compose outright, while start() emits busy() for any other owner of the recorder; a
// further kind of owner would need a text of its own.
QString DictationCoordinator::busyMessage() {
    return QCoreApplication::translate("Dictation", "Voice Compose is recording.",
                                       "Overlay when the dictation shortcut is pressed while Voice Compose records");
}

QString DictationCoordinator::secureInputMessage() {
    return QCoreApplication::translate("Dictation", "Can't dictate while a password field is active.",
                                       "Overlay when the dictation shortcut is pressed during secure typing");
}

} // namespace velmora
