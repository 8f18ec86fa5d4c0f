#pragma once

// The History of the runs a recording tool starts before the Library has been handed over. The
// launch's sweep would take a sample file staged before it, so such a run records beside the
// capture's own files; once the tool's store has arrived its record is opened there and its
// samples are moved into the store's staging, and the tool saves it as any other run.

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
    // folder: where the runs record until the hand-off (the capture's own folder by default).
    explicit PendingRecordingHistory(QString folder = {});

    // Once, at the hand-off: the tool's store, none when the Library opened without one.
    void resolve(std::shared_ptr<RecordingHistoryStore> store);

    QString stagedURL(const QUuid &taskId) const override;
    // Only notes the run: the recording does not wait for the Library.
    QCoro::Task<> begin(QUuid taskId, std::optional<QString> language, QDateTime startedAt) override;
    // Drops the run's samples.
    QCoro::Task<> discard(QUuid taskId) override;

    // Waits for the hand-off, opens the run's record in the tool's store and moves its samples
    // into that store's staging. Throws (the samples gone) when the run cannot be kept: no
    // store, a Library that did not open, a record that could not be opened.
    QCoro::Task<> handOver(QUuid taskId);
    // At quit, once the recorder has let go: every run it left (neither saved nor discarded) is
    // handed over and stays an active record with its samples staged, as a run stopped by the
    // quit after the hand-off does, for the next launch's recovery to close. Waits for the
    // hand-off; throws when a run could not be kept (its samples gone, the cause logged).
    QCoro::Task<> keepLeftRuns();

private:
    struct Run {
        std::optional<QString> language;
        QDateTime startedAt;
    };
    using Handed = Promise<std::shared_ptr<RecordingHistoryStore>>;

    static QCoro::Task<> stage(Handed::Awaiter handed, QString samples, QUuid taskId, Run run);

    QString m_folder;
    Handed m_store;
    QHash<QUuid, Run> m_runs;
};

} // namespace velmora
