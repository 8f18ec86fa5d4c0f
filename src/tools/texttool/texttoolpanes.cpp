/*
 * Lays two panes side by side and keeps their visible frames, not their widget rectangles, aligned
 * to the split. Resizes and environment changes both lead to place(), which sets the geometry and
 * then calls placed() so that a subclass can position its own controls.
 */
#include "tools/texttool/texttoolpanes.h"

#include "tools/texttool/texttoolcount.h"
#include "ui/environment.h"
#include "ui/workspacepane.h"

#include <algorithm>

namespace velmora {

TextToolPanes::TextToolPanes(WorkspacePane *source, WorkspacePane *result, QWidget *parent)
    : QWidget(parent), m_source(source), m_result(result) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    source->setParent(this);
    result->setParent(this);
}

void TextToolPanes::place() {
    // The panes' frames sit inside their focus-ring bands; the split is the frames'.
    const int band = WorkspacePane::kRingBand;
    // With a band of 3, for example, a widget 1000 wide has an inner width of 994; each pane is
    // then widened by 3 on every side, so the outer edges meet the widget's again.
    const QRect inner = rect().adjusted(band, band, -band, -band);
    const auto [source, result] = TextToolCount::paneWidths(inner.width());
    const QRect sourceFrame(inner.left(), inner.top(), source, inner.height());
    const QRect resultFrame(inner.left() + source + TextToolCount::kPaneGap, inner.top(), result, inner.height());
    m_source->setGeometry(sourceFrame.adjusted(-band, -band, band, band));
    m_result->setGeometry(resultFrame.adjusted(-band, -band, band, band));
    placed(inner);
}

void TextToolPanes::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool TextToolPanes::event(QEvent *event) {
    const bool result = QWidget::event(event);
    if (Environment::isChange(event))
        place();
    return result;
}

QSize TextToolPanes::sizeHint() const {
    const QSize source = m_source->sizeHint();
    const QSize result = m_result->sizeHint();
    // The height never drops below 360: hints of 200 and 300 still give 360.
    return {source.width() + result.width() + TextToolCount::kPaneGap,
            std::max({source.height(), result.height(), 360})};
}

QSize TextToolPanes::minimumSizeHint() const {
    const QSize source = m_source->minimumSizeHint();
    const QSize result = m_result->minimumSizeHint();
    // The split is even, so the wider minimum counts twice: minimums of 200 and 300 need 600 plus
    // the gap, not 500.
    return {2 * std::max(source.width(), result.width()) + TextToolCount::kPaneGap,
            std::max(source.height(), result.height())};
}

} // namespace velmora
