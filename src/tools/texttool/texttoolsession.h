#pragma once

#include "library/draftstore.h"
#include "library/historywritequeue.h"
#include "library/texttaskhistory.h"
#include "llm/chatwire.h"
#include "llm/modelhold.h"
#include "llm/streamedreply.h"
#include "tools/texttool/texttoolstorage.h"
#include "workspace/texthandofftarget.h"

#include "core/cancellationtoken.h"
#include "core/log.h"
#include "core/promise.h"

#include <QJsonObject>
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
class TextGenerator;

// What a text tool tells the kit about itself once, at construction.
struct TextToolDescription {
    // The tool's key: its History task's tool, its draft's row and its log's category ("translate").
    QString tool;
    // The tool's name in its log lines ("Translate").
    QString logName;
    // The most user-perceived characters a run takes.
    qint64 maxCharacters = 0;
    // The page's notes when texts or runs are not being saved: the Library could not open, the
    // draft could not be written, a run could not be written to History.
    std::function<QString()> historyUnavailableNote;
    std::function<QString()> draftSaveFailedNote;
    std::function<QString()> historySaveFailedNote;
};

// One run as the tool asks for it, made when the run starts.
struct TextToolRun {
    LLMChatRequest request;
    // The text shown and kept for what the model wrote so far (a guarded prompt's markers
    // taken off); none keeps it as it came.
    std::function<QString(const QString &)> shown;
    // Recorded with the run in History; none when not known (a language the text's detection
    // could not tell).
    std::optional<QString> inputLanguage;
    std::optional<QString> outputLanguage;
    // The figures stored with a run that produced text, given its reply (shown text) and the
    // writing model's name.
    std::function<QJsonObject(const StreamedReply::Result &, const QString &textModel)> measure;
    qint64 measurementsVersion = 1;
};

// The generic state and engine of a text tool's page: the text, the result, and one run at a time
// on the local writing model, streamed into the result. Every run that produced text is
// recorded in History and edits of its result are written back; the page is kept as a draft
// between launches once the Library is attached. A tool derives from it and gives its
// description, its draft type (useDraft), its run (makeRun) and any condition of its own to start
// (mayStart). One instance per tool lives for the whole run of the program. Main thread only.
class TextToolSession : public QObject, public TextHandoffTarget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEditDelay{1000};

    struct Dependencies {
        TextGenerator *llm = nullptr;
        // The writing model's file name as its manifest names it, recorded with every run.
        std::function<QString()> textModelName;
        // A run's time budget, counted from the moment the server takes the request (a cold
        // model's load does not eat into it).
        std::function<std::chrono::nanoseconds(const LLMChatRequest &)> budget;
        // How long an edit of the result waits for the next before it is written to History.
        std::chrono::milliseconds editDelay = kEditDelay;
    };

    // What the preview hook puts on the page: a look without a run or a Library.
    struct PreviewLook {
        QString text;
        QString result;
        bool running = false;
        bool edited = false;
        bool failed = false;
        bool cut = false;
    };

    TextToolSession(TextToolDescription description, Dependencies dependencies, QObject *parent = nullptr);
    ~TextToolSession() override;

    const TextToolDescription &description() const { return m_description; }
    // The tool's log: its key is its category.
    const Logger &log() const { return logOf(m_description.tool); }
    // The one logger of a tool's category, made on first use and kept for the whole run.
    static const Logger &logOf(const QString &tool);
    const QString &text() const { return m_text; }
    const QString &result() const { return m_result; }
    bool isEdited() const { return m_edited; }
    bool isFailed() const { return m_failed; }
    // The run failed because the text is too long for the model (the server said so): the page
    // says to shorten or split it rather than to try again.
    bool isTooLong() const { return m_tooLong; }
    // The result is what a run wrote before it was cut short (the server failed, or the token
    // limit or the time budget ended it), so the page can tell it from a finished one. A run the
    // user stopped is not cut: they know why it ended.
    bool isCut() const { return m_cut; }
    // The cut came because the writing model's answer ran past any answer's length.
    bool isCutPastAnyAnswer() const { return m_cut && m_pastAnyAnswer; }
    // A run is under way, until its History record has been written.
    bool isRunning() const { return m_running; }
    std::optional<QUuid> taskId() const { return m_taskId; }
    // The task the draft keeps for the result: none when the result is not the task's output (a
    // stopped re-run), so that edits after a restart cannot write it over the task's text.
    std::optional<QUuid> draftTaskId() const { return m_resultInHistory ? m_taskId : std::nullopt; }
    HistoryWriteQueue *history() const { return m_storage->history(); }
    DraftStoreBase *drafts() const { return m_storage->drafts(); }
    bool isHistoryUnavailable() const { return m_storage->isHistoryUnavailable(); }
    // What a quit now would lose of the page, for the quit question; none when it is kept.
    std::optional<QString> unsavedWork() const { return m_storage->unsavedWork(); }
    bool isVisible() const { return m_visible; }
    bool isHolding() const { return m_hold.isHeld(); }
    // Whether a run task exists (a preview's running look has none).
    bool hasRun() const { return m_run.has_value(); }
    // Whether the page shows a preview look; such a page never touches the Library.
    bool isPreview() const { return m_preview; }

    // The number of user-perceived characters of the text.
    qint64 textCharacters() const { return m_textCharacters; }
    // No run under way, a text of 1 to the most characters (white space counts), and the tool's
    // own conditions.
    bool canStart() const;
    // Why texts or runs are not being saved, when they are not.
    std::optional<QString> saveNote() const;

    // A different text forgets the History task.
    void setText(const QString &text);
    // Empties the text and the result. Nothing during a run.
    void clear();
    // Starts a run of the text, unless canStart is false or a preview look is shown.
    void start();
    // Stops the running run; it ends, and is recorded, as stopped.
    void stop();
    // The user's edit of the shown result; written to History one edit delay after the last
    // edit. Nothing during a run.
    void editResult(const QString &text);
    // The page is on screen; leaving it writes a pending result edit at once.
    void setVisible(bool visible);
    // Clears the task id when it still names a run that has gone from History.
    void forgetMissingTask(const QUuid &taskId);

    // The one preview hook: the gallery and the screenshots put a look on the page; it keeps the
    // page away from the Library from then on.
    virtual void showPreview(const PreviewLook &look);

    // Hands the session its Library once opened, whatever its status: restores the stored draft
    // into an empty page, then keeps the draft and records runs. Nothing in a preview.
    QCoro::Task<> attach(std::shared_ptr<Library> library);
    // Text from another tool: stops a running run (recording what it made) and waits for its
    // end, flushes pending History edits, shows the text with an empty result and, when asked
    // and possible, starts a run.
    QCoro::Task<> receive(QString text, bool start) override;
    QCoro::Task<bool> keepDraft() override;
    // Before the quit question: the draft and every History write that waits, tried once more.
    QCoro::Task<> writeUnsaved();
    // The quit step: a run still going is stopped and recorded, the draft and every pending
    // History write are written.
    QCoro::Task<> flush();
    // Stops the run and waits until it has ended; false when the session went away meanwhile.
    QCoro::Task<bool> endRun();

