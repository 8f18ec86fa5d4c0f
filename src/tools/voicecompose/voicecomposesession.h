#pragma once

// The service behind the Voice Compose page: a recording through the shared recorder, then the
// transcript cleaned up and written in the chosen format, streamed into the result, saved in
// History with its recording, edited, and written again in another format without a new
// recording. The recorder's second owner beside Dictation; main thread only.

#include "core/cancellationtoken.h"
#include "core/sharedtask.h"
#include "library/historywritequeue.h"
#include "library/library.h"
#include "llm/modelhold.h"
#include "recording/cleanupcontext.h"
#include "speech/recordinghistory.h"
#include "speech/recordingsaver.h"
#include "speech/speechrecorder.h"
#include "tools/voicecompose/composeformat.h"
#include "tools/voicecompose/composition.h"
#include "tools/voicecompose/voicecomposemeasurements.h"
#include "workspace/savefailure.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Defaults;
class TextGenerator;

class VoiceComposeSession : public QObject, public SpeechRecorderOwner {
    Q_OBJECT
public:
    enum class Phase { Idle, Preparing, Listening, Transcribing, Cleaning, Streaming };
    Q_ENUM(Phase)
    // Model: the speech engine cannot load the speech model. TooLong: the writing model cannot
    // take a text that long.
    enum class Failure { Readiness, Capture, EmptyAudio, NoSpeech, Helper, Compose, Language, Model, TooLong };
    Q_ENUM(Failure)

    using HistoryStore = VoiceComposeHistoryStore<VoiceComposeMeasurements>;

    struct Dependencies {
        SpeechRecorder *recorder = nullptr;
        TextGenerator *llm = nullptr;
        // The writing model's files are ready.
        std::function<bool()> composeReady;
        // The speaker's context, asked at each run.
        std::function<CleanupContext()> cleanupContext;
        Defaults *defaults = nullptr;
        // The speech preference's language, used when no spoken language of our own is stored.
        QString speechLanguage;
        // The model files named in the measurements.
        QString speechModel;
        QString textModel;
        // The Library's folder: a run begun before its hand-off records there.
        QString libraryRoot = Library::defaultRoot();
    };

    explicit VoiceComposeSession(Dependencies dependencies, QObject *parent = nullptr);
    ~VoiceComposeSession() override;

    Phase phase() const;
    // None without a result; "ja" for a Japanese business email, else the spoken language.
    std::optional<QString> outputLanguage() const;
    bool recorderBusyElsewhere() const;
    bool isStopping() const;

    const QString &spokenLanguage() const { return m_spokenLanguage; }
    void setSpokenLanguage(const QString &code);
    ComposeFormat format() const { return m_format; }
    const QString &result() const { return m_result; }
    std::optional<ComposeFormat> resultFormat() const { return m_resultFormat; }
    bool isEdited() const { return m_isEdited; }
    // The result is what the writing model wrote before its answer ran past any answer's length
    // and was cut there.
    bool isCutPastAnyAnswer() const { return m_cutResult == m_resultSerial; }
    std::optional<Failure> failure() const { return m_failure; }
    bool historySaveFailed() const { return m_historySaveFailed; }
    // The run's save failed and is tried again until it is stored.
    bool historySaveRetried() const { return m_historySaveFailed && m_historySaveRetried; }
    // The shown run goes to History without its recording: its samples couldn't be kept there.
    bool recordingNotKept() const { return m_recordingNotKept; }
    // Why the run isn't kept in History when the Library's storage refused it (its disk full,
    // its folder unwritable): its recording couldn't be staged, or its save was refused.
    std::optional<Library::UnavailableReason> historyRefusal() const { return m_historyRefusal; }
    // The Library's folder, as the page names it.
    const QString &libraryRoot() const { return m_deps.libraryRoot; }
    std::optional<Library::Status> libraryStatus() const { return m_libraryStatus; }
    std::optional<QUuid> taskId() const { return m_taskId; }
    HistoryWriteQueue *writes() const { return m_writes.get(); }
    // An edit or a re-run of a result History holds waits for its next try.
    bool writesFailed() const { return m_writes && m_writes->saveFailed(); }
    // Why it waits, as the page and the quit question name it; none when the storage didn't say.
    std::optional<SaveFailure> writeFailure() const;
    // The cleaned transcript a format change writes again.
    const std::optional<QString> &cleanedText() const { return m_cleanedText; }
    const QString &cleanedLanguage() const { return m_cleanedLanguage; }
    bool isRerunning() const { return m_rerun.has_value(); }
    const VoiceComposeMeasurements &measurements() const { return m_measurements; }
    SpeechRecorder &recorder() const { return *m_deps.recorder; }
    // This launch's folder of the runs begun before the hand-off.
    const QString &pendingFolder() const { return m_saver.pendingFolder(); }

    // The result pane's text of a failure, in the in-app language; the recorder says where the
    // speech model comes from and why the microphone can't record, when it knows.
    static QString message(Failure failure, const SpeechRecorder *recorder = nullptr);

