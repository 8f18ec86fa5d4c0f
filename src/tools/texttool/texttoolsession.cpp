#include "tools/texttool/texttoolsession.h"

#include "library/library.h"
#include "llm/llmruntime.h"
#include "text/characters.h"

namespace velmora {

namespace {

ActivityEvent::Outcome outcomeOf(const StreamedReply::End &end) {
    switch (end.kind) {
    case StreamedReply::End::Kind::Finished: return ActivityEvent::Outcome::Completed;
    case StreamedReply::End::Kind::Failed: return ActivityEvent::Outcome::Failed;
    case StreamedReply::End::Kind::Truncated:
    case StreamedReply::End::Kind::Stopped:
    case StreamedReply::End::Kind::TimedOut: break;
    }
    return ActivityEvent::Outcome::Partial;
}

} // namespace

TextToolSession::TextToolSession(TextToolDescription description, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_description(std::move(description)), m_llm(dependencies.llm),
      m_textModelName(std::move(dependencies.textModelName)), m_budget(std::move(dependencies.budget)),
      m_editDelay(dependencies.editDelay), m_hold(dependencies.llm) {
    Q_ASSERT(m_llm && m_description.log);
    if (!m_budget)
        m_budget = &StreamedReply::budgetFor;
    for (auto signal :
         {&TextToolSession::textChanged, &TextToolSession::resultChanged, &TextToolSession::taskIdChanged})
        connect(this, signal, this, &TextToolSession::draftFieldChanged);
    connect(this, &TextToolSession::draftFieldChanged, this, &TextToolSession::scheduleDraftSave);
}

TextToolSession::~TextToolSession() {
    if (m_run)
        m_run->cancel.cancel();
}

bool TextToolSession::canStart() const {
    return !m_running && !m_text.isEmpty() && m_textCharacters <= m_description.maxCharacters && mayStart();
}

std::optional<QString> TextToolSession::saveNote() const {
    if (m_historyUnavailable)
        return m_description.historyUnavailableNote();
    if (m_drafts && m_drafts->saveFailed())
        return m_description.draftSaveFailedNote();
    if (m_history && m_history->saveFailed())
        return m_description.historySaveFailedNote();
    return std::nullopt;
}

// MARK: - Fields

void TextToolSession::setText(const QString &text) {
    if (m_text == text)
        return;
    m_text = text;
    m_textCharacters = countCharacters(text);
    emit textChanged();
    setTaskId(std::nullopt);
    textDidChange();
}

void TextToolSession::setVisible(bool visible) {
    if (m_visible != visible) {
        m_visible = visible;
        emit visibleChanged();
    }
    if (!visible && m_history)
        m_history->flush();
}

void TextToolSession::setResult(const QString &result) {
    if (m_result == result)
        return;
    m_result = result;
    emit resultChanged();
}

void TextToolSession::setEdited(bool edited) {
    if (m_edited == edited)
        return;
    m_edited = edited;
    emit editedChanged();
}

void TextToolSession::setFailed(bool failed) {
    if (m_failed == failed)
        return;
    m_failed = failed;
    emit failedChanged();
}

void TextToolSession::setCut(bool cut) {
    if (m_cut == cut)
        return;
    m_cut = cut;
    emit cutChanged();
    emit draftFieldChanged();
}

void TextToolSession::setRunning(bool running) {
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

void TextToolSession::setTaskId(std::optional<QUuid> taskId) {
    if (m_taskId == taskId)
        return;
    m_taskId = taskId;
    emit taskIdChanged();
}

void TextToolSession::resetResult() {
    setEdited(false);
    setFailed(false);
    setCut(false);
}

void TextToolSession::syncHolding() {
    m_hold.set(m_running);
}

// MARK: - Operations

void TextToolSession::clear() {
    if (m_running)
        return;
    setText(QString());
    setResult(QString());
    resetResult();
}

void TextToolSession::start() {
    // A preview's look is for showing only: its button looks ready, but nothing runs or is saved.
    if (!canStart() || m_preview)
        return;
    RunInput input{m_text, m_textCharacters, m_taskId};
    TextToolRun run = makeRun();

    if (m_history)
        m_history->flush();
    setResult(QString());
    resetResult();
    runStarted();
    setRunning(true);
    syncHolding();

    const quint64 id = ++m_runs;
    m_run.emplace(ActiveRun{id, CancellationSource(), Promise<void>()});
    perform(QPointer<TextToolSession>(this), id, std::move(input), std::move(run), m_run->cancel.token(), m_run->ended);
}

void TextToolSession::stop() {
    if (m_run)
        m_run->cancel.cancel();
}

QCoro::Task<> TextToolSession::perform(QPointer<TextToolSession> self, quint64 id, RunInput input, TextToolRun run,
                                       CancellationToken token, Promise<void> ended) {
    const std::chrono::nanoseconds budget = self->m_budget(run.request);
    TextGenerator &llm = *self->m_llm;
    const auto shown = run.shown;
    auto progress = [self, shown](const QString &text) {
        if (self)
            self->setResult(shown ? shown(text) : text);
    };
    auto running = StreamedReply::run(std::move(run.request), llm, budget, std::move(progress), token);
    StreamedReply::Result reply = co_await std::move(running);
    if (shown)
        reply.text = shown(reply.text);
    if (!self) {
        ended.resolve();
        co_return;
    }

    self->setResult(reply.text);
    self->setFailed(reply.text.isEmpty() && reply.end.kind != StreamedReply::End::Kind::Stopped);
    self->setCut(!reply.text.isEmpty() && reply.end.kind != StreamedReply::End::Kind::Finished &&
                 reply.end.kind != StreamedReply::End::Kind::Stopped);
    self->runEnded(reply);

    if (!reply.text.isEmpty() && self->m_history && self->m_store) {
        TextTaskHistory::Run record;
        record.input = input.text;
        record.inputLanguage = run.inputLanguage;
        record.output = reply.text;
        record.outputLanguage = run.outputLanguage;
        record.outcome = outcomeOf(reply.end);
        record.measurements = run.measure(reply, self->m_textModelName ? self->m_textModelName() : QString());
        record.measurementsVersion = run.measurementsVersion;

        HistoryWriteQueue *history = self->m_history;
        history->flush();
        auto recording = history->record([store = *self->m_store, record, taskId = input.taskId]() {
            return TextTaskHistory::logFailures(QStringLiteral("save"), store.tool(), store.record(record, taskId));
        });
        const std::optional<QUuid> recorded = co_await recording;
        if (!self) {
            ended.resolve();
            co_return;
        }
        // An id that arrives after the user changed the text belongs to another text.
        if (recorded && self->m_text == input.text)
            self->setTaskId(*recorded);
    }

    self->finishRun(id);
    reply.log(self->m_description.logName, *self->m_description.log);
    ended.resolve();
}

void TextToolSession::finishRun(quint64 id) {
    setRunning(false);
    if (m_run && m_run->id == id)
        m_run.reset();
    syncHolding();
}

QCoro::Task<bool> TextToolSession::endRun() {
    QPointer<TextToolSession> self(this);
    while (m_running) {
        if (!m_run) {
            // A preview's running look has no run to wait for: it counts as ended.
            setRunning(false);
            syncHolding();
            break;
        }
        m_run->cancel.cancel();
        Promise<void> ended = m_run->ended;
        co_await ended;
        if (!self)
            co_return false;
    }
    co_return true;
}

void TextToolSession::editResult(const QString &text) {
    if (m_running || text == m_result)
        return;
    setResult(text);
    setEdited(true);
    if (m_taskId && m_history)
        m_history->scheduleEdit(*m_taskId, text);
}

void TextToolSession::forgetMissingTask(const QUuid &taskId) {
    if (m_taskId == taskId)
        setTaskId(std::nullopt);
}

void TextToolSession::showPreview(const PreviewLook &look) {
    m_preview = true;
    setText(look.text);
    setResult(look.result);
    setEdited(look.edited);
    setFailed(look.failed);
    setCut(look.cut);
    // A running look without a run: the model is not held.
    setRunning(look.running);
}

// MARK: - Lifecycle

QCoro::Task<> TextToolSession::attach(std::shared_ptr<Library> library) {
    if (m_preview || m_attached)
        co_return;
    m_attached = true;
    if (!library || !library->status().isReady()) {
        m_historyUnavailable = true;
        emit historyUnavailableChanged();
        emit saveNoteChanged();
        co_return;
    }

    QPointer<TextToolSession> self(this);
    if (m_makeDrafts) {
        DraftHandle drafts = m_makeDrafts(library);
        auto loading = drafts.load();
        const std::function<void()> restore = co_await std::move(loading);
        if (!self)
            co_return;
        // Text received or typed before the Library opened wins over the stored draft.
        if (restore && m_text.isEmpty() && m_result.isEmpty() && !m_running)
            restore();
        m_draftHandle = drafts;
        m_drafts = drafts.store;
        connect(drafts.store, &DraftStoreBase::saveFailedChanged, this, &TextToolSession::saveNoteChanged);
    }

    m_store.emplace(library, m_description.tool);
    const TextTaskHistory store = *m_store;
    auto *history = new HistoryWriteQueue(
        [store](QUuid taskId, QString text) {
            return TextTaskHistory::logFailures(QStringLiteral("edit"), store.tool(),
                                                store.updateOutput(taskId, std::move(text)));
        },
        m_editDelay, this);
    connect(history, &HistoryWriteQueue::changed, this, &TextToolSession::historyChanged);
    connect(history, &HistoryWriteQueue::missing, this, &TextToolSession::forgetMissingTask);
    connect(history, &HistoryWriteQueue::saveFailedChanged, this, &TextToolSession::saveNoteChanged);
    m_history = history;
    emit saveNoteChanged();
}

void TextToolSession::saveDraft() {
    if (!m_drafts || !m_draftHandle)
        return;
    if (m_text.isEmpty() && m_result.isEmpty())
        m_drafts->clear();
    else
        m_draftHandle->schedule();
}

void TextToolSession::scheduleDraftSave() {
    // One save for every burst of changes, with the state at its end; none before the store.
    if (!m_drafts || m_draftSavePending)
        return;
    m_draftSavePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_draftSavePending = false;
            saveDraft();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> TextToolSession::receive(QString text, bool start) {
    QPointer<TextToolSession> self(this);
    auto ending = endRun();
    if (!co_await std::move(ending) || !self)
        co_return;
    if (m_history)
        m_history->flush();
    willReceive();
    setText(text);
    setResult(QString());
    resetResult();
    if (start)
        this->start();
}

QCoro::Task<bool> TextToolSession::keepDraft() {
    if (!m_drafts)
        co_return true;
    QPointer<TextToolSession> self(this);
    saveDraft();
    auto flushing = m_drafts->flush();
    co_await std::move(flushing);
    co_return self &&m_drafts && !m_drafts->saveFailed();
}

QCoro::Task<> TextToolSession::flush() {
    QPointer<TextToolSession> self(this);
    // A run still streaming is stopped and recorded now, while the server still runs.
    auto ending = endRun();
    if (!co_await std::move(ending) || !self)
        co_return;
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
