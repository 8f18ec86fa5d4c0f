/*
 * Keeps the language pair, tone and detected source of a translation consistent, and prepares its
 * run for the base session. Text changes lead to updateDetection(), which may flip the target so
 * that it differs from the detected source. makeRun() freezes the current choices into a request
 * and a measuring callback, and runStarted() and runEnded() keep the result's tone in step with
 * the reply. makeDraft() and restore() carry the stored fields, and restore() depends on the order
 * of its calls.
 */
#include "tools/translate/translatesession.h"

#include "core/log.h"
#include "text/characters.h"
#include "text/wordcount.h"
#include "tools/translate/translatemeasurements.h"
#include "tools/translate/translateprompt.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// Drops the fraction: 1.9 ms becomes 1.
qint64 wholeMilliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

TextToolDescription translateDescription() {
    TextToolDescription d;
    d.tool = QStringLiteral("translate");
    d.logName = QStringLiteral("Translate");
    d.maxCharacters = TranslateSession::kMaxCharacters;
    // The notes are functions rather than strings, so the translation is looked up when a note is
    // asked for and follows the language in use then.
    d.historyUnavailableNote = [] {
        return QCoreApplication::translate("Translate", "History can't be opened, so translations aren't saved.",
                                           "Note on the Translate page when the library can't open");
    };
    d.draftSaveFailedNote = [] {
        return QCoreApplication::translate("Translate", "Couldn't save your text. Keep Velmora open so it isn't lost.",
                                           "Note on the Translate page when saving its text failed");
    };
    d.historySaveFailedNote = [] {
        return QCoreApplication::translate("Translate", "Couldn't save this translation to History.",
                                           "Note on the Translate page when saving to History failed");
    };
    return d;
}

} // namespace

TranslateSession::TranslateSession(Dependencies dependencies, QObject *parent)
    : TextToolSession(translateDescription(), std::move(dependencies), parent) {
    useDraft<TranslateDraft>([this] { return makeDraft(); }, [this](const TranslateDraft &draft) { restore(draft); });
    // These are the fields makeDraft() stores beside the kit's own. The detected language and the
    // result's tone are not in the draft, so their signals are left out. A new stored field needs
    // its signal here and a place in both makeDraft() and restore().
    for (auto signal :
         {&TranslateSession::chosenSourceChanged, &TranslateSession::targetChanged, &TranslateSession::toneChanged})
        connect(this, signal, this, &TranslateSession::draftFieldChanged);
}

TranslateLanguage TranslateSession::resolvedSource() const {
    if (m_chosenSource)
        return *m_chosenSource;
    if (m_detected)
        return *m_detected;
    // With no choice and nothing detected, as on an empty page, the source is derived from the
    // target, so the two differ.
    return otherLanguage(m_target);
}

// MARK: - Fields

void TranslateSession::setChosenSource(std::optional<TranslateLanguage> source) {
    if (m_chosenSource != source) {
        m_chosenSource = source;
        emit chosenSourceChanged();
    }
    // Runs even when the choice is unchanged. It comes after the signal, so a listener of
    // chosenSourceChanged() still sees the earlier detected language.
    updateDetection();
}

void TranslateSession::setTarget(TranslateLanguage target) {
    // Applies to a chosen source only. swap() does nothing during a run, so in that case the
    // target stays as it was.
    if (m_chosenSource && resolvedSource() == target) {
        swap();
        return;
    }
    setTargetValue(target);
    // With a detected source this can turn the target back: if the text is found to be Japanese
    // and Japanese is picked as target, the target returns to English.
    updateDetection();
}

void TranslateSession::setTone(TranslateTone tone) {
    if (m_tone == tone)
        return;
    m_tone = tone;
    emit toneChanged();
}

void TranslateSession::setDetected(std::optional<TranslateLanguage> detected) {
    if (m_detected == detected)
        return;
    m_detected = detected;
    emit detectedChanged();
}

// The plain write, with neither swap nor detection. swap(), updateDetection() and restore() use it
// because setTarget() could call back into them.
void TranslateSession::setTargetValue(TranslateLanguage target) {
    if (m_target == target)
        return;
    m_target = target;
    emit targetChanged();
}

void TranslateSession::setResultTone(std::optional<TranslateTone> tone) {
    if (m_resultTone == tone)
        return;
    m_resultTone = tone;
    emit resultToneChanged();
}

// Detection applies only while no source is chosen and there is text; otherwise an earlier finding
// is cleared. If English text is entered while the target is English, the target becomes Japanese.
void TranslateSession::updateDetection() {
    if (!m_chosenSource && !text().isEmpty()) {
        const TranslateLanguage found = detectLanguage(text(), m_target);
        setDetected(found);
        if (found == m_target)
            setTargetValue(otherLanguage(found));
    } else {
        setDetected(std::nullopt);
    }
}

void TranslateSession::resetResult() {
    setResultTone(std::nullopt);
    TextToolSession::resetResult();
}

