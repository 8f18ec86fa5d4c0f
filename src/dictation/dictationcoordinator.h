#pragma once

// The state machine of dictation: a shortcut press starts a recording through the shared
// recorder, a second press stops it, and once the transcript arrives the run cleans it up with
// the writing model, pastes it into the frontmost program, saves it to History and logs one
// finish line. Main thread only; the recorder calls the owner methods there too.

#include "core/cancellationtoken.h"
#include "core/continuousclock.h"
#include "core/sharedtask.h"
#include "dictation/dictationmeasurements.h"
#include "library/library.h"
#include "llm/modelhold.h"
#include "recording/cleanupcontext.h"
#include "speech/recordinghistory.h"
#include "speech/recordingsaver.h"
#include "speech/speechrecorder.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class DictationDeliverer;
class DictationHotkeys;
class TextGenerator;

class DictationCoordinator : public QObject, public SpeechRecorderOwner {
    Q_OBJECT
public:
    enum class State { Idle, Preparing, Recording, Processing, Cleaning, Delivering };
    // Model: the speech engine cannot load the speech model.
    enum class Failure { Readiness, Capture, EmptyAudio, NoSpeech, Helper, Delivery, Language, Model };

    using HistoryStore = RecordingHistorySaver<DictationMeasurements>;

    struct Dependencies {
        SpeechRecorder *recorder = nullptr;
        DictationDeliverer *delivery = nullptr;
        // The writing model; without it nothing is cleaned up.
        TextGenerator *llm = nullptr;
        // Cleanup is switched on and the writing model is installed; asked at each start.
        std::function<bool()> cleanupReady;
        // The speaker's context, read at each start of a run that cleans.
        std::function<CleanupContext()> cleanupContext;
        // The Library's folder: a run begun before its hand-off records there.
        QString libraryRoot = Library::defaultRoot();
    };

    explicit DictationCoordinator(Dependencies dependencies, QObject *parent = nullptr);
    ~DictationCoordinator() override;

    // Idle unless this coordinator owns the recorder; then the recorder's state, or while it
    // processes, the coordinator's own stage.
    State state() const;
    // The recorder, owned by this coordinator or by nobody, is still cleaning up after a run.
    bool isStopping() const;
    std::optional<Failure> failure() const { return m_failure; }
    bool completed() const { return m_completed; }
    // The last text handed to delivery (after cleanup): what "Copy Last Transcript" copies.
    const std::optional<QString> &latestText() const { return m_latestText; }
    bool cleanupSkipped() const { return m_cleanupSkipped; }
    bool historySaveFailed() const { return m_historySaveFailed; }
    // The shown run goes to History without its recording: its samples couldn't be kept there.
    bool recordingNotKept() const { return m_recordingNotKept; }
    std::optional<Library::Status> libraryStatus() const { return m_libraryStatus; }
    std::optional<State> stage() const { return m_stage; }
    // The latest run's figures.
    const DictationMeasurements &measurements() const { return m_measurements; }
    // The shared recorder (the quit sequence lets it finish with this coordinator as owner).
    SpeechRecorder &recorder() const { return *m_deps.recorder; }
    // Whether the speech engine hears the spoken language of the preferences: a start is refused
    // with the failure Language otherwise.
    bool hearsSpokenLanguage() const;
    // The spoken language of the preferences changed: says whether it is heard, and drops a
    // refusal that no longer holds.
    void spokenLanguageChanged();

    // Hands over the History store (none when the Library could not be opened), its status and
    // the Library it writes into; the runs begun before it are kept there too.
    void attach(std::shared_ptr<HistoryStore> history, Library::Status status,
                std::shared_ptr<Library> library = nullptr);
    // At quit: a recording stops and stays for the next launch; a run whose recording had
    // stopped is transcribed to its end and saved to History without cleanup or paste.
    QCoro::Task<> prepareToQuit();
    // At quit, after the recorder has let go: the runs begun before the hand-off are saved or
    // kept for the next launch (RecordingSaver::finish).
    QCoro::Task<> finishPendingSaves();
    // This launch's folder of the runs begun before the hand-off.
    const QString &pendingFolder() const { return m_saver.pendingFolder(); }
    // Follows the keys' requests and tells them whether a run is active.
    void connectHotkeys(DictationHotkeys &hotkeys);

    // Starts a run when none of ours is going; stops the recording when it records.
    void toggle();
    // A user cancel; and the same for sleep, screen lock or a switch of user.
    void cancel();
    void interrupt();
    void copyLastTranscript();
    // Forgets the last transcript (at quit).
    void clearLatestText();

