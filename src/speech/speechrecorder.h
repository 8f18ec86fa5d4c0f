#pragma once

// The one recorder of the program. Dictation and Voice Compose each ask it to run a recording
// for them and become that run's owner until it is handed back: it checks readiness, stages
// the samples in History, starts the capture, plays the start cue, mutes the output, loads the
// speech model while the user already speaks, feeds chunked transcription, and after stop hands
// the transcript to the owner. One run at a time; everything on the main thread.

#include "core/cancellationtoken.h"
#include "core/continuousclock.h"
#include "core/enumname.h"
#include "core/sharedtask.h"
#include "library/records.h"
#include "speech/chunkedtranscription.h"
#include "speech/speechcapturer.h"
#include "speech/speechhelper.h"
#include "speech/speechpreferences.h"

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

class RecordingHistoryStore;

// The start and stop cues, as the recorder uses them.
class DictationSoundPlayer {
public:
    virtual ~DictationSoundPlayer() = default;
    // Plays the rising cue and returns after it has been heard; stops early when cancelled.
    virtual QCoro::Task<> playStart(CancellationToken token) = 0;
    // Starts a cue without waiting; returns its duration in seconds (0 when it could not play).
    virtual double play(bool rising) = 0;
    virtual void stop() = 0;
};

// Muting the system output while recording.
class SystemAudioMuter {
public:
    virtual ~SystemAudioMuter() = default;
    virtual void muteOutput() = 0;
    virtual void restoreOutput() = 0;
};

class SpeechRecorderOwner;

class SpeechRecorder : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Preparing, Recording, Processing };
    Q_ENUM(State)
    // Model: the speech engine answered the model load with an error (the model's files are
    // there but it cannot use them).
    enum class Failure { Capture, EmptyAudio, Helper, Model };
    Q_ENUM(Failure)
    // LanguageNotHeard: the speech engine does not hear the run's spoken language.
    enum class BeginResult { Started, Busy, Blocked, LanguageNotHeard };
    Q_ENUM(BeginResult)
    enum class CancelReason { Canceled, Failed, Interrupted, Quitting };
    Q_ENUM(CancelReason)

    struct Transcript {
        QString text;
        bool complete = false;   // every chunk was transcribed completely
        qint64 chunks = 0;       // chunk texts the transcription holds
        qint64 transcribeMs = 0; // from stop() until the transcript was ready
        bool operator==(const Transcript &) const = default;
    };

    struct Dependencies {
        SpeechCapturer *capture = nullptr;
        SpeechHelper *helper = nullptr;
        DictationSoundPlayer *sounds = nullptr;
        SystemAudioMuter *muter = nullptr;
        // The speech model file when the permissions the run needs are granted and the model
        // is installed; none otherwise.
        std::function<std::optional<QString>(bool requiresAccessibility)> readyModel;
        // The spoken languages the speech engine hears; empty (or unset) for any.
        std::function<QStringList()> heardLanguages;
        // The system package that installs the speech model, when the engine uses one.
        std::function<std::optional<QString>()> modelPackage;
        // The speech model folder the user named at launch, when the engine uses one (then the
        // package has nothing to do with the model).
        std::function<std::optional<QString>()> modelFolder;
        // Why the microphone can't record, when that is known before a recording (a sound file
        // named as the microphone that gives no sound), in the application language.
        std::function<std::optional<QString>()> captureProblem;
        std::function<bool()> soundsEnabled;
        std::function<bool()> muteEnabled;
        std::function<SpeechPreferenceSnapshot()> snapshot;
        // Idle delay before the speech model is unloaded; none for never.
        std::function<std::optional<double>()> unloadSeconds;
    };

    // The capture's and the helper's callbacks are wired here.
    explicit SpeechRecorder(Dependencies dependencies, QObject *parent = nullptr);
    ~SpeechRecorder() override;

    State state() const { return m_state; }
    // Owners are services that live as long as the program; the recorder keeps a pointer
    // while the run lasts.
    SpeechRecorderOwner *owner() const { return m_owner; }
    bool interrupted() const { return m_interrupted; }
    bool isCleaningUp() const { return m_isCleaningUp; }
    float audioLevel() const { return m_audioLevel; }
    std::optional<QDateTime> recordingStartedAt() const { return m_recordingStartedAt; }
    double recordedSeconds() const { return m_recordedSeconds; }
    bool isModelLoading() const { return m_isModelLoading; }
    const QString &language() const { return m_language; }
    // The spoken languages the speech engine hears; empty for any.
    QStringList heardLanguages() const { return m_deps.heardLanguages ? m_deps.heardLanguages() : QStringList(); }
    // Whether the speech engine hears language (none: the spoken language of the preferences).
    bool hears(const std::optional<QString> &language = std::nullopt) const;
    // The system package that installs the speech model; none for a downloaded model.
    std::optional<QString> modelPackage() const { return m_deps.modelPackage ? m_deps.modelPackage() : std::nullopt; }
    // The speech model folder the user named at launch; none for the package's own or a
    // downloaded model.
    std::optional<QString> modelFolder() const { return m_deps.modelFolder ? m_deps.modelFolder() : std::nullopt; }
    // Why the microphone can't record, when that is known; none otherwise.
    std::optional<QString> captureProblem() const {
        return m_deps.captureProblem ? m_deps.captureProblem() : std::nullopt;
    }
    bool isQuitting() const { return m_quitting; }

    // history is the owner's store and, like the owner, outlives every run it is given to (the
    // recorder's awaits check only the recorder itself).
    BeginResult begin(SpeechRecorderOwner *owner, std::optional<QString> language, bool requiresAccessibility,
                      RecordingHistoryStore *history);
    bool isCurrent(const QUuid &id) const { return m_generation && *m_generation == id; }
    // Hands the run's open History record to its owner, once.
    bool takeHistory(const QUuid &id);

    void captureLevelChanged(float level);
    void captureProgress(qint64 samples);
    void captureInterrupted();
    void captureWriteFailed();
    void captureMoved(const QString &url, int cause);
    void helperFailed();

    void stop();
    void fail(Failure failure, std::exception_ptr error = nullptr);
    void cancel(CancelReason reason, SpeechRecorderOwner *owner);
    // Runs the owner's saving work; new runs, cancels and unloads wait until it is done.
    QCoro::Task<> finishOperation(std::function<QCoro::Task<>()> work);
    // The quit of owner's runs: a recording stops and stays for the next launch; one already
    // stopped is transcribed to its end and handed to owner first, unless the quit can wait no
    // longer (endQuitWait), when it stays for the next launch too.
    QCoro::Task<> prepareToQuit(SpeechRecorderOwner *owner);
    // The quit's time for transcribing is up: the transcription prepareToQuit waits for (now or
    // later in this quit) is given up and its run kept for the next launch. A transcript that has
    // already arrived is still handed over.
    void endQuitWait();
    void scheduleUnload();
    // Unloads an idle speech model at once; false when a run, a cleanup or quitting is in the
    // way, or nothing is loaded.
    QCoro::Task<bool> freeUpMemory();