// MARK: - Operations

void TranslateSession::swap() {
    if (isRunning())
        return;
    // All three are read before anything changes: the source depends on the choice made below, and
    // the text and result overwrite each other.
    const TranslateLanguage source = resolvedSource();
    const QString oldText = text();
    const QString oldResult = result();
    // Even a detected source ends up as a chosen one. Choosing it first turns detection off, so
    // the text set below can't flip the target. With Japanese detected and English as target, the
    // result is English chosen and Japanese as target.
    setChosenSource(m_target);
    setTargetValue(source);
    // Without a translation there is nothing to bring over: the text stays the source, and the
    // result pane stays empty rather than showing the old source as a translation.
    if (!oldResult.isEmpty()) {
        setText(oldResult);
        setResult(oldText);
    }
    // Drops the tone, because the text now in the result pane wasn't written by a run in that
    // tone.
    resetResult();
}

// Copies the choices into locals, which the measuring callback captures by value. Changes to the
// controls after the start therefore can't alter what is recorded for this run.
TextToolRun TranslateSession::makeRun() {
    const qint64 characters = textCharacters();
    const TranslateLanguage source = resolvedSource();
    const TranslateLanguage target = m_target;
    const TranslateTone tone = m_tone;
    const bool detected = !m_chosenSource.has_value();
    const bool guarded = TranslatePrompt::needsGuard(text());

    TextToolRun run;
    run.request.messages = {LLMMessage{QStringLiteral("user"), TranslatePrompt::build(tone, text(), source, target)}};
    run.request.temperature = 0.0;
    // The reply's limit grows with the text: 400 characters allow 656 tokens, and the longest text
    // of 5000 allows 5256.
    run.request.maxTokens = characters + 256;
    run.request.stream = true;
    // Set only when the text needed the guard, so that otherwise a word joiner in the reply is
    // left as it came.
    if (guarded)
        run.shown = &TranslatePrompt::unguard;
    run.inputLanguage = toString(source);
    run.outputLanguage = toString(target);
    run.measurementsVersion = TranslateMeasurements::kVersion;
    run.measure = [=](const StreamedReply::Result &reply, const QString &textModel) {
        TranslateMeasurements measurements;
        measurements.sourceLanguage = toString(source);
        measurements.targetLanguage = toString(target);
        measurements.detected = detected;
        measurements.tone = tone;
        measurements.sourceCharacters = characters;
        measurements.resultCharacters = countCharacters(reply.text);
        measurements.resultWords = countWords(reply.text, toString(target));
        measurements.countVersion = 1;
        measurements.promptTokens = reply.promptTokens;
        measurements.completionTokens = reply.completionTokens;
        measurements.translateMs = wholeMilliseconds(reply.duration);
        // Without a first text there is no time to record, and firstTextMs keeps its initial
        // value.
        if (reply.firstText)
            measurements.firstTextMs = wholeMilliseconds(*reply.firstText);
        measurements.textModel = textModel;
        return measurements.toJson();
    };
    log().notice("Translate started: %ld chars, %{public}s → %{public}s, tone %{public}s",
                 {characters, toString(source), toString(target), toString(tone)});
    return run;
}

// Takes back the tone set in runStarted() when nothing arrived. A reply that ended early but has
// some text keeps it.
void TranslateSession::runEnded(const StreamedReply::Result &reply) {
    if (reply.text.isEmpty())
        setResultTone(std::nullopt);
}

void TranslateSession::willReceive() {
    // Both branches end in updateDetection(), since setChosenSource() calls it itself.
    if (m_chosenSource)
        setChosenSource(std::nullopt);
    else
        updateDetection();
}

void TranslateSession::showPreview(const PreviewLook &look) {
    TextToolSession::showPreview(look);
    // States without a result, such as "typing" or "failed", get no tone.
    if (!look.result.isEmpty())
        setResultTone(m_tone);
}

// MARK: - Draft

TranslateDraft TranslateSession::makeDraft() const {
    TranslateDraft draft;
    draft.source = text();
    draft.sourceMode = TranslateDraft::sourceModeFor(m_chosenSource);
    draft.target = m_target;
    draft.tone = m_tone;
    draft.result = result();
    draft.taskId = draftTaskId();
    draft.resultCut = isCut();
    return draft;
}

void TranslateSession::restore(const TranslateDraft &draft) {
    // The source choice precedes the text, so a chosen source keeps detection off. The target
    // follows the text, because detection may have flipped it; the stored target has the last
    // word.
    setChosenSource(draft.chosenSource());
    setText(draft.source);
    setTargetValue(draft.target);
    setTone(draft.tone);
    setResult(draft.result);
    setTaskId(draft.taskId);
    resetResult();
    // Goes on after resetResult(), and only with a result: a draft marked as cut but with an empty
    // result comes back unmarked.
    setCut(draft.resultCut && !draft.result.isEmpty());
}

} // namespace velmora
