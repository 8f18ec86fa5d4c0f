/*
 * Arranges a label, an optional info tip, an optional detail text and an optional control by hand,
 * without a QLayout. arrangementFor() decides from the width whether the control sits beside the
 * label or below it. heightForWidth() reports the height that choice needs and place() sets the
 * geometry from the same measurements, so a change to one must be matched in the other. Setters,
 * environment changes and events from the control all end in updateGeometry() followed by place().
 */
#include "settings/settingsrow.h"

#include "settings/infotip.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr int kInfoGap = 4;
constexpr int kDetailGap = 2;
constexpr int kStackGap = 8;
} // namespace

// The control may be null; otherwise the row becomes its parent and so its owner. The detail
// starts hidden, and its hidden state is what the rest of the code reads as "no detail".
SettingsRow::SettingsRow(const QString &label, QWidget *control, Layout layout, QWidget *parent)
    : QWidget(parent), m_layout(layout), m_control(control) {
    m_labelLine = new QWidget(this);
    m_label = new StyledLabel(label, Typography::Body, m_labelLine);
    m_label->setWordWrap(true);
    m_detail = new StyledLabel(Typography::Meta, this);
    m_detail->setColor(ColorName::TextSecondary);
    m_detail->setWordWrap(true);
    m_detail->hide();
    if (m_control) {
        // Reparenting hides a widget; only one its owner hid stays hidden.
        const bool ownerHid = m_control->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_control->isHidden();
        m_control->setParent(this);
        m_control->setVisible(!ownerHid);
        m_control->installEventFilter(this);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsRow::setLabel(const QString &label) {
    m_label->setText(label);
    updateGeometry();
    place();
}

QString SettingsRow::label() const {
    return m_label->text();
}

void SettingsRow::setInfo(const std::optional<QString> &info) {
    if (!info) {
        delete m_info;
        m_info = nullptr;
    } else if (m_info) {
        m_info->setText(*info);
    } else {
        m_info = new InfoTip(*info, m_labelLine);
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        m_info->show();
    }
    updateGeometry();
    place();
}

// No value hides the detail, while an empty string leaves it shown and still counted in the
// height.
void SettingsRow::setDetail(const std::optional<QString> &detail) {
    m_detail->setText(detail.value_or(QString()));
    m_detail->setVisible(detail.has_value());
    updateGeometry();
    place();
}

std::optional<QString> SettingsRow::detail() const {
    // Asks whether the detail itself was hidden, not whether it is visible on screen, so the
    // answer is right before the row is shown.
    if (m_detail->isHidden())
        return std::nullopt;
    return m_detail->text();
}

bool SettingsRow::hasShownControl() const {
    // Visible once the row is: a control reparented into the row counts before it is shown.
    return m_control && m_control->isVisibleTo(this);
}

// Requires a control, so callers check hasShownControl() first. The maximum is applied last and
// wins: a hint of 120 with a maximum of 100 gives 100.
QSize SettingsRow::controlHint() const {
    // A control held at a fixed width is placed at that width, whatever its text asks for.
    return m_control->sizeHint().expandedTo(m_control->minimumSize()).boundedTo(m_control->maximumSize());
}

int SettingsRow::minimumRowHeight() const {
    return int(scaled(Environment::textSize(this), 44, 4));
}

// The size the label block takes when its width forces no wrapping. Its width is the larger of
// label plus tip and detail, rounded up so that a fraction of a pixel does not cause a line break.
QSize SettingsRow::labelIdeal() const {
    int width = int(std::ceil(m_label->idealTextWidth()));
    int height = m_label->lineHeight();
    if (m_info) {
        width += kInfoGap + m_info->sizeHint().width();
        height = std::max(height, m_info->sizeHint().height());
    }
    if (!m_detail->isHidden()) {
        // Every line of the detail (a path and what to do about it, say), not only its first.
        const int detailWidth = int(std::ceil(m_detail->idealTextWidth()));
        width = std::max(width, detailWidth);
        height += kDetailGap + m_detail->heightForWidth(std::max(1, detailWidth));
    }
    return {width, height};
}

int SettingsRow::labelHeightFor(int width) const {
    const int infoWidth = m_info ? kInfoGap + m_info->sizeHint().width() : 0;
    // The tip takes width from the label only; the detail below gets the full width. The floor of
    // 1 keeps the measured width positive in very narrow rows.
    int height = m_label->heightForWidth(std::max(1, width - infoWidth));
    if (m_info)
        height = std::max(height, m_info->sizeHint().height());
    if (!m_detail->isHidden())
        height += kDetailGap + m_detail->heightForWidth(std::max(1, width));
    return height;
}

// Zero means there is no control to show, and heightForWidth() then leaves out the stacking gap
// too.
int SettingsRow::controlHeightFor(int width) const {
    if (!hasShownControl())
        return 0;
    if (m_control->hasHeightForWidth())
        return std::max(m_control->heightForWidth(width), m_control->minimumHeight());
    return controlHint().height();
}

SettingsRow::Arrangement SettingsRow::arrangementFor(int width) const {
    if (m_layout.stacked)
        return Arrangement::Stacked;
    if (!m_layout.stacksWhenNarrow)
        return Arrangement::SideBySide;
    const int control = hasShownControl() ? controlHint().width() : 0;
    // This is the same sum as the width in sizeHint(), so a row that may stack when narrow stays
    // side by side at its hinted width and stacks one pixel below it.
    const int ideal = labelIdeal().width() + kSpacing + kMinimumGap + kSpacing + control;
    return ideal <= width ? Arrangement::SideBySide : Arrangement::Stacked;
}

int SettingsRow::padding(Arrangement arrangement) const {
    Q_UNUSED(arrangement);
    // A row that falls back to stacking keeps the side-by-side padding.
    return m_layout.stacked ? 12 : 8;
}

int SettingsRow::heightForWidth(int width) const {
    const Arrangement arrangement = arrangementFor(width);
    int content = 0;
    if (arrangement == Arrangement::Stacked) {
        content = labelHeightFor(width);
        const int control = controlHeightFor(width);
        if (control > 0)
            content += kStackGap + control;
    } else {
        const int control = hasShownControl() ? controlHint().height() : 0;
        content = std::max(labelIdeal().height(), control);
    }
    // For a 20 px label, a 24 px control and a minimum of 44, side by side needs 24 + 16 = 40 and
    // is raised to 44. Falling back to stacking needs 20 + 8 + 24 + 16 = 68, and a row that is
    // always stacked needs 76 because its padding is 12.
    return std::max(minimumRowHeight(), content + 2 * padding(arrangement));
}

QSize SettingsRow::sizeHint() const {
    const int control = hasShownControl() ? controlHint().width() : 0;
    const int width = labelIdeal().width() + 2 * kSpacing + kMinimumGap + control;
    return {width, heightForWidth(width)};
}

QSize SettingsRow::minimumSizeHint() const {
    // A zero minimum width lets the parent make the row narrower than its texts.
    return {0, minimumRowHeight()};
}

bool SettingsRow::event(QEvent *event) {
    // With no QLayout on the row, a child whose size hint changed is noticed only through the
    // LayoutRequest that Qt posts to its parent.
    if (Environment::isChange(event) || event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

bool SettingsRow::eventFilter(QObject *watched, QEvent *event) {
    // The control shown, hidden or resized by its owner changes the row's arrangement.
    if (watched == m_control && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent ||
                                 event->type() == QEvent::LayoutRequest)) {
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsRow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void SettingsRow::place() {
    const int width = this->width();
    if (width <= 0)
        return;
    const Arrangement arrangement = arrangementFor(width);
    const int pad = padding(arrangement);
    const int infoWidth = m_info ? kInfoGap + m_info->sizeHint().width() : 0;
    const bool hasControl = hasShownControl();

    // The label line and the detail inside a block of the given width.
    const auto placeLabel = [&](int x, int y, int blockWidth) {
        const int labelWidth = std::max(1, blockWidth - infoWidth);
        const int labelHeight = m_label->heightForWidth(labelWidth);
        const int lineHeight = m_info ? std::max(labelHeight, m_info->sizeHint().height()) : labelHeight;
        m_labelLine->setGeometry(x, y, blockWidth, lineHeight);
        // The label and tip are children of m_labelLine and use its coordinates, while the detail
        // is placed in the row's own.
        m_label->setGeometry(0, (lineHeight - labelHeight) / 2, labelWidth, labelHeight);
        if (m_info) {
            const QSize info = m_info->sizeHint();
            // Keeps the tip right after the text, or at the edge of the label's area once the text
            // wraps. With a label width of 200, text of 80.5 puts the tip at 81 + 4 = 85, and text
            // of 260 puts it at 204.
            const int labelRight = std::min(labelWidth, int(std::ceil(m_label->idealTextWidth())));
            m_info->setGeometry(labelRight + kInfoGap, (lineHeight - info.height()) / 2, info.width(), info.height());
        }
        if (!m_detail->isHidden())
            m_detail->setGeometry(x, y + lineHeight + kDetailGap, blockWidth, m_detail->heightForWidth(blockWidth));
    };

    if (arrangement == Arrangement::Stacked) {
        const int labelHeight = labelHeightFor(width);
        const int control = controlHeightFor(width);
        const int content = labelHeight + (hasControl ? kStackGap + control : 0);
        // Centres the content but never starts above the padding: content of 52 starts at 24 in a
        // height of 100, and at 8 rather than 4 in a height of 60.
        const int top = std::max(pad, (height() - content) / 2);
        placeLabel(0, top, width);
        if (hasControl) {
            // A control whose policy can expand fills the row; any other keeps its hinted width,
            // cut to the row's.
            const int controlWidth = m_control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag
                                         ? width
                                         : std::min(width, controlHint().width());
            m_control->setGeometry(0, top + labelHeight + kStackGap, controlWidth, control);
        }
        return;
    }
    const QSize label = labelIdeal();
    placeLabel(0, (height() - label.height()) / 2, label.width());
    if (hasControl) {
        const QSize ideal = controlHint();
        // The label keeps its ideal width and the control gives way, down to zero. In a 300 px row
        // with a 150 px label and 40 px of spacing in total, a control asking for 120 gets 110 and
        // starts at 190. This happens only in rows that do not stack when narrow, since the others
        // have stacked by then.
        const int room = std::max(0, width - label.width() - 2 * kSpacing - kMinimumGap);
        const int controlWidth = std::min(ideal.width(), room);
        m_control->setGeometry(width - controlWidth, (height() - ideal.height()) / 2, controlWidth, ideal.height());
    }
}

} // namespace velmora
