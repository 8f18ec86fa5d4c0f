#include "tools/summarize/summarizetextpane.h"

#include "tools/summarize/summarizebutton.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summaryprompt.h"
#include "tools/texttool/texttoolcount.h"

#include <QCoreApplication>

namespace velmora {

namespace {

QString translated(const char *text, const char *comment, int n = -1) {
    return QCoreApplication::translate("Summarize", text, comment, n);
}

QString plainCount(int n) {
    return translated("%Ln characters", "Character count of the text", n);
}

QString countNearLimit(const QString &count, const QString &limit) {
    return translated("%1 / %2 characters", "Character count near or over the limit; Summarize is disabled over it")
        .arg(count, limit);
}

} // namespace

SummarizeTextPane::SummarizeTextPane(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                                     QWidget *parent)
    : TextSourcePane(
          {.tool = WorkspaceTool::Summarize,
           .titleText = [] { return translated("Text", "Text pane label: the text to summarize"); },
           .title = nullptr,
           .run = new SummarizeButton(session, model),
           .placeholder = [] { return translated("Paste or type the text to summarize.", "Empty text pane"); },
           .clear = [] { return translated("Clear", "Clears the text and the summary"); },
           .count = &plainCount,
           .countNearLimit = &countNearLimit},
          session, handoff, parent) {}

std::optional<QString> SummarizeTextPane::countNote(qint64 characters) {
    return TextToolCount::note(characters, SummaryPrompt::kMaxCharacters, &plainCount, &countNearLimit);
}

std::optional<QString> SummarizeTextPane::storageNote(const SummarizeSession &session) {
    return session.saveNote();
}

SummarizeButton *SummarizeTextPane::summarizeButton() const {
    return static_cast<SummarizeButton *>(runButton());
}

} // namespace velmora
