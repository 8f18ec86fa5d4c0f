#include "tools/texttool/texttoolstorage.h"

#include "library/library.h"
#include "workspace/workspacetool.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <QMetaObject>

#include <utility>

namespace velmora {

namespace {

// Writes a run's edited text, logging a failure once per text: its retries fail the same way until
// the disk takes writes again. `failed` holds the text of each run whose last write failed.
QCoro::Task<bool> updateOutput(TextTaskHistory tasks, QUuid taskId, QString text,
                               std::shared_ptr<QHash<QUuid, QString>> failed) {
    const auto before = failed->constFind(taskId);
    const bool again = before != failed->cend() && *before == text;
    try {
        QCoro::Task<bool> writing = tasks.updateOutput(taskId, text);
        // Chosen by a statement: a conditional inside the co_await (GCC 12) handed logFailures a
        // task already moved out of `writing`, which it then awaited empty.
        if (!again) {
            QCoro::Task<bool> logged =
                TextTaskHistory::logFailures(QStringLiteral("edit"), tasks.tool(), std::move(writing));
            writing = std::move(logged);
        }
        const bool written = co_await std::move(writing);
        failed->remove(taskId);
        co_return written;
    } catch (...) {
        failed->insert(taskId, text);
        throw;
    }
}

} // namespace

TextToolStorage::TextToolStorage(QString tool, QObject *parent) : QObject(parent), m_tool(std::move(tool)) {}

QCoro::Task<> TextToolStorage::attach(std::shared_ptr<Library> library, std::chrono::milliseconds editDelay) {
    if (m_attached)
        co_return;
    m_attached = true;
    m_library = library;
    const auto unavailable = [this] {
        m_historyUnavailable = true;
        emit historyUnavailableChanged();
        emit saveProblemChanged();
    };
    if (!library || !library->isReadable()) {
        unavailable();
        co_return;
    }

    QPointer<TextToolStorage> self(this);
    if (m_makeDrafts) {
        Drafts drafts = m_makeDrafts(library);
        auto loading = drafts.load();
        const std::function<void()> restore = co_await std::move(loading);
        if (!self)
            co_return;
        if (restore)
            restore();
        // A Library that can only be read gives the draft back and keeps nothing new.
        if (!library->status().isReady()) {
            m_asStored = std::move(drafts.asStored);
            drafts.store->deleteLater();
            unavailable();
            co_return;
        }
        m_saveDraft = std::move(drafts.save);
        m_drafts = drafts.store;
        connect(drafts.store, &DraftStoreBase::saveFailedChanged, this, &TextToolStorage::saveProblemChanged);
        // The page names the cause of the latest try.
        connect(drafts.store, &DraftStoreBase::refusalChanged, this, &TextToolStorage::saveProblemChanged);
    }
    if (!library->status().isReady()) {
        unavailable();
        co_return;
    }

    m_tasks.emplace(library, m_tool);
    const TextTaskHistory tasks = *m_tasks;
    auto *history = new HistoryWriteQueue(
        [tasks, failed = std::make_shared<QHash<QUuid, QString>>()](QUuid taskId, QString text) {
            return updateOutput(tasks, taskId, std::move(text), failed);
        },
        editDelay, library, WriteRetry::continuousSleep(), this);
    connect(history, &HistoryWriteQueue::changed, this, &TextToolStorage::historyChanged);
    connect(history, &HistoryWriteQueue::missing, this, &TextToolStorage::taskMissing);
    connect(history, &HistoryWriteQueue::saveFailedChanged, this, &TextToolStorage::saveProblemChanged);
    connect(history, &HistoryWriteQueue::refusalChanged, this, &TextToolStorage::saveProblemChanged);
    m_history = history;
    emit saveProblemChanged();
}

std::optional<TextToolStorage::SaveProblem> TextToolStorage::saveProblem() const {
    if (m_historyUnavailable)
        return SaveProblem::HistoryUnavailable;
    if (m_drafts && m_drafts->saveFailed())
        return SaveProblem::DraftNotSaved;
    if (m_history && m_history->saveFailed())
        return SaveProblem::RunNotSaved;
    return std::nullopt;
}

std::optional<SaveFailure> TextToolStorage::saveFailure() const {
    const std::shared_ptr<Library> library = m_library.lock();
    if (!library)
        return std::nullopt;
    // The draft's own refusal while it fails, else that of the History write waiting for its try.
    if (m_drafts && m_drafts->saveFailed())
        return SaveFailure::of(*library, m_drafts->refusal());
    return SaveFailure::of(*library, m_history ? m_history->refusal() : std::nullopt);
}

std::optional<QString> TextToolStorage::unsavedWork() const {
    // A run or an edit History doesn't hold yet is lost to a quit now, whatever the page shows.
    const bool historyUnkept = !m_historyUnavailable && m_history && m_history->saveFailed();
    if (!historyUnkept && (!m_holdsWork || !m_holdsWork()))
        return std::nullopt;
    // A Library that could be read gave the page its stored draft: that text is safe.
    const bool unkept =
        historyUnkept || (m_historyUnavailable ? !(m_asStored && m_asStored()) : m_drafts && m_drafts->saveFailed());
    if (!unkept)
        return std::nullopt;
    const std::optional<WorkspaceTool> tool = workspaceToolFromString(m_tool);
    const QString work = QCoreApplication::translate("TextTool", "The text in %1",
                                                     "Quit question: what isn't saved; %1 is the tool's name")
                             .arg(tool ? toolName(*tool) : m_tool);
    const std::shared_ptr<Library> library = m_library.lock();
    const QString folder = library ? QDir::toNativeSeparators(library->root()) : QString();
    if (m_historyUnavailable) {
        // Why: the Library's refusal for the run.
        const std::optional<Library::UnavailableReason> reason = library ? library->status().reason() : std::nullopt;
        return SaveFailure::quitNote(work, reason, !(library && library->isReadable()), folder);
    }
    // Why the draft's own write was refused the last time it was tried.
    if (const std::optional<SaveFailure> failure = saveFailure())
        return failure->quitNote(work);
    return SaveFailure::quitNote(work, std::nullopt, false, folder);
}

void TextToolStorage::saveDraft() {
    if (m_drafts && m_saveDraft)
        m_saveDraft();
}

void TextToolStorage::scheduleDraftSave() {
    // None before the store: the draft is only read back once the Library is there.
    if (!m_drafts || m_draftSavePending)
        return;
    m_draftSavePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_draftSavePending, false))
                saveDraft();
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> TextToolStorage::keepDraft() {
    if (!m_drafts)
        co_return true;
    QPointer<TextToolStorage> self(this);
    saveDraft();
    auto flushing = m_drafts->flush();
    co_await std::move(flushing);
    co_return self &&m_drafts && !m_drafts->saveFailed();
}

QCoro::Task<> TextToolStorage::writeUnsaved() {
    QPointer<TextToolStorage> self(this);
    // The page's state only where it changed since it was last kept: with nothing waiting, nothing
    // is written.
    if (std::exchange(m_draftSavePending, false))
        saveDraft();
    if (m_drafts) {
        auto flushing = m_drafts->flush();
        co_await std::move(flushing);
    }
    if (self && m_history) {
        auto writing = m_history->flushAndWait();
        co_await std::move(writing);
    }
}

QCoro::Task<> TextToolStorage::flush() {
    QPointer<TextToolStorage> self(this);
    saveDraft();
    if (m_drafts) {
        auto flushing = m_drafts->flush();
        co_await std::move(flushing);
        if (!self)
            co_return;
    }
    if (m_history) {
        auto writing = m_history->flushAndWait();
        co_await std::move(writing);
    }
}

} // namespace velmora