signals:
    void stateChanged();
    void ownerChanged();
    void interruptedChanged();
    void isCleaningUpChanged();
    void audioLevelChanged();
    void recordingStartedAtChanged();
    void recordedSecondsChanged();
    void isModelLoadingChanged();
    // The speech engine could not load the model at modelPath (before the run fails with Model).
    void modelLoadFailed(const QString &modelPath);

private:
    struct RunningTask {
        SharedTask<void> task;
        std::shared_ptr<CancellationSource> cancel;
    };
    struct HistoryTask {
        QUuid id;
        RecordingHistoryStore *store = nullptr;
    };
    // Where a run's samples are staged for History, and whether they had to leave (its disk
    // full, its folder read-only), which costs the run its record (opened: one was opened).
    struct Staging {
        QUuid id;
        RecordingHistoryStore *store = nullptr;
        QString path;
        bool dropped = false;
        bool opened = false;
    };

    void setState(State state);
    void setOwner(SpeechRecorderOwner *owner);
    void setInterrupted(bool value);
    void setIsCleaningUp(bool value);
    void setAudioLevel(float value);
    void setRecordingStartedAt(std::optional<QDateTime> value);
    void setRecordedSeconds(double value);
    void setIsModelLoading(bool value);
    // Clean-up stays reported while any of the cleanup, saving work or unload still runs.
    void refreshCleaningUp();

    QCoro::Task<> start(QUuid id, RecordingHistoryStore *history, QString modelPath,
                        std::optional<QString> selectedDeviceID, CancellationToken token);
    // Whether run id goes on after an await: the recorder lives and the run is still current. A
    // failure of the current run fails it.
    static bool goesOn(const QPointer<SpeechRecorder> &self, const QUuid &id, std::exception_ptr error = nullptr,
                       Failure failure = Failure::Capture);
    // Whether a model load failed because the engine refused the model.
    static bool isModelLoadRefusal(const std::exception_ptr &error);
    QCoro::Task<> beginHistory(RecordingHistoryStore *history, QUuid id);
    // Logs that the staging at staged can't take the run (errno cause) and tells the owner.
    void stagingRefused(const QString &staged, int cause);
    // Whether run id's samples had to leave History's staging.
    bool isDropped(const QUuid &id) const;
    // Drops the record of run id whose samples left its staging, once nothing reads them.
    QCoro::Task<> discardDroppedHistory(QUuid id);
    QCoro::Task<> loadModel(QString modelPath, QUuid id);
    static QCoro::Task<> waitForLoad(QPointer<SpeechRecorder> self, QString modelPath, QUuid id);
    QCoro::Task<> judgeHelperFailure(QUuid id, std::shared_ptr<ChunkedTranscription> transcription);
    QCoro::Task<> process(QUuid id, ContinuousClock::time_point stoppedAt);
    QCoro::Task<> endOperation(QUuid id);
    QCoro::Task<> releaseCapture(CancelReason reason, std::optional<QUuid> id);
    QCoro::Task<> runCleanup(CancelReason reason, std::vector<SharedTask<void>> operations,
                             std::optional<SharedTask<void>> loading, std::optional<QUuid> id,
                             SpeechRecorderOwner *owner);
    QCoro::Task<bool> settleHistory(QUuid id, CancelReason reason, SpeechRecorderOwner *owner);
    QCoro::Task<> runSaving(std::function<QCoro::Task<>()> work);
    QCoro::Task<> unloadAfter(double seconds, CancellationToken token);
    QCoro::Task<> unloadNow();

    Dependencies m_deps;

    State m_state = State::Idle;
    SpeechRecorderOwner *m_owner = nullptr;
    bool m_interrupted = false;
    bool m_isCleaningUp = false;
    float m_audioLevel = 0;
    std::optional<QDateTime> m_recordingStartedAt;
    ContinuousClock::time_point m_recordingStartedInstant{};
    double m_recordedSeconds = 0;
    bool m_isModelLoading = false;
    QString m_language;

    bool m_operationSoundsEnabled = false;
    bool m_operationMutes = false;
    std::optional<QUuid> m_generation;
    // The start task, kept after stop() so a cancellation waits for it too.
    std::optional<RunningTask> m_starting;
    // The processing task after stop().
    std::optional<RunningTask> m_operation;
    std::optional<RunningTask> m_loading;
    std::shared_ptr<ChunkedTranscription> m_transcription;
    std::optional<RunningTask> m_cleanup;
    std::optional<RunningTask> m_saving;
    std::optional<RunningTask> m_unload;
    bool m_cleanupRunning = false;
    bool m_savingRunning = false;
    bool m_unloadRunning = false;
    bool m_quitting = false;
    // Cancelled once the quit can wait no longer for a transcription.
    CancellationSource m_quitWait;
    std::optional<HistoryTask> m_historyTask;
    std::optional<QUuid> m_stagedID;
    std::optional<Staging> m_staging;
    // Where the current run's samples are being written.
    QString m_captureFile;
    // The run whose transcription has finished (from then on the helper no longer matters to it).
    std::optional<QUuid> m_transcribed;
    // The run whose sample file stopped taking samples while it was still preparing.
    std::optional<QUuid> m_writeFailed;
};

