#pragma once

// History of the two recording tools: a recording becomes an "active" task the moment it
// starts, whose input audio points at the sample file still being written in "Staging"; the
// save archives the samples as Apple Lossless, stores the transcript and the run's outcome and
// measurements in one write. A run left active by a crash or a quit is closed at the next
// launch by recoverStagedRecordings().

#include "core/error.h"
#include "core/measurementscodec.h"
#include "library/library.h"
#include "speech/speecherror.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// A run's measurements as stored with its History event. A default-constructed value has every
// field absent; toJson() leaves absent fields out.
template <typename M>
concept RecordingMeasurements = std::default_initializable<M> && std::copyable<M> && requires(M m, const M c) {
    { M::version } -> std::convertible_to<qint64>;
    { m.audioSeconds } -> std::convertible_to<std::optional<double>>;
    m.audioSeconds = std::optional<double>(1.0);
    { c.toJson() } -> std::same_as<QJsonObject>;
};

// What the recorder needs of a History store: where the run's samples go, opening the run's
// record and dropping it.
class RecordingHistoryStore {
public:
    virtual ~RecordingHistoryStore() = default;
    // The staged sample file of a run. No file access.
    virtual QString stagedURL(const QUuid &taskId) const = 0;
    virtual QCoro::Task<> begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) = 0;
    virtual QCoro::Task<> discard(QUuid taskId) = 0;
};

// What a run ended with, as its save writes it: kept beside the samples while it cannot be
// written yet, so a crash, a kill or a refused write does not lose the transcript.
struct RecordingEnding {
    ActivityEvent::Outcome outcome = ActivityEvent::Outcome::Interrupted;
    std::optional<QString> text;
    // The output text's language; none for the language stored when the run began.
    std::optional<QString> language;
    qint64 version = 0;
    // Without the archive's length when the caller had none: the save adds it.
    QJsonObject measurements;
    // What the text was written from, kept as the run's input text.
    std::optional<QString> transcript;

    template <RecordingMeasurements M>
    static RecordingEnding of(ActivityEvent::Outcome outcome, std::optional<QString> text,
                              std::optional<QString> language, const M &measurements,
                              std::optional<QString> transcript = std::nullopt) {
        return {outcome,    std::move(text),       std::move(language),
                M::version, measurements.toJson(), std::move(transcript)};
    }
    QJsonObject toJson() const;
    // None for an object that holds no outcome.
    static std::optional<RecordingEnding> fromJson(const QJsonObject &object);
};

// A store that saves what a run ended with, whatever its tool's measurements.
class RecordingHistoryWriter : public RecordingHistoryStore {
public:
    virtual QCoro::Task<> finish(QUuid taskId, RecordingEnding ending) = 0;
    // Saves a run that has no record (its samples couldn't be staged, or its record couldn't be
    // opened): the record is made and closed in the one write, with the text and no recording.
    virtual QCoro::Task<> finishUnstaged(QUuid taskId, std::optional<QString> language, QDateTime startedAt,
                                         RecordingEnding ending) = 0;
};

// What the owning tool adds: saving the finished run with its measurements.
template <RecordingMeasurements M>
class RecordingHistorySaver : public RecordingHistoryWriter {
public:
    using Measurements = M;
    virtual QCoro::Task<> save(QUuid taskId, ActivityEvent::Outcome outcome, std::optional<QString> text,
                               std::optional<QString> language, M measurements) = 0;
    // The output text takes the language stored when the run began.
    QCoro::Task<> save(QUuid taskId, ActivityEvent::Outcome outcome, std::optional<QString> text, M measurements) {
        return save(taskId, outcome, std::move(text), std::nullopt, std::move(measurements));
    }
};

// Voice Compose's store: a finished recording run again in another format, and edits of its
// output text.
template <RecordingMeasurements M>
class VoiceComposeHistoryStore : public RecordingHistorySaver<M> {
public:
    // save() with the cleaned transcript the text was written from, kept as the run's input text
    // in the recording's language, so the run can be written again in another format later.
    virtual QCoro::Task<> saveComposed(QUuid taskId, ActivityEvent::Outcome outcome, std::optional<QString> text,
                                       std::optional<QString> language, std::optional<QString> transcript,
                                       M measurements) = 0;
    // False (and nothing written) for a missing, content-deleted or still active task. Only a
    // completed re-run replaces the output text; any other is recorded as an attempt alone.
    virtual QCoro::Task<bool> rerun(QUuid taskId, ActivityEvent::Outcome outcome, QString text,
                                    std::optional<QString> language, M measurements) = 0;
    virtual QCoro::Task<bool> edit(QUuid taskId, QString text) = 0;
};

// Converts a staged sample file into the archive at the destination; returns the sample count.
using RecordingEncoder = std::function<qint64(const QString &source, const QString &destination)>;

// The measurement-independent work of RecordingHistory.
class RecordingHistoryCore {
public:
    struct Archive {
        QString path; // relative to the Library root
        qint64 samples = 0;
    };
    // Builds the measurements JSON; gets the archive's length in seconds when the caller's
    // measurements should be completed with it.
    using MeasurementsJson = std::function<QString(std::optional<double> archivedSeconds)>;

    RecordingHistoryCore(QString tool, std::shared_ptr<Library> library, RecordingEncoder encode);

    const QString &tool() const { return m_tool; }
    const std::shared_ptr<Library> &library() const { return m_library; }

    static QString stagedRelativePath(const QUuid &taskId);
    QString stagedPath(const QUuid &taskId) const;
    QString absolutePath(const QString &relative) const;

