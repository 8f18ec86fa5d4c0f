#pragma once

#include "core/cancellationtoken.h"
#include "core/promise.h"
#include "library/draftstore.h"
#include "library/historywritequeue.h"
#include "library/texttaskhistory.h"
#include "llm/modelhold.h"
#include "tools/proofread/checktally.h"
#include "tools/proofread/proofreadcheckend.h"
#include "tools/proofread/proofreadchecking.h"
#include "tools/proofread/proofreaddraft.h"
#include "tools/proofread/proofreadlanguage.h"
#include "tools/proofread/proofreadsuggestion.h"
#include "tools/proofread/proofreadundostack.h"
#include "tools/proofread/textedit.h"
#include "tools/texttool/texttoolstorage.h"
#include "workspace/savefailure.h"
#include "workspace/texthandofftarget.h"

#include <QCoro/QCoroTask>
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
class Library;
class SpellingService;
class TextGenerator;

// The state of the Proofread page: the text, the open suggestions of the running or last check,
// the selection, how the last check ended, and what the user does with them (typing, accept,
// ignore, undo and redo of accept and ignore, clear). It runs one check at a time, merging each
// chunk's suggestions as they arrive over the edits made since the check began, keeps the page as
// a draft and records every check that corrected a chunk in History. One instance lives for the
// whole run of the program; the hand-off reaches it through receive(). Main thread only.
//
// Every position is a UTF-16 offset into the text; only canCheck's limit counts user-perceived
// characters.
class ProofreadSession : public QObject, public TextHandoffTarget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxCharacters = 5000;
    static constexpr std::chrono::milliseconds kEditDelay{1000};

    enum class Phase { Idle, Checking, Done };

    struct Dependencies {
        TextGenerator *llm = nullptr;
        // The engine; it outlives every check it runs.
        std::shared_ptr<ProofreadChecking> checker;
        // The spelling lookups of the default engine (none: it never tells US from British
        // spellings); it outlives the session.
        SpellingService *spelling = nullptr;
        // The writing model's file name as its manifest names it, recorded with every check.
        std::function<QString()> textModelName;
        // The Edit menu's names of the session's steps, in the interface language.
        std::function<QString()> acceptName;
        std::function<QString()> ignoreName;
    };

    explicit ProofreadSession(Dependencies dependencies, QObject *parent = nullptr);
    ~ProofreadSession() override;

    const QString &text() const { return m_text; }
    const QList<ProofreadSuggestion> &suggestions() const { return m_suggestions; }
    Phase phase() const { return m_phase; }
    std::optional<ProofreadLanguage> language() const { return m_language; }
    qsizetype foundCount() const { return m_foundCount; }
    std::optional<ProofreadCheckEnd> checkEnd() const { return m_checkEnd; }
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    int resets() const { return m_resets; }
    int checkNumber() const { return m_checkNumber; }
    bool isVisible() const { return m_visible; }
    bool isHolding() const { return m_hold.isHeld(); }
    bool hasRun() const { return m_run.has_value(); }
    const CheckTally &tally() const { return m_tally; }
    const QList<TextEdit> &editLog() const { return m_editLog; }
    std::optional<QUuid> taskId() const { return m_taskId; }
    HistoryWriteQueue *history() const { return m_storage->history(); }
    DraftStoreBase *drafts() const { return m_storage->drafts(); }
    bool isHistoryUnavailable() const { return m_storage->isHistoryUnavailable(); }
    std::optional<SaveFailure> saveFailure() const { return m_storage->saveFailure(); }
    // What a quit now would lose of the page, for the quit question; none when it is kept.
    std::optional<QString> unsavedWork() const { return m_storage->unsavedWork(); }
    ProofreadUndoStack *undoStack() const { return m_undo; }

    // The number of user-perceived characters of the text.
    qint64 textCharacters() const { return m_textCharacters; }
    // Not checking, and a text of 1 to 5,000 characters.
    bool canCheck() const;
    // The last check went through and found nothing.
    bool isClean() const;
    // The last check went through but its text held nothing to check (only code, tables, or
    // lines without letters): it can say nothing about mistakes.
    bool checkedNothing() const;
    std::optional<ProofreadSuggestion> selectedSuggestion() const;

    void setSelectedId(std::optional<QUuid> id);
    // The page's undo history; the session's steps go there while it is set.
    void setUndoStack(ProofreadUndoStack *stack);
    // Leaving the page writes a pending History edit and drops the session's undo steps.
    void setVisible(bool visible);

    // A change the user made in the text view: the range it replaced (in the text before), what
    // it put there and the whole new text.
    void applyUserEdit(TextRange range, const QString &replacement, const QString &newText);
    void accept(const QUuid &id);
    void ignore(const QUuid &id);
    // Clear: stops a running check, empties the page and drops the session's undo steps.
    void reset();
    // Text from another tool: flushes pending History edits, clears, takes the text and, when
    // asked and possible, starts a check.
    QCoro::Task<> receive(QString text, bool check) override;
    QCoro::Task<bool> keepDraft() override;
    // Before the quit question: the draft and every History write that waits, tried once more.
    QCoro::Task<> writeUnsaved();
    // Puts a saved page back; suggestions that no longer fit the text are left out.
    void restore(const ProofreadDraft &draft);
    ProofreadDraft currentDraft() const;

    // The check run.
    void start();
    // Stops the running check; it ends, and is recorded, as stopped.
    void stop();
    void beginCheck(ProofreadLanguage language);
    void addSuggestions(const QList<ProofreadSuggestion> &added);
    void receiveChunk(const ProofreadChecking::ChunkResult &result);
    void finish(ProofreadCheckEnd end);
    void recordEdit(TextRange range, qsizetype newLength);
    // The one edit that turns a into b: the common prefix first, then the common suffix of the rest.
    static TextEdit minimalEdit(const QString &a, const QString &b);
    // Whether an edit touches a suggestion's range, which then no longer holds.
    static bool hits(const TextEdit &edit, TextRange suggestion);
    // "-" for none, else whole milliseconds.
    static QString milliseconds(std::optional<std::chrono::nanoseconds> duration);

    // Hands the session its Library once opened: restores the saved draft into an untouched
    // page, then keeps the draft and records checks. changed runs after every History write.
    QCoro::Task<> attach(std::shared_ptr<Library> library, std::chrono::milliseconds editDelay,
                         std::function<void()> changed);
    // The quit step: a check still running is stopped (and recorded when a chunk went through),
    // then the draft and every History write are stored.
    QCoro::Task<> flush();

    // The canned state stored under "proofreadPreviewState" (none when the key is absent); a
    // page in one is never attached to the Library.
    static std::optional<QString> previewState(const Defaults &defaults);
    // Puts the state in; once, right after the session is made.
    void applyPreviewState(const std::optional<QString> &state);
    bool isPreview() const { return m_preview; }
    static const QString &sampleText();
    static const QString &cleanSampleText();
    static QList<ProofreadSuggestion> sampleSuggestions();

