#pragma once

#include "tools/texttool/texttoolpanes.h"

namespace velmora {

class SummarizeSession;
class SummarizeTextPane;
class SummaryPane;
class TextModelReadiness;
class ToolHandoff;

// The working area of the Summarize page: the kit's two panes, the text and the summary.
class SummarizePanes : public TextToolPanes {
    Q_OBJECT
public:
    SummarizePanes(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                   QWidget *parent = nullptr);

    SummarizeTextPane *textPane() const { return m_text; }
    SummaryPane *summaryPane() const { return m_summary; }

private:
    SummarizePanes(SummarizeTextPane *text, SummaryPane *summary, QWidget *parent);

    SummarizeTextPane *m_text;
    SummaryPane *m_summary;
};

} // namespace velmora
