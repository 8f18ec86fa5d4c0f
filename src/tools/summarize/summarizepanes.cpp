#include "tools/summarize/summarizepanes.h"

#include "tools/summarize/summarizetextpane.h"
#include "tools/summarize/summarypane.h"
#include "tools/texttool/texttoolcount.h"

namespace velmora {

SummarizePanes::SummarizePanes(SummarizeSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                               QWidget *parent)
    : QWidget(parent), m_text(new SummarizeTextPane(session, model, handoff, this)),
      m_summary(new SummaryPane(session, handoff, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SummarizePanes::place() {
    // The panes' frames sit inside their focus-ring bands; the split is the frames'.
    const int band = WorkspacePane::kRingBand;
    const QRect inner = rect().adjusted(band, band, -band, -band);
    const auto [text, summary] = TextToolCount::paneWidths(inner.width());
    const QRect textFrame(inner.left(), inner.top(), text, inner.height());
    const QRect summaryFrame(inner.left() + text + TextToolCount::kPaneGap, inner.top(), summary, inner.height());
    m_text->setGeometry(textFrame.adjusted(-band, -band, band, band));
    m_summary->setGeometry(summaryFrame.adjusted(-band, -band, band, band));
}

void SummarizePanes::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

QSize SummarizePanes::sizeHint() const {
    const QSize text = m_text->sizeHint();
    const QSize summary = m_summary->sizeHint();
    return {text.width() + summary.width() + TextToolCount::kPaneGap, std::max({text.height(), summary.height(), 360})};
}

QSize SummarizePanes::minimumSizeHint() const {
    const QSize text = m_text->minimumSizeHint();
    const QSize summary = m_summary->minimumSizeHint();
    return {2 * std::max(text.width(), summary.width()) + TextToolCount::kPaneGap,
            std::max(text.height(), summary.height())};
}

} // namespace velmora
