/*
 * Adds language detection, a style and an output language to the text-tool kit, which holds the
 * text and the result and calls back through the overrides. A text change reruns detection; a run
 * copies the choices into its request and its measurement; its start stamps the style on the
 * result, and an end without text takes the stamp away. Style and language are saved with the text
 * in a draft, and restoring one depends on the order of its steps.
 */
#include "tools/summarize/summarizesession.h"

#include "core/log.h"
#include "llm/promptblock.h"
#include "text/characters.h"
#include "text/languagerecognizer.h"
#include "tools/summarize/summarizemeasurements.h"
#include "tools/summarize/summaryprompt.h"

#include <QCoreApplication>

namespace velmora {

namespace {

TextToolDescription summarizeDescription() {
    TextToolDescription d;
    d.tool = QStringLiteral("summarize");
    d.logName = QStringLiteral("Summarize");
    d.maxCharacters = SummaryPrompt::kMaxCharacters;
    // The notes are functions rather than strings, so each call translates into the interface
    // language of that moment.
    d.historyUnavailableNote = [] {
        return QCoreApplication::translate("Summarize", "History can't be opened, so summaries aren't saved.",
                                           "Note on the Summarize page when the library can't open");
    };
    d.draftSaveFailedNote = [] {
        return QCoreApplication::translate("Summarize", "Couldn't save your text. Keep Velmora open so it isn't lost.",
                                           "Note on the Summarize page when saving its text failed");
    };
    d.historySaveFailedNote = [] {
        return QCoreApplication::translate("Summarize", "Couldn't save this summary to History.",
                                           "Note on the Summarize page when saving to History failed");
    };
    return d;
}

} // namespace

SummarizeSession::SummarizeSession(Dependencies dependencies, QObject *parent)
    : TextToolSession(summarizeDescription(), std::move(dependencies), parent) {
    // makeDraft and restore are the two directions of one mapping: a field added to the draft must
    // be handled in both, or it is lost when the draft comes back.
    useDraft<SummarizeDraft>([this] { return makeDraft(); }, [this](const SummarizeDraft &draft) { restore(draft); });
    // Style and language are part of the draft, so a change of either is reported like an edit.
    // The setters emit nothing when the value stays the same.
    for (auto signal : {&SummarizeSession::styleChanged, &SummarizeSession::languageChanged})
        connect(this, signal, this, &SummarizeSession::draftFieldChanged);
}

void SummarizeSession::setStyle(SummaryStyle style) {
    if (m_style == style)
        return;
    m_style = style;
    emit styleChanged();
}

void SummarizeSession::setLanguage(SummaryLanguage language) {
    if (m_language == language)
        return;
    m_language = language;
    emit languageChanged();
}

void SummarizeSession::setResultStyle(std::optional<SummaryStyle> style) {
    if (m_resultStyle == style)
        return;
    m_resultStyle = style;
    emit resultStyleChanged();
}

void SummarizeSession::updateDetection() {
    // Any language CLD2 knows; the start of the text is enough to tell and keeps a keystroke cheap.
    std::optional<QString> found;
    // An empty text leaves this at none, which also clears an earlier detection. A text of 4,800
    // characters is judged by its first 2,000.
    if (!text().isEmpty())
        found = recognizeLanguage(firstCharacters(text(), kDetectedCharacters));
    if (m_detected == found)
        return;
    m_detected = found;
    emit detectedChanged();
}

void SummarizeSession::resetResult() {
    // The style describes a result, so it must not outlive the one being reset.
    setResultStyle(std::nullopt);
    TextToolSession::resetResult();
}

TextToolRun SummarizeSession::makeRun() {
    // The choices are copied once, and the measure function keeps that copy: a new style picked
    // while the reply streams changes neither the prompt nor what is measured.
    SummarizeMeasurements::Start start;
    start.text = text();
    start.style = m_style;
    start.languageChoice = m_language;
    start.detected = m_detected;
    start.outputLanguage = outputLanguageCode();

    TextToolRun run;
    run.request = SummaryPrompt::request(start.text, start.style, start.outputLanguage);
    run.request.stream = true;
    // The prompt holds the text in guarded form, so a reply can repeat guarded passages; this
    // undoes them in what is shown. Texts that need no guarding leave it unset.
    if (PromptBlock::needsGuard(start.text))
        run.shown = &PromptBlock::unguard;
    run.inputLanguage = start.detected;
    run.outputLanguage = start.outputLanguage;
    run.measurementsVersion = SummarizeMeasurements::kVersion;
    run.measure = [start](const StreamedReply::Result &reply, const QString &textModel) {
        return SummarizeMeasurements::measure(start, reply, textModel).toJson();
    };
    // Logs the length and the choices, but not the text itself.
    log().notice("Summarize started: %ld chars, detected %{public}s, style %{public}s, summary %{public}s",
                 {textCharacters(), start.detected.value_or(QStringLiteral("none")), toString(start.style),
                  loggedLanguageCode(start.outputLanguage)});
    return run;
}

void SummarizeSession::runEnded(const StreamedReply::Result &reply) {
    // runStarted set the style before any text had come; a run that ends empty has no summary for
    // it to describe.
    if (reply.text.isEmpty())
        setResultStyle(std::nullopt);
}

void SummarizeSession::showPreview(const PreviewLook &look) {
    TextToolSession::showPreview(look);
    // Looks such as "typing" and "failed" carry no summary, so they are given no style.
    if (!look.result.isEmpty())
        setResultStyle(m_style);
}

SummarizeDraft SummarizeSession::makeDraft() const {
    SummarizeDraft draft;
    draft.source = text();
    draft.style = m_style;
    draft.language = m_language;
    draft.result = result();
    draft.taskId = draftTaskId();
    draft.resultCut = isCut();
    return draft;
}

void SummarizeSession::restore(const SummarizeDraft &draft) {
    // The detected language is not in the draft; it is worked out again from the text.
    setText(draft.source);
    setStyle(draft.style);
    setLanguage(draft.language);
    setResult(draft.result);
    // After the text, whose change forgets the task.
    setTaskId(draft.taskId);
    resetResult();
    // Set after the reset, and just for a summary that exists: a draft marked as cut with an empty
    // result comes back without the mark.
    setCut(draft.resultCut && !draft.result.isEmpty());
}

} // namespace velmora