signals:
    void textChanged();
    void suggestionsChanged();
    void phaseChanged();
    void languageChanged();
    void foundCountChanged();
    void checkEndChanged();
    void selectedIdChanged();
    void resetsChanged();
    void visibleChanged();
    void taskIdChanged();
    void historyUnavailableChanged();
    // The draft store or the History queue arrived, or one of their save flags changed.
    void saveNoteChanged();

private:
    struct Snapshot {
        QString text;
        QList<ProofreadSuggestion> suggestions;
        std::optional<QUuid> selectedId;
        int checkNumber = 0;
        // How many suggestions the check had brought when the snapshot was taken.
        quint64 arrivals = 0;
    };
    struct Run {
        quint64 id = 0;
        CancellationSource cancel;
    };

    void setText(const QString &text);
    void setSuggestions(QList<ProofreadSuggestion> suggestions);
    void setPhase(Phase phase);
    void setLanguage(std::optional<ProofreadLanguage> language);
    void setFoundCount(qsizetype count);
    void setCheckEnd(std::optional<ProofreadCheckEnd> end);
    void setTaskId(std::optional<QUuid> id);
    void removeSuggestion(qsizetype index);
    void shiftSuggestions(qsizetype from, qsizetype by);
    Snapshot snapshot() const;
    void registerUndo(Snapshot snapshot, const ProofreadUndoStack::StepName &name);
    void apply(const Snapshot &snapshot, const ProofreadUndoStack::StepName &name);
    void syncHolding();
    static QCoro::Task<> perform(QPointer<ProofreadSession> self, std::shared_ptr<ProofreadChecking> checker,
                                 ProofreadChecking::Plan plan, quint64 id, CancellationToken token);
    void recordRun(ProofreadCheckEnd end);
    // The check `checkNumber` of `text` is in History as `id` (at once, or on a later try).
    // A check's text while History doesn't hold it yet: what the page showed of it last, edits
    // included, which its record carries, and what the record's latest try wrote.
    struct UnrecordedCheck {
        QString shown;
        QString written;
    };
    void checkRecorded(int checkNumber, const UnrecordedCheck &check, const QUuid &id);
    static QCoro::Task<> writeRun(QPointer<ProofreadSession> self, TextTaskHistory::Run run, int checkNumber,
                                  std::shared_ptr<UnrecordedCheck> check, Promise<void> done);
    void queueHistoryEdit();
    void forgetTask(const QUuid &id);

    TextGenerator *m_llm;
    std::shared_ptr<ProofreadChecking> m_checker;
    std::function<QString()> m_textModelName;
    std::function<QString()> m_acceptName;
    std::function<QString()> m_ignoreName;

    QString m_text;
    qint64 m_textCharacters = 0;
    QList<ProofreadSuggestion> m_suggestions;
    Phase m_phase = Phase::Idle;
    std::optional<ProofreadLanguage> m_language;
    qsizetype m_foundCount = 0;
    std::optional<ProofreadCheckEnd> m_checkEnd;
    std::optional<QUuid> m_selectedId;
    int m_resets = 0;
    int m_checkNumber = 0;
    QPointer<ProofreadUndoStack> m_undo;
    bool m_visible = false;
    std::optional<Run> m_run;
    quint64 m_runs = 0;
    CheckTally m_tally;
    bool m_plannedNothing = false;
    QList<TextEdit> m_editLog;
    // The order in which this check's suggestions arrived, by id.
    QHash<QUuid, quint64> m_arrivalOf;
    quint64 m_arrivals = 0;
    ModelHold m_hold;
    bool m_preview = false;

    std::optional<QUuid> m_taskId;
    // The shown check while its record waits for the disk: an edit of it travels with it.
    std::shared_ptr<UnrecordedCheck> m_unrecorded;
    TextToolStorage *m_storage;
    // Settled once the newest record has been written and its task adopted (or dropped).
    std::optional<Promise<void>> m_recording;
};

} // namespace velmora