    QCoro::Task<> begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt);
    QCoro::Task<> save(QUuid taskId, RecordingEnding ending);
    QCoro::Task<> saveUnstaged(QUuid taskId, std::optional<QString> language, QDateTime startedAt,
                               RecordingEnding ending);
    // Opens the record of a run begun before the Library was there, unless it has one already;
    // true when the run's record is active (its save is still to come).
    QCoro::Task<bool> adopt(QUuid taskId, std::optional<QString> language, QDateTime startedAt);
    // Keeps what a run ended with beside its staged samples, for the recovery; written
    // atomically and synced, throws PosixError when it cannot be.
    void keepEnding(const QUuid &taskId, const RecordingEnding &ending) const;
    QCoro::Task<> discard(QUuid taskId);
    QCoro::Task<bool> rerun(QUuid taskId, ActivityEvent::Outcome outcome, QString text, std::optional<QString> language,
                            qint64 version, MeasurementsJson measurements);
    QCoro::Task<bool> edit(QUuid taskId, QString text);
    QCoro::Task<> recoverStagedRecordings(qint64 version, MeasurementsJson freshMeasurements);

    // Converts the staged samples into "Assets/<task>/<new>.m4a". None when there is nothing
    // to archive. With keepRawOnFailure a failed conversion keeps the raw samples under
    // "Assets/<task>/<new>.f32" instead of failing.
    QCoro::Task<std::optional<Archive>> archiveStagedAudio(QUuid taskId, bool keepRawOnFailure);
    // Puts raw samples back in staging, or removes an archive; never fails.
    void undoArchive(const QString &path, const QString &stagedPath) const;

private:
    void ensureReady() const;
    void logFailure(const char *operation, const std::exception_ptr &error) const;
    // The save transaction, shared by save and the recovery.
    static void saveTransaction(SQLite::Database &db, const QString &tool, const QUuid &taskId,
                                ActivityEvent::Outcome outcome, const std::optional<QString> &text,
                                const std::optional<QString> &language, qint64 version,
                                const MeasurementsJson &measurements, std::optional<double> archivedSeconds,
                                const std::optional<QString> &archivePath, const std::optional<QString> &transcript);
    static void discardTransaction(SQLite::Database &db, const QUuid &taskId);
    QString discardMarkerPath(const QUuid &taskId) const;
    QString pendingSavePath(const QUuid &taskId) const;
    std::optional<RecordingEnding> readPendingSave(const QUuid &taskId) const;
    // The measurements of a pending save, completed with the archive's length when absent.
    static MeasurementsJson measurementsOf(const QJsonObject &kept);

    QString m_tool;
    std::shared_ptr<Library> m_library;
    RecordingEncoder m_encode;
};

// The History writer of one recording tool ("dictation" or "voiceCompose").
template <RecordingMeasurements M>
class RecordingHistory final : public VoiceComposeHistoryStore<M> {
public:
    RecordingHistory(QString tool, std::shared_ptr<Library> library, RecordingEncoder encode)
        : m_core(std::move(tool), std::move(library), std::move(encode)) {}

    const QString &tool() const { return m_core.tool(); }
    RecordingHistoryCore &core() { return m_core; }

    QString stagedURL(const QUuid &taskId) const override { return m_core.stagedPath(taskId); }
    QCoro::Task<> begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) override {
        return m_core.begin(taskId, std::move(language), std::move(startedAt));
    }
    using RecordingHistorySaver<M>::save;
    QCoro::Task<> save(QUuid taskId, ActivityEvent::Outcome outcome, std::optional<QString> text,
                       std::optional<QString> language, M measurements) override {
        return saveComposed(taskId, outcome, std::move(text), std::move(language), std::nullopt,
                            std::move(measurements));
    }
    QCoro::Task<> saveComposed(QUuid taskId, ActivityEvent::Outcome outcome, std::optional<QString> text,
                               std::optional<QString> language, std::optional<QString> transcript,
                               M measurements) override {
        return m_core.save(taskId, RecordingEnding::of(outcome, std::move(text), std::move(language), measurements,
                                                       std::move(transcript)));
    }
    QCoro::Task<> finish(QUuid taskId, RecordingEnding ending) override {
        return m_core.save(taskId, std::move(ending));
    }
    QCoro::Task<> finishUnstaged(QUuid taskId, std::optional<QString> language, QDateTime startedAt,
                                 RecordingEnding ending) override {
        return m_core.saveUnstaged(taskId, std::move(language), std::move(startedAt), std::move(ending));
    }
    QCoro::Task<> discard(QUuid taskId) override { return m_core.discard(taskId); }
    QCoro::Task<bool> rerun(QUuid taskId, ActivityEvent::Outcome outcome, QString text, std::optional<QString> language,
                            M measurements) override {
        return m_core.rerun(
            taskId, outcome, std::move(text), std::move(language), M::version,
            [measurements](std::optional<double>) { return encodeMeasurements(measurements.toJson()); });
    }
    QCoro::Task<bool> edit(QUuid taskId, QString text) override { return m_core.edit(taskId, std::move(text)); }

    // Closes every run of this tool that a crash or a quit left active.
    QCoro::Task<> recoverStagedRecordings() {
        return m_core.recoverStagedRecordings(M::version, [](std::optional<double> archivedSeconds) {
            M fresh;
            if (archivedSeconds)
                fresh.audioSeconds = archivedSeconds;
            return encodeMeasurements(fresh.toJson());
        });
    }

private:
    RecordingHistoryCore m_core;
};

} // namespace velmora
