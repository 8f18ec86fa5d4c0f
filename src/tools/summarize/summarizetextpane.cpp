/*
 * Sets up the kit's source pane for summarizing by handing it the labels, the run button and two
 * count formats. The labels go over as functions, so they can be translated again when the
 * interface language changes. countNote uses the same two formats, which keeps its wording equal
 * to the pane's.
 */
#include "tools/summarize/summarizetextpane.h"

#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summaryprompt.h"
#include "tools/texttool/texttoolcount.h"
#include "tools/texttool/texttoolrunbutton.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// Translates with the "Summarize" table; being a class, it lets lupdate see which table.
struct SummarizeTr {
    Q_DECLARE_TR_FUNCTIONS(Summarize)
};

// %Ln picks the plural form from n and writes the number in the locale's way, such as 4,321 in
// English.
QString plainCount(int n) {
    return SummarizeTr::tr("%Ln characters", "Character count of the text", n);
}

// Both numbers arrive as finished text, so grouping is the caller's work: "4,600" and "5,000" give
// "4,600 / 5,000 characters".
QString countNearLimit(const QString &count, const QString &limit) {
    return SummarizeTr::tr("%1 / %2 characters",
                           "Character count near or over the limit; Summarize is disabled over it")
        .arg(count, limit);
}

} // namespace

// The button is created among the base's arguments, before this pane exists as a widget, so it is
// given no parent here.
SummarizeTextPane::SummarizeTextPane(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                                     QWidget *parent)
    : TextSourcePane(
          {.tool = WorkspaceTool::Summarize,
           .titleText = [] { return SummarizeTr::tr("Text", "Text pane label: the text to summarize"); },
           .title = nullptr,
           .run = new TextToolRunButton(
               session, model, [] { return SummarizeTr::tr("Summarize", "Button that starts a summary"); },
               [] { return SummarizeTr::tr("Stop", "Button that stops a running summary"); }),
           .placeholder = [] { return SummarizeTr::tr("Paste or type the text to summarize.", "Empty text pane"); },
           .clear = [] { return SummarizeTr::tr("Clear", "Clears the text and the summary"); },
           .count = &plainCount,
           .countNearLimit = &countNearLimit},
          session, handoff, parent) {}

// Takes its limit from SummaryPrompt, so the note and the prompt's own length check can't drift
// apart.
std::optional<QString> SummarizeTextPane::countNote(qint64 characters) {
    return TextToolCount::note(characters, SummaryPrompt::kMaxCharacters, &plainCount, &countNearLimit);
}

std::optional<QString> SummarizeTextPane::storageNote(const SummarizeSession &session) {
    return session.saveNote();
}

} // namespace velmora
