/*
 * Keeps a text, the suggestions a check finds in it and the selection in step while the user edits
 * and results still arrive. start() plans the text and launches perform(), whose chunks come back
 * through receiveChunk(), are moved over the edits logged since the start and join the list;
 * finish() ends the run and passes it to recordRun() for History. While a check runs, an edit must
 * go through recordEdit() with its range in the text before it, or later chunks land at wrong
 * offsets. Accept and ignore leave undo steps that hold whole snapshots, and apply() works out the
 * edit between two texts itself. Coroutines hold the session by weak pointer and test it again
 * after waiting.
 */
#include "tools/proofread/proofreadsession.h"

#include "core/defaults.h"
#include "core/log.h"
#include "core/settingkey.h"
#include "library/library.h"
#include "llm/llmruntime.h"
#include "text/characters.h"
#include "tools/proofread/proofreadchecker.h"
#include "tools/proofread/proofreadlog.h"
#include "tools/proofread/proofreadmeasurements.h"

#include <QThread>

#include <algorithm>

namespace velmora {

namespace {

const SettingKey<QString> kProofreadPreviewState{QStringLiteral("proofreadPreviewState"), {}};

// Canonically equivalent texts are the same text.
bool sameText(const QString &a, const QString &b) {
    // Normalizes only when the plain comparison fails. "é" as one code unit and "e" plus a
    // combining accent are equal here though their lengths are 1 and 2, so callers replace by the
    // range's length and not by that of the original.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

void sortByLocation(QList<ProofreadSuggestion> &list) {
    // Stable, so that of two suggestions with the same start the one already in the list stays
    // first: callers append new ones at the end before sorting.
    std::stable_sort(list.begin(), list.end(), [](const ProofreadSuggestion &a, const ProofreadSuggestion &b) {
        return a.range.start < b.range.start;
    });
}

// The range moved over a change before it.
TextRange moved(TextRange range, const TextEdit &edit) {
    // Callers test hits() first, so a range that starts before the edit's end lies in front of the
    // edit and stays. Otherwise it moves by the change in length: 4..9 replaced by 3 units gives 3
    // - 5 = -2, and 20..25 becomes 18..23. A range starting exactly at the edit's end moves too.
    if (range.start < edit.range.end)
        return range;
    const qsizetype by = edit.newLength - edit.range.length();
    return TextRange{range.start + by, range.end + by};
}

} // namespace

// llm is required: the default engine, built when no checker is handed in, takes a reference to
// it. The selection is not among the signals that save the draft, since the draft doesn't hold it.
ProofreadSession::ProofreadSession(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_llm(dependencies.llm), m_checker(std::move(dependencies.checker)),
      m_textModelName(std::move(dependencies.textModelName)), m_acceptName(std::move(dependencies.acceptName)),
      m_ignoreName(std::move(dependencies.ignoreName)), m_hold(dependencies.llm),
      m_storage(new TextToolStorage(QStringLiteral("proofread"), this)) {
    Q_ASSERT(m_llm);
    if (!m_checker)
        m_checker = std::make_shared<ProofreadChecker>(*m_llm, dependencies.spelling);
    // What the draft holds; the phase counts because a running check is kept as stopped.
    for (auto signal :
         {&ProofreadSession::textChanged, &ProofreadSession::suggestionsChanged, &ProofreadSession::languageChanged,
          &ProofreadSession::foundCountChanged, &ProofreadSession::phaseChanged, &ProofreadSession::checkEndChanged,
          &ProofreadSession::taskIdChanged})
        connect(this, signal, m_storage, &TextToolStorage::scheduleDraftSave);
    // An empty page keeps no draft; text typed or handed over while the draft loaded wins.
    m_storage->useDraft<ProofreadDraft>(
        [this]() -> std::optional<ProofreadDraft> {
            if (m_text.isEmpty())
                return std::nullopt;
            return currentDraft();
        },
        [this](const ProofreadDraft &draft) { restore(draft); },
        [this] { return m_text.isEmpty() && m_phase == Phase::Idle; });
    connect(m_storage, &TextToolStorage::historyUnavailableChanged, this, &ProofreadSession::historyUnavailableChanged);
    connect(m_storage, &TextToolStorage::saveProblemChanged, this, &ProofreadSession::saveNoteChanged);
    connect(m_storage, &TextToolStorage::taskMissing, this, &ProofreadSession::forgetTask);
}

ProofreadSession::~ProofreadSession() {
    // perform() may outlive the session. It shares ownership of the checker and has a weak pointer
    // to the session, and the cancelled token makes it return without calling finish().
    if (m_run)
        m_run->cancel.cancel();
}

// MARK: - Derived values

bool ProofreadSession::canCheck() const {
    // The limit is inclusive and uses the count cached with the text, so whatever changes m_text
    // must update m_textCharacters as well.
    return m_phase != Phase::Checking && !m_text.isEmpty() && m_textCharacters <= kMaxCharacters;
}

bool ProofreadSession::isClean() const {
    // m_foundCount counts what the check brought, not what is still open, so a page whose
    // suggestions were all accepted or ignored is not clean. A stopped or partial check isn't
    // either, as part of its text may be unchecked.
    return m_phase == Phase::Done && m_checkEnd == ProofreadCheckEnd::Finished && m_foundCount == 0 &&
           !m_plannedNothing;
}

bool ProofreadSession::checkedNothing() const {
    return m_phase == Phase::Done && m_checkEnd == ProofreadCheckEnd::Finished && m_plannedNothing;
}

// Gives none as well when the selected id is no longer in the list; applyUserEdit() uses this to
// notice that its edit dropped the selected suggestion.
std::optional<ProofreadSuggestion> ProofreadSession::selectedSuggestion() const {
    if (!m_selectedId)
        return std::nullopt;
    for (const ProofreadSuggestion &s : m_suggestions)
        if (s.id == *m_selectedId)
            return s;
    return std::nullopt;
}

// MARK: - Fields

void ProofreadSession::setText(const QString &text) {
    if (m_text == text)
        return;
    m_text = text;
    // Counted before the signal, so that a listener asking canCheck() gets the answer for the new
    // text.
    m_textCharacters = countCharacters(text);
    emit textChanged();
    queueHistoryEdit();
}

void ProofreadSession::setSuggestions(QList<ProofreadSuggestion> suggestions) {
    if (m_suggestions == suggestions)
        return;
    m_suggestions = std::move(suggestions);
    emit suggestionsChanged();
}

void ProofreadSession::setPhase(Phase phase) {
    const bool changed = m_phase != phase;
    m_phase = phase;
    // Brought in line before the signal, so that a listener to phaseChanged already sees the right
    // isHolding().
    syncHolding();
    if (changed)
        emit phaseChanged();
}

void ProofreadSession::setLanguage(std::optional<ProofreadLanguage> language) {
    if (m_language == language)
        return;
    m_language = language;
    emit languageChanged();
}

void ProofreadSession::setFoundCount(qsizetype count) {
    if (m_foundCount == count)
        return;
    m_foundCount = count;
    emit foundCountChanged();
}

void ProofreadSession::setCheckEnd(std::optional<ProofreadCheckEnd> end) {
    if (m_checkEnd == end)
        return;
    m_checkEnd = end;
    emit checkEndChanged();
}

void ProofreadSession::setSelectedId(std::optional<QUuid> id) {
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    emit selectedIdChanged();
}

void ProofreadSession::setTaskId(std::optional<QUuid> id) {
    // In History now, or no longer the page's: later edits are not those of a record on its way.
    m_unrecorded.reset();
    // The drop above comes before this test on purpose: start() and reset() pass none while a
    // record may still be on its way, and m_taskId is already none then. writeRun() shares the
    // dropped object, so the record keeps the last text shown for its check.
    if (m_taskId == id)
        return;
    m_taskId = id;
    emit taskIdChanged();
}

void ProofreadSession::setUndoStack(ProofreadUndoStack *stack) {
    // The stack is not owned. Without one, accept and ignore still work but leave no undo step.
    m_undo = stack;
}

void ProofreadSession::setVisible(bool visible) {
    if (m_visible != visible) {
        m_visible = visible;
        emit visibleChanged();
    }
    if (visible)
        return;
    if (history())
        history()->flush();
    if (m_undo)
        m_undo->removeSteps(this);
}

// MARK: - Suggestions

bool ProofreadSession::hits(const TextEdit &edit, TextRange s) {
    // Three cases. An empty suggestion is hit by an edit that reaches or touches its position. A
    // pure insertion hits only strictly inside: for 5..9, inserting at 6 hits, at 5 or 9 doesn't.
    // Otherwise the two must overlap: an edit of 3..5 gives max(5, 3) = 5 and min(9, 5) = 5, so it
    // merely touches 5..9 and misses.
    const TextRange e = edit.range;
    if (s.length() == 0)
        return e.start <= s.start && s.start <= e.end;
    if (e.length() == 0)
        return s.start < e.start && e.start < s.end;
    return std::max(s.start, e.start) < std::min(s.end, e.end);
}

// The index must be valid. If the selected suggestion goes, the selection passes to the one that
// takes its place, else to the new last one, else to none: removing index 2 of three selects index
// 1.
void ProofreadSession::removeSuggestion(qsizetype index) {
    QList<ProofreadSuggestion> list = m_suggestions;
    const bool wasSelected = m_selectedId && list.at(index).id == *m_selectedId;
    list.removeAt(index);
    std::optional<QUuid> selected = m_selectedId;
    if (wasSelected) {
        if (index < list.size())
            selected = list.at(index).id;
        else if (!list.isEmpty())
            selected = list.last().id;
        else
            selected = std::nullopt;
    }
    setSuggestions(std::move(list));
    setSelectedId(selected);
}

// "from" is a position in the text before the change, because the list still holds the old offsets
// when this runs.
void ProofreadSession::shiftSuggestions(qsizetype from, qsizetype by) {
    if (by == 0)
        return;
    QList<ProofreadSuggestion> list = m_suggestions;
    for (ProofreadSuggestion &s : list)
        if (s.range.start >= from)
            s.range = TextRange{s.range.start + by, s.range.end + by};
    setSuggestions(std::move(list));
}

// Drops the suggestions the edit hits, moves those behind it and leaves those before it. Typing 2
// characters at 10 turns 10..14 into 12..16, drops 8..12 and keeps 6..10. newText must be the old
// text with just this range replaced, since the offsets are computed from the range and the
// replacement alone.
void ProofreadSession::applyUserEdit(TextRange range, const QString &replacement, const QString &newText) {
    const TextEdit edit{range, replacement.size()};
    const qsizetype by = edit.newLength - range.length();
    QList<ProofreadSuggestion> kept;
    kept.reserve(m_suggestions.size());
    for (const ProofreadSuggestion &s : m_suggestions) {
        if (hits(edit, s.range))
            continue;
        kept.append(s);
        if (s.range.start >= range.end)
            kept.back().range = TextRange{s.range.start + by, s.range.end + by};
    }
    recordEdit(range, edit.newLength);
    // The text and the suggestions change together before anyone hears of either: a view that
    // redraws on one of them never sees new ranges on the old text (and puts that text back).
    const bool suggestionsDiffer = kept != m_suggestions;
    const bool textDiffers = newText != m_text;
    m_suggestions = std::move(kept);
    if (textDiffers) {
        m_text = newText;
        m_textCharacters = countCharacters(newText);
    }
    if (suggestionsDiffer)
        emit suggestionsChanged();
    // An edit that drops the selected suggestion leaves nothing selected; it doesn't pass the
    // selection to a neighbour as removeSuggestion() does.
    if (!selectedSuggestion())
        setSelectedId(std::nullopt);
    if (textDiffers) {
        emit textChanged();
        queueHistoryEdit();
    }
}

void ProofreadSession::accept(const QUuid &id) {
    const auto found = std::find_if(m_suggestions.cbegin(), m_suggestions.cend(),
                                    [&id](const ProofreadSuggestion &s) { return s.id == id; });
    if (found == m_suggestions.cend())
        return;
    const qsizetype index = found - m_suggestions.cbegin();
    // The bounds come first, since mid() quietly cuts an out-of-range request down to what is
    // there.
    if (found->range.start < 0 || found->range.end > m_text.size() ||
        !sameText(m_text.mid(found->range.start, found->range.length()), found->original)) {
        // The text there changed since: the suggestion no longer applies.
        removeSuggestion(index);
        return;
    }
    // Kept apart: the suggestion leaves the list before the others move.
    const TextRange range = found->range;
    const QString replacement = found->replacement;
    // Taken before anything changes, so the step holds the old text together with the suggestion
    // still open, and undoing brings back both.
    registerUndo(snapshot(), m_acceptName);
    const qsizetype n = replacement.size();
    recordEdit(range, n);
    QString text = m_text;
    text.replace(range.start, range.length(), replacement);
    setText(text);
    removeSuggestion(index);
    // range.end belongs to the text before the replacement, as do the offsets left in the list.
    // Accepting "received" for "recieve" at 3..10 gives 8 - 7 = 1, so whatever starts at 10 or
    // later moves one to the right.
    shiftSuggestions(range.end, n - range.length());
}

void ProofreadSession::ignore(const QUuid &id) {
    const auto found = std::find_if(m_suggestions.cbegin(), m_suggestions.cend(),
                                    [&id](const ProofreadSuggestion &s) { return s.id == id; });
    if (found == m_suggestions.cend())
        return;
    const qsizetype index = found - m_suggestions.cbegin();
    // The text stays as it is, so no edit is logged and no other suggestion moves. The found count
    // stays too, here as in accept().
    registerUndo(snapshot(), m_ignoreName);
    removeSuggestion(index);
}

void ProofreadSession::addSuggestions(const QList<ProofreadSuggestion> &added) {
    QList<ProofreadSuggestion> list = m_suggestions;
    list.append(added);
    sortByLocation(list);
    setSuggestions(std::move(list));
    // Numbers follow arrival, not position. After two arrivals, numbered 0 and 1, a snapshot notes
    // 2; the next suggestion gets 2, and by that apply() knows it came later.
    for (const ProofreadSuggestion &s : added)
        m_arrivalOf.insert(s.id, m_arrivals++);
    setFoundCount(m_foundCount + added.size());
    // A selection the user already has is left alone when another chunk arrives.
    if (!m_selectedId && !m_suggestions.isEmpty())
        setSelectedId(m_suggestions.first().id);
}

// MARK: - Undo

ProofreadSession::Snapshot ProofreadSession::snapshot() const {
    return Snapshot{m_text, m_suggestions, m_selectedId, m_checkNumber, m_arrivals};
}

void ProofreadSession::registerUndo(Snapshot snapshot, const ProofreadUndoStack::StepName &name) {
    if (!m_undo)
        return;
    // Weak, because the step lives in the stack and may be run after the session is gone. The step
    // is registered under this session, which is what lets removeSteps(this) drop it.
    QPointer<ProofreadSession> self(this);
    m_undo->registerStep(this, name, [self, snapshot = std::move(snapshot), name] {
        if (self)
            self->apply(snapshot, name);
    });
}

void ProofreadSession::apply(const Snapshot &s, const ProofreadUndoStack::StepName &name) {
    Q_ASSERT(QThread::currentThread() == thread());
    // Saves the present state under the same name before changing it, which gives the step in the
    // opposite direction. Any later and it would save the state being restored.
    registerUndo(snapshot(), name);
    // A snapshot holds no edit, so the difference between the texts serves as one: a running check
    // needs it in the log, and the carried suggestions are moved over it.
    const TextEdit d = minimalEdit(m_text, s.text);
    recordEdit(d.range, d.newLength);
    // Suggestions that came in after the snapshot stay, while their check is still the one shown.
    // Only those: one that was open then and is gone from the snapshot was accepted or ignored,
    // and redoing that must not bring it back.
    QList<ProofreadSuggestion> carried;
    // beginCheck() raises the number, so a step from before a newer check brings back its own list
    // alone. Arrival numbers of different checks can't be compared, as each check counts from 0.
    if (s.checkNumber == m_checkNumber) {
        for (const ProofreadSuggestion &current : m_suggestions) {
            const bool arrivedSince = m_arrivalOf.value(current.id, 0) >= s.arrivals;
            if (!arrivedSince || hits(d, current.range))
                continue;
            ProofreadSuggestion kept = current;
            kept.range = moved(current.range, d);
            carried.append(kept);
        }
    }
    setText(s.text);
    QList<ProofreadSuggestion> list = s.suggestions;
    list.append(carried);
    // The carried suggestions were appended at the end and have to be put back among the others by
    // position.
    sortByLocation(list);
    setSuggestions(std::move(list));
    setSelectedId(s.selectedId);
}

// For "dont" to "doesn't" the prefix "do" gives p = 2 and the suffix "t" gives q = 1, so the edit
// replaces 2..3 with 7 - 2 - 1 = 4 units, "esn'". Equal texts give an empty edit at the end.
TextEdit ProofreadSession::minimalEdit(const QString &a, const QString &b) {
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype p = 0;
    while (p < shorter && a.at(p) == b.at(p))
        ++p;
    qsizetype q = 0;
    // Limiting q to what the prefix left keeps the two from overlapping. From "aa" to "aaa" p is 2
    // and q must stay 0, which gives one unit inserted at 2; without the limit the range would end
    // before it starts.
    while (q < shorter - p && a.at(a.size() - 1 - q) == b.at(b.size() - 1 - q))
        ++q;
    return TextEdit{TextRange{p, a.size() - q}, b.size() - p - q};
}

// MARK: - Clear, receive, restore

void ProofreadSession::reset() {
    // Stopped while the text is still there: finish() records the page's text as the check's
    // output, which would be empty after the lines below.
    if (m_phase == Phase::Checking)
        stop();
    // Before the text empties, so that no edit of the last run goes to History.
    setTaskId(std::nullopt);
    setText(QString());
    setSuggestions({});
    setPhase(Phase::Idle);
    setLanguage(std::nullopt);
    setCheckEnd(std::nullopt);
    setFoundCount(0);
    setSelectedId(std::nullopt);
    m_plannedNothing = false;
    m_arrivalOf.clear();
    if (m_undo)
        m_undo->removeSteps(this);
    // Goes up on each call, so listeners hear of a Clear even when the page was empty already and
    // no other value changed.
    ++m_resets;
    emit resetsChanged();
}

QCoro::Task<> ProofreadSession::receive(QString text, bool check) {
    if (history())
        history()->flush();
    reset();
    // The pairs must go first: replacing lone carriage returns first would turn each pair into two
    // line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    setText(text);
    // start() does nothing for an empty or too long text, which then just stays on the page
    // unchecked.
    if (check)
        start();
    co_return;
}

void ProofreadSession::restore(const ProofreadDraft &draft) {
    // The text goes in first, because the saved ranges are tested against m_text below.
    setText(draft.text);
    QList<ProofreadSuggestion> kept;
    for (const ProofreadDraft::Suggestion &saved : draft.suggestions) {
        if (saved.location < 0 || saved.length < 0 || saved.location + saved.length > m_text.size())
            continue;
        if (!sameText(m_text.mid(saved.location, saved.length), saved.original))
            continue;
        // The draft keeps no ids, so each suggestion gets a fresh one.
        kept.append(ProofreadSuggestion{QUuid::createUuid(), TextRange{saved.location, saved.location + saved.length},
                                        saved.original, saved.replacement});
    }
    setSuggestions(kept);
    setSelectedId(kept.isEmpty() ? std::nullopt : std::optional<QUuid>(kept.first().id));
    setLanguage(draft.language);
    setFoundCount(draft.foundCount);
    setCheckEnd(draft.end);
    setPhase(draft.end ? Phase::Done : Phase::Idle);
    // Set last: with the task in place earlier, setText() would queue a History edit of a text
    // that was merely loaded.
    setTaskId(draft.taskId);
}

ProofreadDraft ProofreadSession::currentDraft() const {
    ProofreadDraft draft;
    draft.text = m_text;
    for (const ProofreadSuggestion &s : m_suggestions)
        draft.suggestions.append({s.range.start, s.range.length(), s.original, s.replacement});
    draft.language = m_language;
    draft.foundCount = m_foundCount;
    // m_checkEnd is none during a check, and restore() would turn that into Idle. With Stopped the
    // page comes back as Done with the suggestions found so far.
    draft.end = m_phase == Phase::Checking ? std::optional(ProofreadCheckEnd::Stopped) : m_checkEnd;
    draft.taskId = m_taskId;
    return draft;
}

// MARK: - The check run

void ProofreadSession::start() {
    if (!canCheck())
        return;
    if (m_run) {
        m_run->cancel.cancel();
        m_run.reset();
    }
    ProofreadChecking::Plan plan = ProofreadChecker::plan(m_text);
    // The log has to begin at the text kept in m_tally.source, as the chunks' ranges are offsets
    // into that text.
    m_editLog.clear();
    m_tally = CheckTally{};
    m_tally.source = m_text;
    m_tally.language = plan.profile.language;
    m_tally.chunks = plan.chunks.size();
    m_plannedNothing = plan.chunks.isEmpty();
    // A pending edit still belongs to the previous check's task, so it is flushed before that task
    // is let go.
    if (history())
        history()->flush();
    setTaskId(std::nullopt);
    beginCheck(plan.profile.language);
    Log::proofread().notice("Proofread started: %ld chars, %{public}s, %ld chunks",
                            {m_text.size(), proofreadLanguageCode(plan.profile.language), plan.chunks.size()});
    const quint64 id = ++m_runs;
    // Set before perform(), which runs at once up to its first wait: a result coming in that early
    // is accepted only if m_run already has this id. Ids keep growing, so a late result of an
    // older run can't match.
    m_run.emplace(Run{id, CancellationSource()});
    perform(QPointer<ProofreadSession>(this), m_checker, std::move(plan), id, m_run->cancel.token());
}

void ProofreadSession::stop() {
    if (m_phase != Phase::Checking)
        return;
    // Ends the check here without waiting for the engine. finish() clears m_run, so chunks that
    // still come in are ignored, and perform() sees the cancelled token and doesn't finish a
    // second time.
    if (m_run)
        m_run->cancel.cancel();
    finish(ProofreadCheckEnd::Stopped);
}

// Sets up the page for a check but starts none, which lets applyPreviewState() use it without an
// engine.
void ProofreadSession::beginCheck(ProofreadLanguage language) {
    m_arrivalOf.clear();
    m_arrivals = 0;
    setSuggestions({});
    setSelectedId(std::nullopt);
    setFoundCount(0);
    setLanguage(language);
    ++m_checkNumber;
    setCheckEnd(std::nullopt);
    // The phase comes last, so that its listeners find the new check's language, count and empty
    // list. From here on recordEdit() logs.
    setPhase(Phase::Checking);
}

// Static with a weak pointer, since the session may be destroyed while this waits; the checker is
// shared so that it lasts as long as the run.
QCoro::Task<> ProofreadSession::perform(QPointer<ProofreadSession> self, std::shared_ptr<ProofreadChecking> checker,
                                        ProofreadChecking::Plan plan, quint64 id, CancellationToken token) {
    // Only the check still current takes results: a stopped one may still hand one over.
    const auto current = [self, id] { return self && self->m_run && self->m_run->id == id; };
    auto onChunk = [self, current](const ProofreadChecking::ChunkResult &result) {
        if (current())
            self->receiveChunk(result);
    };
    bool broke = false;
    try {
        auto running = checker->run(std::move(plan), std::move(onChunk), token);
        co_await std::move(running);
    } catch (...) {
        // A failure of the engine, at the call or while waiting, doesn't escape: the check ends as
        // Partial and keeps the suggestions already received.
        broke = true;
    }
    // Tested before self is used. It also means that m_tally below is still this run's and not
    // that of a newer check.
    if (token.isCancelled() || !current())
        co_return;
    self->finish(self->m_tally.failed == 0 && !broke ? ProofreadCheckEnd::Finished : ProofreadCheckEnd::Partial);
}

void ProofreadSession::receiveChunk(const ProofreadChecking::ChunkResult &result) {
    m_tally.add(result);
    QList<ProofreadSuggestion> kept;
    for (const ProofreadSuggestion &found : result.suggestions) {
        TextRange range = found.range;
        bool hit = false;
        // Each logged edit is in the offsets of the text left by the edits before it, so the range
        // is moved step by step, in order. For 20..25, inserting 3 units at 5 gives 23..28, and
        // deleting 0..2 then gives 21..26. Skipping or reordering an edit would compare the wrong
        // places.
        for (const TextEdit &edit : std::as_const(m_editLog)) {
            if (hits(edit, range)) {
                hit = true;
                break;
            }
            range = moved(range, edit);
        }
        if (hit || range.start < 0 || range.end > m_text.size())
            continue;
        // A last test against the text itself, after the bounds: a suggestion whose original isn't
        // found at the moved place is dropped and not counted as found.
        if (!sameText(m_text.mid(range.start, range.length()), found.original))
            continue;
        ProofreadSuggestion placed = found;
        placed.range = range;
        kept.append(placed);
    }
    addSuggestions(kept);
}

void ProofreadSession::finish(ProofreadCheckEnd end) {
    m_run.reset();
    // The end is set before the phase, so that on phaseChanged isClean() and checkedNothing()
    // already answer for this check.
    setCheckEnd(end);
    setPhase(Phase::Done);
    m_editLog.clear();
    Log::proofread().notice(
        "Proofread finished: %{public}s, %ld suggestions, %ld failed and %ld cached chunks, tokens %ld/%ld, "
        "first result %{public}s ms, total %{public}s ms",
        {toString(end), m_tally.suggestions, m_tally.failed, m_tally.cached, m_tally.promptTokens.value_or(0),
         m_tally.completionTokens.value_or(0), milliseconds(m_tally.firstResult),
         milliseconds(ContinuousClock::now() - m_tally.started)});
    // Needs the phase set to Done above: checkRecorded() adopts the record for the page in that
    // phase alone.
    recordRun(end);
}

void ProofreadSession::recordEdit(TextRange range, qsizetype newLength) {
    // Outside a check no chunk is pending that would have to be moved, and the open suggestions
    // are adjusted at once.
    if (m_phase == Phase::Checking)
        m_editLog.append(TextEdit{range, newLength});
}

void ProofreadSession::syncHolding() {
    // A sample state's check has no run: holding for it would keep the model loaded for good.
    m_hold.set(m_phase == Phase::Checking && !m_preview);
}

QString ProofreadSession::milliseconds(std::optional<std::chrono::nanoseconds> duration) {
    if (!duration)
        return QStringLiteral("-");
    // Cut off, not rounded: 1.9 ms gives "1".
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(*duration).count());
}

// MARK: - History and the draft

void ProofreadSession::recordRun(ProofreadCheckEnd end) {
    // At least one chunk must have gone through: 3 received and 3 failed records nothing, 3
    // received and 2 failed is recorded.
    if (m_tally.received - m_tally.failed < 1)
        return;
    if (!history() || !m_storage->tasks())
        return;
    TextTaskHistory::Run run;
    run.input = m_tally.source;
    run.inputLanguage = proofreadLanguageCode(m_tally.language);
    // The input is the text as the check began; the output is the page's text now, with what was
    // accepted or typed meanwhile. A stopped check is recorded as Partial below.
    run.output = m_text;
    run.outputLanguage = run.inputLanguage;
    run.outcome =
        end == ProofreadCheckEnd::Finished ? ActivityEvent::Outcome::Completed : ActivityEvent::Outcome::Partial;
    run.measurements =
        ProofreadMeasurements::measure(m_tally, end, m_textModelName ? m_textModelName() : QString()).toJson();
    run.measurementsVersion = ProofreadMeasurements::kVersion;
    m_recording.emplace();
    // Shared with writeRun(): queueHistoryEdit() keeps "shown" up to date while each try of the
    // write notes in "written" what it took.
    m_unrecorded = std::make_shared<UnrecordedCheck>(UnrecordedCheck{m_text, m_text});
    writeRun(QPointer<ProofreadSession>(this), std::move(run), m_checkNumber, m_unrecorded, *m_recording);
}

QCoro::Task<> ProofreadSession::writeRun(QPointer<ProofreadSession> self, TextTaskHistory::Run run, int checkNumber,
                                         std::shared_ptr<UnrecordedCheck> check, Promise<void> done) {
    // Resolves the promise on every way out, an exception included, as flush() waits for it and
    // would otherwise not go on.
    struct Settle {
        Promise<void> promise;
        ~Settle() { promise.resolve(); }
    } settle{std::move(done)};
    QPointer<HistoryWriteQueue> history = self->history();
    const TextTaskHistory store = *self->m_storage->tasks();
    // A pending edit of an earlier run goes first.
    history->flush();
    auto tries = std::make_shared<int>(0);
    // The write callback captures the store by copy, the run and the shared check but not the
    // session, so a later try doesn't depend on the session being alive.
    auto recording = history->record(
        [store, run, tries, check] {
            // The check's newest text, edited while its record waited for the disk or not.
            TextTaskHistory::Run newest = run;
            newest.output = check->shown;
            // Noted before the write begins, so an edit made while it runs shows up as a
            // difference in checkRecorded().
            check->written = check->shown;
            auto writing = store.record(newest, std::nullopt);
            // Logged at its first failure: its retries fail the same way until the disk takes writes.
            if ((*tries)++ > 0)
                return writing;
            return TextTaskHistory::logFailures(QStringLiteral("save"), store.tool(), std::move(writing));
        },
        [self, checkNumber, check](QUuid id) {
            if (self)
                self->checkRecorded(checkNumber, *check, id);
        });
    const std::optional<QUuid> id = co_await recording;
    // The session may have gone during the wait. The promise resolves after this, at the end of
    // the scope, so the draft that flush() stores next already has the task.
    if (self && id)
        self->checkRecorded(checkNumber, *check, *id);
}

void ProofreadSession::checkRecorded(int checkNumber, const UnrecordedCheck &check, const QUuid &id) {
    // A new check or a Clear since: the page no longer shows this check's result. The record
    // carried its newest text, unless it was edited while that try ran.
    if (m_phase != Phase::Done || m_checkNumber != checkNumber) {
        // "shown" stopped following the page when setTaskId() let the check go, so this is the
        // last text of that check and not of what replaced it.
        if (check.shown != check.written && history())
            history()->scheduleEdit(id, check.shown);
        return;
    }
    // Drops m_unrecorded, but "check" stays valid because the caller holds its own reference.
    // Later edits reach the record through m_taskId.
    setTaskId(id);
    if (m_text != check.written && history())
        history()->scheduleEdit(id, m_text);
}

void ProofreadSession::queueHistoryEdit() {
    // Before the record has an id, an edit can only be left for the next try to pick up; once
    // there is a task, it is scheduled as an edit of that task.
    if (m_unrecorded)
        m_unrecorded->shown = m_text;
    if (m_taskId && history())
        history()->scheduleEdit(*m_taskId, m_text);
}

void ProofreadSession::forgetTask(const QUuid &id) {
    // Word about an earlier task must not detach the one the page shows now.
    if (m_taskId == id)
        setTaskId(std::nullopt);
}

QCoro::Task<> ProofreadSession::attach(std::shared_ptr<Library> library, std::chrono::milliseconds editDelay,
                                       std::function<void()> changed) {
    if (m_preview)
        co_return;
    // Connected before the Library is attached, so that a change signalled during attaching
    // reaches the caller too.
    if (changed)
        connect(m_storage, &TextToolStorage::historyChanged, this, std::move(changed));
    auto attaching = m_storage->attach(std::move(library), editDelay);
    co_await std::move(attaching);
}

QCoro::Task<bool> ProofreadSession::keepDraft() {
    auto keeping = m_storage->keepDraft();
    co_return co_await std::move(keeping);
}

QCoro::Task<> ProofreadSession::writeUnsaved() {
    auto writing = m_storage->writeUnsaved();
    co_await std::move(writing);
}

QCoro::Task<> ProofreadSession::flush() {
    QPointer<ProofreadSession> self(this);
    // A check still running is stopped now, while the server still runs, and recorded when a
    // chunk went through.
    stop();
    // The draft keeps the task of a check recorded just now.
    if (m_recording) {
        // Copied, because a check finishing during the wait would replace m_recording.
        Promise<void> recording = *m_recording;
        co_await recording.waiter();
        if (!self)
            co_return;
    }
    auto storing = m_storage->flush();
    co_await std::move(storing);
}

// MARK: - Sample states

std::optional<QString> ProofreadSession::previewState(const Defaults &defaults) {
    if (!defaults.contains(kProofreadPreviewState.name))
        return std::nullopt;
    return defaults.get(kProofreadPreviewState);
}

const QString &ProofreadSession::sampleText() {
    static const QString text =
        QStringLiteral("We recieve the package yesterday morning. The box was heavy, so we opened it in the garage.\n\n"
                       "She dont know if the meeting starts at noon. The agenda was sent to everyone last week.\n\n"
                       "The new design looks cleaner then the old one. Our team spent two months on the details.");
    return text;
}

const QString &ProofreadSession::cleanSampleText() {
    static const QString text = QStringLiteral(
        "We received the package yesterday morning. The box was heavy, so we opened it in the garage.\n\n"
        "The agenda was sent to everyone last week.");
    return text;
}

QList<ProofreadSuggestion> ProofreadSession::sampleSuggestions() {
    static const std::pair<const char *, const char *> pairs[] = {
        {"recieve", "received"}, {"dont", "doesn't"}, {"then", "than"}};
    QList<ProofreadSuggestion> list;
    for (const auto &[original, replacement] : pairs) {
        const QString from = QString::fromUtf8(original);
        // Each word must occur in sampleText(), and first at the place meant: indexOf() gives the
        // first match, or -1 for none. "recieve" is found at 3, giving 3..10. The pairs follow the
        // text's order, so the first two are also the first on the page.
        const qsizetype at = sampleText().indexOf(from);
        list.append(ProofreadSuggestion{QUuid::createUuid(), TextRange{at, at + from.size()}, from,
                                        QString::fromUtf8(replacement)});
    }
    return list;
}

void ProofreadSession::applyPreviewState(const std::optional<QString> &state) {
    if (!state)
        return;
    // Any stored value keeps the page away from the Library, "empty" too.
    m_preview = true;
    if (*state == QLatin1String("empty"))
        return;
    const QString &sample = *state == QLatin1String("clean") ? cleanSampleText() : sampleText();
    // Goes in as if typed at the start of the empty page, so the text, its count and the signals
    // change together.
    applyUserEdit(TextRange{0, 0}, sample, sample);
    if (*state == QLatin1String("missing"))
        return;
    // Enters Checking without a run; m_preview is already set, so the model isn't held.
    beginCheck(ProofreadLanguage::English);
    const QList<ProofreadSuggestion> samples = sampleSuggestions();
    if (*state == QLatin1String("checking") || *state == QLatin1String("stopped"))
        addSuggestions(samples.mid(0, 2));
    else if (*state == QLatin1String("suggestions") || *state == QLatin1String("reviewed") ||
             *state == QLatin1String("failed"))
        addSuggestions(samples);
    if (*state == QLatin1String("reviewed") || *state == QLatin1String("failed"))
        for (const ProofreadSuggestion &s : samples)
            ignore(s.id);
    if (*state == QLatin1String("checking"))
        return;
    // "clean" ends here as Finished with nothing added, so the found count is 0 and isClean()
    // holds once the phase is Done.
    setCheckEnd(*state == QLatin1String("stopped")  ? ProofreadCheckEnd::Stopped
                : *state == QLatin1String("failed") ? ProofreadCheckEnd::Partial
                                                    : ProofreadCheckEnd::Finished);
    setPhase(Phase::Done);
}

} // namespace velmora