signals:
    void textChanged();
    void resultChanged();
    void editedChanged();
    void failedChanged();
    void cutChanged();
    void runningChanged();
    void taskIdChanged();
    void historyUnavailableChanged();
    void visibleChanged();
    // The draft store or the History queue arrived, or one of their save flags changed.
    void saveNoteChanged();
    // A History write of this tool succeeded: History lists reload.
    void historyChanged();
    // Something kept in the draft changed (the tool emits it for its own fields too).
    void draftFieldChanged();

protected:
    // The run of the current text; called once a run starts.
    virtual TextToolRun makeRun() = 0;
    // The tool's own condition to start, beyond the text's length.
    virtual bool mayStart() const { return true; }
    // Clears what belongs to the result beyond its text (edited and failed here).
    virtual void resetResult();
    // Marks the result as cut short or not (a restored draft says which).
    void setCut(bool cut, bool pastAnyAnswer = false);
    // The text changed (after textChanged).
    virtual void textDidChange() {}
    // A run has been set up and is about to stream.
    virtual void runStarted() {}
    // The run's reply has been shown.
    virtual void runEnded(const StreamedReply::Result &) {}
    // Received text replaces the text next: a tool resets its choices here.
    virtual void willReceive() {}

    // The draft of the tool's own type: what the page is now, and putting a stored one back.
    template <DraftValue T>
    void useDraft(std::function<T()> make, std::function<void(const T &)> restore) {
        // An empty page keeps no draft; a stored one goes back only into a page still empty.
        m_storage->useDraft<T>(
            [this, make]() -> std::optional<T> {
                if (m_text.isEmpty() && m_result.isEmpty())
                    return std::nullopt;
                return make();
            },
            std::move(restore), [this] { return m_text.isEmpty() && m_result.isEmpty() && !m_running; });
    }

    void setResult(const QString &result);
    void setEdited(bool edited);
    // Failed or not, and when failed whether for a text too long for the model.
    void setFailed(bool failed, bool tooLong = false);
    void setRunning(bool running);
    void setTaskId(std::optional<QUuid> taskId);

private:
    struct ActiveRun {
        quint64 id = 0;
        CancellationSource cancel;
        Promise<void> ended;
        // Stopped by the quit, not by the user: what it wrote is cut short.
        bool stoppedByQuit = false;
    };
    struct RunInput {
        QString text;
        qint64 characters = 0;
        std::optional<QUuid> taskId;
    };
    // A run's text while History doesn't hold the run yet: what the page showed of it last, edits
    // included, which its record carries, and what the record's latest try wrote.
    struct UnrecordedRun {
        QString shown;
        QString written;
    };

    static QCoro::Task<> perform(QPointer<TextToolSession> self, quint64 id, RunInput input, TextToolRun run,
                                 CancellationToken token, Promise<void> ended);
    void finishRun(quint64 id);
    // Run `id`'s record, which failed when it ended, was written on a later try as `recorded`.
    void recordedLater(quint64 id, const TextTaskHistory::Run &record, const QString &text,
                       const std::optional<QUuid> &taskId, const QUuid &recorded, const UnrecordedRun &unrecorded);
    void syncHolding();
    void setResultInHistory(bool inHistory);

    TextToolDescription m_description;
    TextGenerator *m_llm;
    std::function<QString()> m_textModelName;
    std::function<std::chrono::nanoseconds(const LLMChatRequest &)> m_budget;
    std::chrono::milliseconds m_editDelay;

    QString m_text;
    qint64 m_textCharacters = 0;
    QString m_result;
    bool m_edited = false;
    bool m_failed = false;
    bool m_tooLong = false;
    bool m_cut = false;
    bool m_pastAnyAnswer = false;
    bool m_running = false;
    std::optional<QUuid> m_taskId;
    // The shown result is the task's output in History, so edits of it are written there.
    bool m_resultInHistory = true;
    bool m_visible = false;
    bool m_preview = false;
    std::optional<ActiveRun> m_run;
    quint64 m_runs = 0;
    // The shown result's run while its record waits for the disk: an edit of it travels with it.
    std::shared_ptr<UnrecordedRun> m_unrecorded;
    ModelHold m_hold;
    TextToolStorage *m_storage;
};

} // namespace velmora
