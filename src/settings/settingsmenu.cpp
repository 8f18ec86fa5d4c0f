#include "settings/settingsmenu.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/hoverfade.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QActionGroup>
#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {
constexpr int kPadding = 8;
constexpr int kChevronGap = 4;

int chevronSize(TextSize size) {
    return int(scaled(size, 10, 1));
}
} // namespace

SettingsMenu::SettingsMenu(const QString &label, QWidget *parent) : QToolButton(parent) {
    setMenu(new QMenu(this));
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this, 6);
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    connect(m_group, &QActionGroup::triggered, this, [this](QAction *action) { emit chosen(action->data()); });
    m_hover = new HoverFade(this);
    setLabel(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsMenu::setLabel(const QString &label) {
    setAccessibleName(label);
    menu()->setTitle(label);
}

void SettingsMenu::setTitle(const QString &title) {
    m_title = title;
    setAccessibleDescription(title);
    updateGeometry();
    update();
}

QAction *SettingsMenu::addItem(const QString &text, const QVariant &value) {
    QAction *action = menu()->addAction(text);
    action->setCheckable(true);
    action->setData(value);
    m_group->addAction(action);
    return action;
}

void SettingsMenu::addSeparator() {
    menu()->addSeparator();
}

void SettingsMenu::clearItems() {
    for (QAction *action : m_group->actions())
        m_group->removeAction(action);
    menu()->clear();
}

void SettingsMenu::setSelection(const QVariant &selection) {
    for (QAction *action : m_group->actions())
        action->setChecked(action->data() == selection);
    if (QAction *checked = m_group->checkedAction(); checked && checked->data() != selection)
        checked->setChecked(false);
}

QList<QAction *> SettingsMenu::items() const {
    return m_group->actions();
}

QSize SettingsMenu::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    const QFontMetricsF metrics(fontFor(Typography::Body, size));
    const int ideal =
        int(std::ceil(metrics.horizontalAdvance(m_title))) + kChevronGap + chevronSize(size) + 2 * kPadding;
    return {std::min(ideal, kMaximumWidth), int(scaled(size, 24, 4))};
}

QSize SettingsMenu::minimumSizeHint() const {
    return sizeHint();
}

bool SettingsMenu::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
    }
    return QToolButton::event(event);
}

void SettingsMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextSize size = Environment::textSize(this);
    if (isEnabled() && m_hover->progress() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        QColor fill = Environment::color(this, ColorName::SurfaceHover);
        fill.setAlphaF(float(fill.alphaF() * m_hover->progress()));
        painter.fillPath(shape, fill);
    }
    const int chevron = chevronSize(size);
    const QRect content = rect().adjusted(kPadding, 0, -kPadding, 0);
    const QRect chevronRect(content.right() + 1 - chevron, (height() - chevron) / 2, chevron, chevron);
    Symbols::paint(&painter, chevronRect, QStringLiteral("chevron.down"), chevron,
                   Environment::color(this, ColorName::TextTertiary));
    painter.setFont(fontFor(Typography::Body, size));
    painter.setPen(Environment::color(this, defaultColor(Typography::Body)));
    const QRect text(content.left(), 0, chevronRect.left() - kChevronGap - content.left(), height());
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, text.width()));
}

} // namespace velmora
