/*
 * Draws a row of checkable segments on a sunken rounded track and reports clicks as indexes.
 * setOptions builds one Segment for each option, and a click on it returns to SettingsSegmented,
 * which undoes the button's own toggle and emits activated. m_selected is the single source for
 * the checked state, and it changes only through setSelectedIndex, so an owner that ignores
 * activated leaves the choice as it was.
 */
#include "settings/settingssegmented.h"

#include "settings/symboltip.h"
#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

// One option as a button that measures and paints itself. It holds its own copy of the option, so
// it does not depend on the parent's list.
class SettingsSegmented::Segment : public QAbstractButton {
public:
    Segment(const Option &option, QWidget *parent) : QAbstractButton(parent), m_option(option) {
        setText(option.title);
        setAccessibleName(option.title);
        setCheckable(true);
        // Exclusive buttons would let Qt move the check on a click and would refuse to uncheck the
        // last one, but here m_selected rules and may select none.
        setAutoExclusive(false);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::attach(this, 6);
        // Makes Qt send the hover events on which event() repaints, since the ink colour depends
        // on the mouse.
        setAttribute(Qt::WA_Hover);
        // Only a symbol needs the tip; otherwise the title is already on the segment.
        SymbolTip::apply(this, option.symbol ? std::optional(option.title) : std::nullopt);
    }

    QSize sizeHint() const override {
        const TextSize size = Environment::textSize(this);
        const int height = int(scaled(size, 24, 4));
        if (m_option.symbol)
            return {int(scaled(size, 32, 4)), height};
        const QFontMetricsF metrics(fontFor(Typography::Body, size));
        // The 24 is the 12 pixels on each side that paintEvent takes off again, so the two must
        // change together. The advance is rounded up so that a title at its ideal width is not
        // elided: 40.3 gives 41 + 24 = 65.
        return {int(std::ceil(metrics.horizontalAdvance(m_option.title))) + 24, height};
    }

protected:
    bool event(QEvent *event) override {
        if (Environment::isChange(event))
            updateGeometry();
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(event);
    }

    // Matches the rounded shape, so a press in the cut-off corners does not count as a click.
    bool hitButton(const QPoint &pos) const override {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        return shape.contains(pos);
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TextSize size = Environment::textSize(this);
        if (isChecked()) {
            QPainterPath shape;
            // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside
            // the widget.
            shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            painter.fillPath(shape, Environment::color(this, ColorName::SurfaceContent));
            painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
            painter.drawPath(shape);
        }
        const QColor ink =
            Environment::color(this, isChecked() || underMouse() ? ColorName::TextPrimary : ColorName::TextSecondary);
        if (m_option.symbol) {
            Symbols::paint(&painter, rect(), *m_option.symbol, int(scaled(size, 15, 1)), ink);
            return;
        }
        painter.setFont(fontFor(Typography::Body, size));
        painter.setPen(ink);
        const QRect text = rect().adjusted(12, 0, -12, 0);
        painter.drawText(text, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(m_option.title, Qt::ElideRight, text.width()));
    }

private:
    Option m_option;
};

SettingsSegmented::SettingsSegmented(const QString &label, QWidget *parent) : QWidget(parent) {
    m_row = new QHBoxLayout(this);
    // Leaves a rim of the track visible around the checked segment.
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(0);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsSegmented::setLabel(const QString &label) {
    setAccessibleName(label);
}

void SettingsSegmented::setOptions(const QList<Option> &options) {
    // Segments are rebuilt only for new options, never under a click that is still running.
    if (options == m_options && !m_segments.isEmpty())
        return;
    m_options = options;
    // Deleting a widget also removes it from its layout, so m_row needs no clearing of its own.
    qDeleteAll(m_segments);
    m_segments.clear();
    for (int i = 0; i < options.size(); ++i) {
        auto *segment = new Segment(options[i], this);
        segment->setChecked(i == m_selected);
        // Qt has already toggled the button when clicked arrives. With 0 selected, a click on 1
        // has checked it and it is unchecked again; a click on 0 has unchecked it and it is
        // checked again.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            // The owner decides; until it sets the selection the old one stands.
            m_segments[i]->setChecked(i == m_selected);
            emit activated(i);
        });
        m_row->addWidget(segment);
        m_segments.append(segment);
    }
    updateGeometry();
}

// Emits no activated, because setChecked does not trigger clicked, so an owner can call this from
// its handler without a loop. The index is stored even when no segment has it yet, and setOptions
// applies it to the segments it builds.
void SettingsSegmented::setSelectedIndex(int index) {
    m_selected = index;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
}

void SettingsSegmented::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Environment::color(this, ColorName::SurfaceSunken));
    painter.setPen(QPen(Environment::color(this, ColorName::LineHairline), 1));
    painter.drawPath(shape);
}

} // namespace velmora