// What the recorder tells the owner of a run, in this order: the model has loaded; the run
// failed; the transcript is ready; the run is being cancelled; it ended without a transcript;
// its History record could not be opened or discarded (or History's folder could not take it
// at the start); the run is handed back (always last).
class SpeechRecorderOwner {
public:
    virtual ~SpeechRecorderOwner() = default;
    virtual void operationWillBegin() = 0;
    virtual void operationDidFail(SpeechRecorder::Failure failure) = 0;
    virtual QCoro::Task<> transcriptDidArrive(SpeechRecorder::Transcript transcript, QUuid id) = 0;
    virtual void operationWillCancel() = 0;
    virtual QCoro::Task<> operationDidEnd(QUuid id, ActivityEvent::Outcome outcome) = 0;
    virtual void historySaveDidFail() = 0;
    virtual void ownershipDidEnd() = 0;
    // History's folder cannot take the run's samples (errno cause): the run records and is
    // transcribed without a History record.
    virtual void historyNotKept(const QString &folder, int cause) {
        Q_UNUSED(folder);
        Q_UNUSED(cause);
        historySaveDidFail();
    }

    // The phases an owner shows for the recorder's states.
    template <class Phase>
    struct Phases {
        Phase idle;
        Phase preparing;
        Phase recording;
        Phase processing;
    };

    bool holdsRecorder(const SpeechRecorder &recorder) const { return recorder.owner() == this; }
    // The owner's phase: idle unless it holds the recorder, then the recorder's state, and while
    // the recorder processes, the owner's own stage of the processing when it has one.
    template <class Phase>
    Phase phaseOf(const SpeechRecorder &recorder, const Phases<Phase> &phases, std::optional<Phase> stage) const {
        if (!holdsRecorder(recorder))
            return phases.idle;
        switch (recorder.state()) {
        case SpeechRecorder::State::Idle: return phases.idle;
        case SpeechRecorder::State::Preparing: return phases.preparing;
        case SpeechRecorder::State::Recording: return phases.recording;
        case SpeechRecorder::State::Processing: break;
        }
        return stage.value_or(phases.processing);
    }
    // The recorder is cleaning up after a run of this owner, or of none.
    bool isRecorderStopping(const SpeechRecorder &recorder) const {
        return recorder.isCleaningUp() && (!recorder.owner() || holdsRecorder(recorder));
    }
};

} // namespace velmora
