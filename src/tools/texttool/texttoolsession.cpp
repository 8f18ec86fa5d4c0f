#include "tools/texttool/texttoolsession.h"

#include "library/library.h"
#include "llm/llmruntime.h"
#include "text/characters.h"

#include <QHash>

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

const Logger &TextToolSession::logOf(const QString &tool) {
    // Loggers live for the whole run, as their Qt categories must: never freed.
    static auto *loggers = new QHash<QString, const Logger *>;
    const Logger *&logger = (*loggers)[tool];
    if (!logger)
        logger = new Logger(tool.toUtf8().constData());
    return *logger;
}

TextToolSession::TextToolSession(TextToolDescription description, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_description(std::move(description)), m_llm(dependencies.llm),
      m_textModelName(std::move(dependencies.textModelName)), m_budget(std::move(dependencies.budget)),
      m_editDelay(dependencies.editDelay), m_hold(dependencies.llm),
      m_storage(new TextToolStorage(m_description.tool, this)) {
    Q_ASSERT(m_llm && !m_description.tool.isEmpty());
    if (!m_budget)
        m_budget = &StreamedReply::budgetFor;
    for (auto signal :
         {&TextToolSession::textChanged, &TextToolSession::resultChanged, &TextToolSession::taskIdChanged})
        connect(this, signal, this, &TextToolSession::draftFieldChanged);
    connect(this, &TextToolSession::draftFieldChanged, m_storage, &TextToolStorage::scheduleDraftSave);
    connect(m_storage, &TextToolStorage::historyUnavailableChanged, this, &TextToolSession::historyUnavailableChanged);
    connect(m_storage, &TextToolStorage::saveProblemChanged, this, &TextToolSession::saveNoteChanged);
    connect(m_storage, &TextToolStorage::historyChanged, this, &TextToolSession::historyChanged);
    connect(m_storage, &TextToolStorage::taskMissing, this, &TextToolSession::forgetMissingTask);
}

TextToolSession::~TextToolSession() {
    if (m_run)
        m_run->cancel.cancel();
}

bool TextToolSession::canStart() const {
    return !m_running && !m_text.isEmpty() && m_textCharacters <= m_description.maxCharacters && mayStart();
}

std::optional<QString> TextToolSession::saveNote() const {
    const std::optional<TextToolStorage::SaveProblem> problem = m_storage->saveProblem();
    if (!problem)
        return std::nullopt;
    switch (*problem) {
    case TextToolStorage::SaveProblem::HistoryUnavailable: return m_description.historyUnavailableNote();
    case TextToolStorage::SaveProblem::DraftNotSaved: {
        // The storage's cause says whether keeping the program open still saves the text.
        const std::optional<SaveFailure> failure = m_storage->saveFailure();
        return failure ? failure->textNote() : m_description.draftSaveFailedNote();
    }
    case TextToolStorage::SaveProblem::RunNotSaved: {
        // A run or an edit History doesn't hold yet is tried again while the cause may go.
        const std::optional<SaveFailure> failure = m_storage->saveFailure();
        return failure ? failure->textNote() : m_description.historySaveFailedNote();
    }
    }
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
    // As with a recorded run, edits after the text changed are no longer its run's.
    m_unrecorded.reset();
    textDidChange();
}

void TextToolSession::setVisible(bool visible) {
    if (m_visible != visible) {
        m_visible = visible;
        emit visibleChanged();
    }
    if (!visible && history())
        history()->flush();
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

void TextToolSession::setFailed(bool failed, bool tooLong) {
    tooLong = failed && tooLong;
    if (m_failed == failed && m_tooLong == tooLong)
        return;
    m_failed = failed;
    m_tooLong = tooLong;
    emit failedChanged();
}

void TextToolSession::setCut(bool cut, bool pastAnyAnswer) {
    if (m_cut == cut && m_pastAnyAnswer == pastAnyAnswer)
        return;
    m_cut = cut;
    m_pastAnyAnswer = pastAnyAnswer;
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

void TextToolSession::setResultInHistory(bool inHistory) {
    if (m_resultInHistory == inHistory)
        return;
    m_resultInHistory = inHistory;
    emit draftFieldChanged();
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
    m_unrecorded.reset();
    setResult(QString());
    resetResult();
}

void TextToolSession::start() {
    // A preview's look is for showing only: its button looks ready, but nothing runs or is saved.
    if (!canStart() || m_preview)
        return;
    RunInput input{m_text, m_textCharacters, m_taskId};
    TextToolRun run = makeRun();

    if (history())
        history()->flush();
    m_unrecorded.reset();
    setResult(QString());
    resetResult();
    // Until the run is recorded, its text is not the task's output.
    setResultInHistory(false);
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

    // A stop the user asked for is not a cut (they know why it ended); the quit's is.
    const bool stoppedByQuit = self->m_run && self->m_run->id == id && self->m_run->stoppedByQuit;
    const bool userStopped = reply.end.kind == StreamedReply::End::Kind::Stopped && !stoppedByQuit;
    self->setResult(reply.text);
    self->setFailed(reply.text.isEmpty() && reply.end.kind != StreamedReply::End::Kind::Stopped, reply.end.isTooLong());
    self->setCut(!reply.text.isEmpty() && reply.end.kind != StreamedReply::End::Kind::Finished && !userStopped,
                 reply.end.isPastAnyAnswer());
    self->runEnded(reply);

    if (!reply.text.isEmpty() && self->history() && self->m_storage->tasks()) {
        TextTaskHistory::Run record;
        record.input = input.text;
        record.inputLanguage = run.inputLanguage;
        record.output = reply.text;
        record.outputLanguage = run.outputLanguage;
        record.outcome = outcomeOf(reply.end);
        record.measurements = run.measure(reply, self->m_textModelName ? self->m_textModelName() : QString());
        record.measurementsVersion = run.measurementsVersion;

        HistoryWriteQueue *history = self->history();
        history->flush();
        // A stopped re-run written into its task leaves the task's text as it was: its edits are
        // not History's, and it doesn't set the task's output.
        const bool setsOutput = !input.taskId || record.outcome == ActivityEvent::Outcome::Completed;
        auto unrecorded = std::make_shared<UnrecordedRun>(UnrecordedRun{reply.text, reply.text});
        if (setsOutput)
            self->m_unrecorded = unrecorded;
        auto tries = std::make_shared<int>(0);
        auto recording = history->record(
            [store = *self->m_storage->tasks(), record, taskId = input.taskId, tries, unrecorded]() {
                // The run's newest text, edited while its record waited for the disk or not.
                TextTaskHistory::Run newest = record;
                newest.output = unrecorded->shown;
                unrecorded->written = unrecorded->shown;
                auto writing = store.record(newest, taskId);
                // Logged at its first failure: its retries fail the same way until the disk takes writes.
                if ((*tries)++ > 0)
                    return writing;
                return TextTaskHistory::logFailures(QStringLiteral("save"), store.tool(), std::move(writing));
            },
            [self, id, record, input, unrecorded](QUuid recorded) {
                if (self)
                    self->recordedLater(id, record, input.text, input.taskId, recorded, *unrecorded);
            },
            setsOutput ? input.taskId : std::nullopt);
        const std::optional<QUuid> recorded = co_await recording;
        if (!self) {
            ended.resolve();
            co_return;
        }
        if (recorded && self->m_unrecorded == unrecorded)
            self->m_unrecorded.reset();
        // An id that arrives after the user changed the text belongs to another text.
        if (recorded && self->m_text == input.text) {
            self->setResultInHistory(!TextTaskHistory::keptEarlierOutput(record, input.taskId, *recorded));
            self->setTaskId(*recorded);
        }
    }

    self->finishRun(id);
    reply.log(self->m_description.logName, self->log());
    ended.resolve();
}

void TextToolSession::recordedLater(quint64 id, const TextTaskHistory::Run &record, const QString &text,
                                    const std::optional<QUuid> &taskId, const QUuid &recorded,
                                    const UnrecordedRun &unrecorded) {
    if (m_unrecorded && m_unrecorded.get() == &unrecorded)
        m_unrecorded.reset();
    const bool keptEarlier = TextTaskHistory::keptEarlierOutput(record, taskId, recorded);
    // Only while the page still shows that run's result: a later run or another text has its own.
    if (id != m_runs || m_running || m_text != text) {
        // The record carried the run's newest text, unless it was edited while that try ran.
        if (!keptEarlier && unrecorded.shown != unrecorded.written && history())
            history()->scheduleEdit(recorded, unrecorded.shown);
        return;
    }
    setResultInHistory(!keptEarlier);
    setTaskId(recorded);
    // An edit made while the record's last try ran is written now.
    if (m_edited && m_resultInHistory && m_result != unrecorded.written && history())
        history()->scheduleEdit(recorded, m_result);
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
    // A run History doesn't hold yet carries its newest text with it.
    if (m_unrecorded)
        m_unrecorded->shown = text;
    // A re-run that stopped early left the task's earlier text in History: an edit of what it
    // wrote must not replace that.
    if (m_taskId && m_resultInHistory && history())
        history()->scheduleEdit(*m_taskId, text);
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
    if (m_preview)
        co_return;
    auto attaching = m_storage->attach(std::move(library), m_editDelay);
    co_await std::move(attaching);
}

QCoro::Task<> TextToolSession::receive(QString text, bool start) {
    QPointer<TextToolSession> self(this);
    auto ending = endRun();
    if (!co_await std::move(ending) || !self)
        co_return;
    if (history())
        history()->flush();
    willReceive();
    setText(text);
    setResult(QString());
    resetResult();
    if (start)
        this->start();
}

QCoro::Task<bool> TextToolSession::keepDraft() {
    auto keeping = m_storage->keepDraft();
    co_return co_await std::move(keeping);
}

QCoro::Task<> TextToolSession::writeUnsaved() {
    auto writing = m_storage->writeUnsaved();
    co_await std::move(writing);
}

QCoro::Task<> TextToolSession::flush() {
    QPointer<TextToolSession> self(this);
    // A run still streaming is stopped and recorded now, while the server still runs.
    if (m_run)
        m_run->stoppedByQuit = true;
    auto ending = endRun();
    if (!co_await std::move(ending) || !self)
        co_return;
    auto storing = m_storage->flush();
    co_await std::move(storing);
}

} // namespace velmora