    void record();
    void stopWriting();
    void cancel();
    // Sleep, screen lock or a switch of user: the recording stops and is kept as interrupted.
    void interrupt();
    void select(ComposeFormat format);
    void editResult(const QString &text);
    // Once, when the Library has opened: the store only when it opened ready. The runs begun
    // before it are kept there too.
    // library: whose refusals name why a write waits, and whose next write brings its retry early.
    void attach(std::shared_ptr<HistoryStore> history, Library::Status status, std::chrono::milliseconds editDelay,
                std::shared_ptr<Library> library = nullptr);
    // At quit, before the language model stops: a run being written is stopped and saved as it
    // stands, the recorder lets go of this owner, and every queued History write finishes.
    QCoro::Task<> flush();
    // Before the quit question: a refused save of the run and every History write that waits,
    // tried once more.
    QCoro::Task<> writeUnsaved();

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
    // Any of the observable values changed (the phase with the recorder's state too).
    void changed();
    // After every History save attempt of a run and every write of the queue.
    void historySaved();

private:
    struct Rerun {
        SharedTask<void> task;
        std::shared_ptr<CancellationSource> cancel;
    };

    bool ownsRecorder() const;
    // The first compose of the current run is under way (its transcript has arrived).
    bool isComposing() const;
    void notify();
    template <typename T>
    void assign(T &member, T value) {
        if (member == value)
            return;
        member = std::move(value);
        notify();
    }

    QCoro::Task<> compose(SpeechRecorder::Transcript transcript, QUuid id);
    QCoro::Task<Composition::Result> runComposition(QString transcript, ComposeFormat format, QString outputLanguage,
                                                    CleanupContext context, QUuid id, CancellationToken token);
    void streamProgress(const QString &text, const QUuid &id);
    // transcript: the cleaned transcript the text was written from, kept with the run.
    QCoro::Task<> saveRun(QUuid id, ActivityEvent::Outcome outcome, QString text,
                          std::optional<QString> transcript = std::nullopt);
    // The run's result becomes History's once saved, while it is still the one shown.
    QCoro::Task<> reportSave(SharedTask<RecordingSaver::Saved> saving, QUuid id, quint64 run, quint64 result);
    // The run `id` is in History (its save, or a later try of it, stored it).
    void runSaved(QUuid id, quint64 run, quint64 result);
    void logFinish(const Composition::Result &result, ActivityEvent::Outcome outcome) const;
    void rerun(QString cleanedText);
    // run, result: the serials of the run written again and of the re-run's result.
    QCoro::Task<> runRerun(QString cleanedText, ComposeFormat format, QString language, std::optional<QUuid> taskId,
                           VoiceComposeMeasurements measurements, CancellationToken token, quint64 run, quint64 result);
    // Writes a re-run's text into the run `id`; none when it failed (it is tried again).
    SharedTask<std::optional<bool>> writeRerun(QUuid id, ActivityEvent::Outcome outcome, const QString &text,
                                               const QString &outputLanguage,
                                               const VoiceComposeMeasurements &measurements);

    Dependencies m_deps;

    QString m_spokenLanguage;
    ComposeFormat m_format = ComposeFormat::Email;
    QString m_result;
    std::optional<ComposeFormat> m_resultFormat;
    bool m_isEdited = false;
    std::optional<Failure> m_failure;
    bool m_historySaveFailed = false;
    bool m_historySaveRetried = false;
    // When the run began, and whether it has no record in History (since then): its samples
    // couldn't be staged or its record couldn't be opened.
    QDateTime m_runStartedAt;
    std::optional<QDateTime> m_unstagedSince;
    bool m_recordingNotKept = false;
    std::optional<Library::UnavailableReason> m_historyRefusal;
    std::optional<Library::Status> m_libraryStatus;
    std::optional<QUuid> m_taskId;
    // The shown result is the run's output in History, so edits of it are written there.
    bool m_resultInHistory = true;
    std::unique_ptr<HistoryWriteQueue> m_writes;
    std::weak_ptr<Library> m_library;
    std::optional<QString> m_cleanedText;
    QString m_cleanedLanguage;
    std::optional<Phase> m_stage;
    ModelHold m_hold;
    std::shared_ptr<HistoryStore> m_history;
    RecordingSaver m_saver;
    RecordingSaver::Run m_operationRun;
    // Count the runs started and the results written again, so a save reported late touches
    // only the run and the result it was made for.
    quint64 m_runSerial = 0;
    quint64 m_resultSerial = 0;
    // The result that was cut past any answer's length, by its serial.
    std::optional<quint64> m_cutResult;
    // What changed a run's result while its save waited for the Library (a re-run, an edit), in
    // the order made: written once the save lands, whatever the page shows by then.
    struct UnsavedChange {
        // The result's serial: a re-run's own, or that of the result an edit changed.
        quint64 result = 0;
        bool rerun = false;
        // A re-run that replaces the run's output (a complete one).
        bool setsOutput = false;
        std::function<void(QUuid)> write;
    };
    QHash<quint64, QList<UnsavedChange>> m_unsavedChanges;
    VoiceComposeMeasurements m_measurements;

    // The first compose of the current run: the whole pipeline (awaited at quit) and the
    // cancellation of its writing steps.
    std::optional<SharedTask<void>> m_composing;
    std::shared_ptr<CancellationSource> m_composeCancel;
    // What stopped the compose step after the transcript had arrived (quit, sleep or screen
    // lock): the run is then saved with what it has rather than lost.
    enum class Stop { Quit, Interruption };
    std::optional<Stop> m_stoppedBy;
    std::optional<Rerun> m_rerun;

    Phase m_publishedPhase = Phase::Idle;
};

} // namespace velmora
