#pragma once

#include <QWidget>

namespace velmora {

class SummarizeSession;
class SummarizeTextPane;
class SummaryPane;
class TextModelReadiness;
class ToolHandoff;

// The working area of the Summarize page: the text pane and the summary pane side by side at
// the top, both the full height; the summary pane takes an odd leftover pixel.
class SummarizePanes : public QWidget {
    Q_OBJECT
public:
    SummarizePanes(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                   QWidget *parent = nullptr);

    SummarizeTextPane *textPane() const { return m_text; }
    SummaryPane *summaryPane() const { return m_summary; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    SummarizeTextPane *m_text;
    SummaryPane *m_summary;
};

} // namespace velmora
