/*
 * The public constructor creates both panes and delegates to the private one, which can then give
 * the same two pointers to the base class and keep them under their specific types.
 */
#include "tools/summarize/summarizepanes.h"

#include "tools/summarize/summarizetextpane.h"
#include "tools/summarize/summarypane.h"

namespace velmora {

SummarizePanes::SummarizePanes(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                               QWidget *parent)
    : SummarizePanes(new SummarizeTextPane(session, model, handoff), new SummaryPane(session, handoff), parent) {}

SummarizePanes::SummarizePanes(SummarizeTextPane *text, SummaryPane *summary, QWidget *parent)
    : TextToolPanes(text, summary, parent), m_text(text), m_summary(summary) {}

} // namespace velmora
