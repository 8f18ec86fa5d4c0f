#pragma once

#include "library/draftstore.h"
#include "library/historywritequeue.h"
#include "library/texttaskhistory.h"
#include "workspace/savefailure.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Library;

// What a writing tool keeps in the Library: its page as a draft, saved once for every burst of
// changes with the state at its end, and the queue that writes edits of its History runs. A
// session owns one from the start; it holds nothing until attach. Main thread only.
class TextToolStorage : public QObject {
    Q_OBJECT
public:
    // Why the tool's work is not being kept, when it is not.
    enum class SaveProblem { HistoryUnavailable, DraftNotSaved, RunNotSaved };

    explicit TextToolStorage(QString tool, QObject *parent = nullptr);

    // The tool's draft of its own type: what the page is now (none when there is nothing to keep,
    // which deletes the row), putting a stored one back, and whether the page may still take it
    // (text typed or received before the Library opened wins). Before attach.
    template <DraftValue T>
    void useDraft(std::function<std::optional<T>()> current, std::function<void(const T &)> restore,
                  std::function<bool()> mayRestore) {
        m_holdsWork = [current] { return current().has_value(); };
        m_makeDrafts = [this, current, restore, mayRestore](std::shared_ptr<Library> library) {
            auto *drafts = new DraftStore<T>(std::move(library), m_tool, this);
            Drafts made;
            made.store = drafts;
            // What the row held when it was read, in the form a write gives it.
            auto stored = std::make_shared<std::optional<QString>>();
            made.load = [drafts, restore, mayRestore, stored]() -> QCoro::Task<std::function<void()>> {
                auto loading = drafts->load();
                std::optional<T> draft = co_await std::move(loading);
                if (!draft)
                    co_return std::function<void()>();
                *stored = DraftStore<T>::encode(*draft);
                co_return [restore, mayRestore, value = *draft] {
                    if (mayRestore())
                        restore(value);
                };
            };
            made.asStored = [current, stored] {
                const std::optional<T> value = current();
                return (value ? std::optional<QString>(DraftStore<T>::encode(*value)) : std::nullopt) == *stored;
            };
            made.save = [drafts, current] {
                if (std::optional<T> value = current())
                    drafts->schedule(*value);
                else
                    drafts->clear();
            };
            return made;
        };
    }

    // Hands over the Library once opened, whatever its status: restores the stored draft, then
    // keeps the draft and writes History edits after editDelay. Once.
    QCoro::Task<> attach(std::shared_ptr<Library> library, std::chrono::milliseconds editDelay);

    const QString &tool() const { return m_tool; }
    bool isHistoryUnavailable() const { return m_historyUnavailable; }
    HistoryWriteQueue *history() const { return m_history; }
    DraftStoreBase *drafts() const { return m_drafts; }
    // The tool's History tasks, once attached to a ready Library.
    const std::optional<TextTaskHistory> &tasks() const { return m_tasks; }
    std::optional<SaveProblem> saveProblem() const;
    // Why the draft couldn't be written, when the Library says: the cause a page names under its
    // text.
    std::optional<SaveFailure> saveFailure() const;
    // What a quit now would lose, in the user's words for the quit question with its cause: the
    // page holds something to keep, and the Library could not open, its draft could not be
    // written, or the Library can only be read and the page changed since its draft was read.
    std::optional<QString> unsavedWork() const;

    // Saves the draft now (or deletes it when there is nothing to keep).
    void saveDraft();
    // One save at the end of the current burst of changes.
    void scheduleDraftSave();
    // Writes the draft now and says whether it is stored.
    QCoro::Task<bool> keepDraft();
    // Before a quit decides: the draft where it waits or failed, then every History write that
    // waits or failed, written now.
    QCoro::Task<> writeUnsaved();
    // The quit step: the draft, then every pending History write.
    QCoro::Task<> flush();

signals:
    void historyUnavailableChanged();
    // The draft store or the History queue arrived, or one of their save flags changed.
    void saveProblemChanged();
    // A History write of this tool succeeded.
    void historyChanged();
    // A History edit found its run gone.
    void taskMissing(QUuid taskId);

private:
    struct Drafts {
        DraftStoreBase *store = nullptr;
        // Loads the stored draft: a step that restores it, or none.
        std::function<QCoro::Task<std::function<void()>>()> load;
        std::function<void()> save;
        // Whether the page is what the loaded row held (or empty without a row).
        std::function<bool()> asStored;
    };

    QString m_tool;
    std::weak_ptr<Library> m_library;
    std::function<Drafts(std::shared_ptr<Library>)> m_makeDrafts;
    // Whether the page holds something its draft would keep.
    std::function<bool()> m_holdsWork;
    // Where only the draft read at attach is stored: whether the page is still that.
    std::function<bool()> m_asStored;
    std::function<void()> m_saveDraft;
    QPointer<DraftStoreBase> m_drafts;
    QPointer<HistoryWriteQueue> m_history;
    std::optional<TextTaskHistory> m_tasks;
    bool m_historyUnavailable = false;
    bool m_attached = false;
    bool m_draftSavePending = false;
};

} // namespace velmora
