#pragma once

// How a recording tool keeps its runs in History: one rule for Dictation and Voice Compose. A
// run records into the History it starts with: the tool's store, or until the Library has been
// handed over the launch's pending History. A run's save writes its ending there; a run begun
// before the hand-off has its ending kept beside its samples at once and is saved once the
// store has come, without holding the recorder. At quit nothing waits for the Library: what was
// not handed over by then is taken over by the next launch.

#include "core/sharedtask.h"
#include "library/libraryerror.h"
#include "speech/pendingrecordinghistory.h"
#include "speech/recordinghistory.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class RecordingSaver {
public:
    // Where one run is kept, fixed when it starts.
    struct Run {
        std::shared_ptr<RecordingHistoryWriter> store;
        std::shared_ptr<PendingRecordingHistory> pending;
        // What the recorder records the run into; none without History.
        RecordingHistoryStore *recording() const;
        bool isPending() const { return bool(pending); }
    };

    // libraryRoot: the Library's folder; tool: the owner's stored name.
    RecordingSaver(QString libraryRoot, QString tool);

    // This launch's folder for the runs begun before the hand-off (the recovery leaves it alone).
    const QString &pendingFolder() const { return m_pending->folder(); }
    // At the hand-off: the tool's store (none when the Library could not be opened); the runs
    // begun before it are saved there.
    void attach(std::shared_ptr<RecordingHistoryWriter> store);
    bool isAttached() const { return m_attached; }

    // What a save came to: whether the run is in History and, when it isn't because the
    // Library's storage refused it (its disk full, its folder unwritable), that refusal.
    struct Saved {
        bool kept = false;
        std::optional<LibraryUnavailableReason> refusal;
    };

    // Where a run starting now is kept.
    Run nextRun() const;
    // Saves what the run ended with. The run's failure is logged where it happened.
    SharedTask<Saved> save(const Run &run, QUuid id, RecordingEnding ending);
    // At quit, once the recorder has let go: after the hand-off, waits for the saves of the runs
    // begun before it and makes every run the recorder left there a staged record for the next
    // launch's recovery; before the hand-off their notes wait for the next launch. False when a
    // run was not kept.
    QCoro::Task<bool> finish();

private:
    static QCoro::Task<Saved> written(QCoro::Task<> writing);

    std::shared_ptr<PendingRecordingHistory> m_pending;
    std::shared_ptr<RecordingHistoryWriter> m_store;
    bool m_attached = false;
    // The saves of runs begun before the hand-off.
    std::vector<SharedTask<Saved>> m_pendingSaves;
};

} // namespace velmora
