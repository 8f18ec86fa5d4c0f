#pragma once

// The History of the runs a recording tool starts before the Library has been handed over.
// Such a run records into a folder of its own launch inside the Library's folder
// ("Pending/<tool>/<launch>"), where the launch's sweep never looks, beside a note of when it
// began and, once it ended, what it ended with. Once the tool's store has arrived the run's
// record is opened there, its samples are moved into the store's staging and it is saved as
// any other run. A run the program could not hand over (a crash, a kill, a quit that did not
// wait for the Library, a Library that did not open) keeps its note and samples, and the next
// launch that opens the Library turns them into a staged run that its recovery closes.

#include "core/promise.h"
#include "speech/recordinghistory.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmora {

class PendingRecordingHistory final : public RecordingHistoryStore {
public:
    // libraryRoot: the Library's folder; tool: the stored name of the owning tool.
    PendingRecordingHistory(QString libraryRoot, QString tool);

    // Where this launch's runs of the tool record.
    const QString &folder() const { return m_folder; }
    // Where the runs of every launch of the tool record.
    static QString toolFolder(const QString &libraryRoot, const QString &tool);

    // Once, at the hand-off: the tool's store, none when the Library opened without one.
    void resolve(std::shared_ptr<RecordingHistoryWriter> store);
    bool isResolved() const { return m_store.isDone(); }

    QString stagedURL(const QUuid &taskId) const override;
    // Writes the run's note: the recording does not wait for the Library. Throws when the note
    // cannot be written (the run then goes on without History).
    QCoro::Task<> begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) override;
    // Drops the run's note and samples.
    QCoro::Task<> discard(QUuid taskId) override;

    // Keeps what the run ended with in its note at once, then waits for the hand-off and saves
    // the run in the tool's store. Throws when it was not saved; the note and samples then stay
    // for the next launch unless the Library itself refused the run.
    QCoro::Task<> save(QUuid taskId, RecordingEnding ending);
    // At quit, once the recorder has let go: when the store is there, every run it left
    // (neither saved nor discarded) becomes an active record with its samples staged, for the
    // next launch's recovery to close; before the hand-off they keep their notes. Throws when a
    // run could not be handed over (the cause logged).
    QCoro::Task<> keepLeftRuns();

    // At launch, before the staged recordings are recovered: every run of the core's tool that
    // another launch left in its folder becomes an active record with its samples staged and
    // what it ended with beside them. ownFolder (this launch's) is left alone. Throws after
    // the last run when one could not be taken over (it stays for the next launch).
    static QCoro::Task<> recover(RecordingHistoryCore &core, QString ownFolder);
    // The launch's recovery of one tool: the runs other launches left before their hand-off,
    // then every staged run (the latter even when the former failed; the failure is rethrown).
    template <RecordingMeasurements M>
    static QCoro::Task<> recoverAll(std::shared_ptr<RecordingHistory<M>> history, QString ownFolder) {
        std::exception_ptr failed;
        try {
            QCoro::Task<> taking = recover(history->core(), ownFolder);
            co_await std::move(taking);
        } catch (...) {
            failed = std::current_exception();
        }
        QCoro::Task<> closing = history->recoverStagedRecordings();
        co_await std::move(closing);
        if (failed)
            std::rethrow_exception(failed);
    }

private:
    struct Run {
        std::optional<QString> language;
        QDateTime startedAt;
    };
    using Handed = Promise<std::shared_ptr<RecordingHistoryWriter>>;

    QString notePath(const QUuid &taskId) const;
    // Writes the note atomically; throws when it cannot.
    void writeNote(const QUuid &taskId, const Run &run, const std::optional<RecordingEnding> &ending) const;
    // Opens the run's record in the store and moves its samples into its staging. False when
    // the record was already closed.
    static QCoro::Task<bool> handOver(std::shared_ptr<RecordingHistoryWriter> store, QString samples, QUuid taskId,
                                      Run run);
    static QCoro::Task<> saveWhenHanded(Handed::Awaiter handed, QString folder, QUuid taskId, Run run,
                                        std::optional<RecordingEnding> ending);

    QString m_folder;
    QString m_tool;
    Handed m_store;
    QHash<QUuid, Run> m_runs;
};

} // namespace velmora