    // Texts of the string table "Dictation", in the application language.
    QString statusText() const;
    std::optional<QString> failureText() const;
    std::optional<QString> overlayFailureText() const;
    std::optional<QString> historyNote() const;
    // The failure Language's text: which languages the engine hears, and what to do.
    static QString languageText();
    static QString busyMessage();
    static QString secureInputMessage();

    // SpeechRecorderOwner.
    void operationWillBegin() override;
    void operationDidFail(SpeechRecorder::Failure failure) override;
    QCoro::Task<> transcriptDidArrive(SpeechRecorder::Transcript transcript, QUuid id) override;
    void operationWillCancel() override;
    QCoro::Task<> operationDidEnd(QUuid id, ActivityEvent::Outcome outcome) override;
    void historySaveDidFail() override;
    void ownershipDidEnd() override;
    void historyNotKept(const QString &folder, int cause) override;

signals:
    void stateChanged();
    void stoppingChanged();
    void statusTextChanged();
    void failureChanged();
    void completedChanged();
    void latestTextChanged();
    void cleanupSkippedChanged();
    void historySaveFailedChanged();
    void libraryStatusChanged();
    void stageChanged();
    // True when a run starts, false when the recorder hands it back.
    void activeChanged(bool active);
    // A start was refused because a permission or the speech model is not ready.
    void needsSettings();
    // A start was refused because another owner (Voice Compose) holds the recorder.
    void busy();
    // A start was refused because the speech engine does not hear the spoken language.
    void languageNotHeard();
    // hearsSpokenLanguage() may have changed.
    void hearingChanged();
    // After each History write attempt of a run.
    void historySaved();

private:
    void start();
    void cancelRun(SpeechRecorder::CancelReason reason, const char *message);
    bool ownsRecorder() const;
    void refresh();

    void setFailure(std::optional<Failure> failure);
    void setCompleted(bool completed);
    void setLatestText(std::optional<QString> text);
    void setCleanupSkipped(bool skipped);
    void setHistorySaveFailed(bool failed);
    void setStage(std::optional<State> stage);

    QCoro::Task<std::optional<QString>> cleanUp(QString text, QUuid id, CancellationToken token);
    QCoro::Task<bool> deliver(QString text, QUuid id, CancellationToken token);
    QCoro::Task<> saveHistory(QUuid id, ActivityEvent::Outcome outcome, std::optional<QString> text);
    // Marks the run not saved only while it is the one shown.
    QCoro::Task<> reportSave(SharedTask<RecordingSaver::Saved> saving, quint64 run);
    void logFinish(bool complete);
    // The note on saving the shown run, without the one on its recording.
    std::optional<QString> savingNote() const;

    Dependencies m_deps;

    std::optional<Failure> m_failure;
    bool m_completed = false;
    std::optional<QString> m_latestText;
    bool m_cleanupSkipped = false;
    bool m_historySaveFailed = false;
    // The current run records without History: the errno of why the Library's folder could not
    // take its samples.
    std::optional<int> m_historyNotKept;
    // The current run has no History record (its samples couldn't be staged, or its record
    // couldn't be opened): since when, for the record its save makes with its text alone.
    std::optional<QDateTime> m_unstagedSince;
    QDateTime m_runStartedAt;
    bool m_recordingNotKept = false;
    std::optional<Library::Status> m_libraryStatus;
    std::optional<State> m_stage;

    RecordingSaver m_saver;
    RecordingSaver::Run m_operationRun;
    // Counts the runs started, so a late report of an earlier run's save leaves the shown one alone.
    quint64 m_runSerial = 0;
    bool m_operationCleans = false;
    CleanupContext m_operationContext;
    ModelHold m_hold;
    DictationMeasurements m_measurements;

    // The current run: cancelled when the recorder cancels it, so its cleanup race and its
    // paste stop at once.
    std::shared_ptr<CancellationSource> m_runCancel;
    // The run's text once its transcript arrived (cleaned once cleanup applied), so that a run
    // cancelled or interrupted before its paste does not lose it.
    std::optional<QString> m_runText;
    bool m_runTextDelivered = false;

    // Inside begin(): owner calls may already arrive; their signals wait until it returns.
    bool m_beginning = false;
    bool m_endedWhileBeginning = false;

    // The last published values of the computed properties.
    State m_publishedState = State::Idle;
    bool m_publishedStopping = false;
    QString m_publishedStatus;
};

} // namespace velmora
