#pragma once

// How a recording tool keeps its runs in History: one rule for Dictation and Voice Compose. A
// run records into the History it starts with: the tool's store, or until the Library has been
// handed over the launch's pending History. A run's save writes its ending there; a run begun
// before the hand-off has its ending kept beside its samples at once and is saved once the
// store has come, without holding the recorder. At quit nothing waits for the Library: what was
// not handed over by then is taken over by the next launch. A save that failed, whatever the
// failure (a full disk, unwritable files, a lock another program holds, an I/O error), is tried
// again by the one retry rule every owner of unwritten text follows (WriteRetry), for as long as
// the program runs; only a Library that takes nothing more in this run (found damaged), or a run
// whose record is gone, gives it up. A staged run's ending waits beside its samples meanwhile,
// so a quit or a crash leaves it to the next launch.

#include "core/sharedtask.h"
#include "library/library.h"
#include "library/libraryerror.h"
#include "library/writeretry.h"
#include "speech/pendingrecordinghistory.h"
#include "speech/recordinghistory.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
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

    // libraryRoot: the Library's folder; tool: the owner's stored name; retrySleep: the wait before
    // a refused save is tried again.
    RecordingSaver(QString libraryRoot, QString tool, WriteRetry::Sleep retrySleep = WriteRetry::continuousSleep());
    ~RecordingSaver();

    // This launch's folder for the runs begun before the hand-off (the recovery leaves it alone).
    const QString &pendingFolder() const { return m_pending->folder(); }
    // At the hand-off: the tool's store (none when the Library could not be opened) and the
    // Library it writes into, whose next successful write brings a retry early and whose damage
    // ends the retries; the runs begun before it are saved there.
    void attach(std::shared_ptr<RecordingHistoryWriter> store, std::shared_ptr<Library> library = nullptr);
    bool isAttached() const { return m_attached; }

    // What a save came to: whether the run is in History; when it isn't, whether it waits for
    // its next try and, when the Library's storage refused it (its disk full, its files or folder
    // unwritable), that refusal.
    struct Saved {
        bool kept = false;
        std::optional<LibraryUnavailableReason> refusal;
        bool retried = false;
    };

    // Where a run starting now is kept.
    Run nextRun() const;
    // Saves what the run ended with. The run's failure is logged where it happened. A save that
    // failed is kept and tried again until it is stored; `savedLater` hears of the try that
    // stored it.
    SharedTask<Saved> save(const Run &run, QUuid id, RecordingEnding ending, std::function<void()> savedLater = {});
    // Saves a run of the attached store that has no record (its samples were never staged) in
    // the same way: its text is kept and tried again until it is stored.
    SharedTask<Saved> saveUnstaged(QUuid id, std::optional<QString> language, QDateTime startedAt,
                                   RecordingEnding ending, std::function<void()> savedLater = {});
    // Tries every kept save once more now; false when one still fails.
    QCoro::Task<bool> writeKept();
    // Whether a failed save waits for its next try.
    bool hasKept() const { return !m_kept.empty() || m_retrying > 0; }
    // At quit, once the recorder has let go: after the hand-off, waits for the saves of the runs
    // begun before it and makes every run the recorder left there a staged record for the next
    // launch's recovery; before the hand-off their notes wait for the next launch. False when a
    // run was not kept.
    QCoro::Task<bool> finish();

private:
    // A save that failed, waiting for its next try.
    struct Kept {
        std::shared_ptr<RecordingHistoryWriter> store;
        QUuid id;
        RecordingEnding ending;
        std::function<void()> savedLater;
        // A run without a record: its language and start, for the record its save makes.
        struct Unstaged {
            std::optional<QString> language;
            QDateTime startedAt;
        };
        std::optional<Unstaged> unstaged;
    };

    // Why the storage refused a save, when it did; database: the Library's file.
    static std::optional<LibraryUnavailableReason> refusalOf(const QString &database, const std::exception_ptr &error);
    static QCoro::Task<Saved> written(QCoro::Task<> writing, QString database, bool *recordGone = nullptr);
    static QCoro::Task<Saved> saveKept(std::weak_ptr<RecordingSaver *> self, Kept kept, bool retry);
    void retryKept();
    void makeRetry(std::shared_ptr<Library> library);

    QString m_database;
    WriteRetry::Sleep m_retrySleep;
    std::weak_ptr<Library> m_library;
    std::shared_ptr<PendingRecordingHistory> m_pending;
    std::shared_ptr<RecordingHistoryWriter> m_store;
    bool m_attached = false;
    // The saves of runs begun before the hand-off.
    std::vector<SharedTask<Saved>> m_pendingSaves;
    std::vector<Kept> m_kept;
    // Kept saves being tried again.
    int m_retrying = 0;
    std::unique_ptr<WriteRetry> m_retry;
    // Held while this saver lives: a save that ends after it finds it gone.
    std::shared_ptr<RecordingSaver *> m_alive;
};

} // namespace velmora
