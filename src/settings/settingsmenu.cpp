/*
 * Turns a QToolButton into a compact pop-up choice, keeping its menu handling but replacing its
 * painting and size hint. Each choice lives both in the QMenu, which displays it, and in an
 * exclusive action group, which tracks the checked one, so adding and clearing must touch both.
 * Choosing an item only emits its value; the title and check mark change when the owner calls
 * setTitle() and setSelection(). The hover fill is a separate widget that paintEvent() positions,
 * shows and repaints.
 */
#include "settings/settingsmenu.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/hoverfade.h"
#include "ui/overhang.h"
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

// The hover fill, under the row that holds the menu, since it reaches past the row's edge.
class HoverSurface : public QWidget {
public:
    // The corners outside the rounded shape are never painted, so the widget must not fill its own
    // background there. The menu is only borrowed, for its hover progress.
    explicit HoverSurface(const SettingsMenu *menu) : m_menu(menu) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        QColor fill = Environment::color(this, ColorName::SurfaceHover);
        // Scales the colour's own opacity instead of replacing it: an alpha of 0.5 halfway through
        // the fade is painted at 0.25.
        fill.setAlphaF(float(fill.alphaF() * m_menu->hoverProgress()));
        painter.fillPath(shape, fill);
    }

private:
    const SettingsMenu *m_menu;
};
} // namespace

SettingsMenu::SettingsMenu(const QString &label, QWidget *parent) : QToolButton(parent) {
    setMenu(new QMenu(this));
    setPopupMode(QToolButton::InstantPopup);
    // Tab reaches the button, but clicking it does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this, 6)->setArea([this] { return surfaceRect(); });
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    // Qt emits triggered when an action is activated, not when setChecked() is called, so
    // setSelection() never reports a choice back to the owner.
    connect(m_group, &QActionGroup::triggered, this, [this](QAction *action) { emit chosen(action->data()); });
    m_hover = new HoverFade(this);
    m_surface = new Overhang(this, new HoverSurface(this), Overhang::Stacking::Below);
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
    // The size hint is measured from the title, so a new title may need a different width.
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

// The actions belong to the menu, and clear() deletes them, so pointers obtained from addItem() or
// items() must not be used afterwards.
void SettingsMenu::clearItems() {
    for (QAction *action : m_group->actions())
        m_group->removeAction(action);
    menu()->clear();
}

void SettingsMenu::setSelection(const QVariant &selection) {
    for (QAction *action : m_group->actions())
        action->setChecked(action->data() == selection);
    // A value that no item carries must leave nothing checked, even though the group is exclusive.
    if (QAction *checked = m_group->checkedAction(); checked && checked->data() != selection)
        checked->setChecked(false);
}

QList<QAction *> SettingsMenu::items() const {
    return m_group->actions();
}

QSize SettingsMenu::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    const QFontMetricsF metrics(fontFor(Typography::Body, size));
    // Measures the whole surface, with padding at both ends; the returned width then drops the
    // part beyond the frame. A 60.2 px title with a 10 px chevron gives 61 + 4 + 10 + 16 = 91, so
    // the frame is 83 wide, and paintEvent() has 83 - 10 - 4 - 8 = 61 left for the text.
    const int ideal =
        int(std::ceil(metrics.horizontalAdvance(m_title))) + kChevronGap + chevronSize(size) + 2 * kPadding;
    return {ideal - kTrailingBleed, int(scaled(size, 24, 4))};
}

QRect SettingsMenu::surfaceRect() const {
    return rect().adjusted(0, 0, kTrailingBleed, 0);
}

QRect SettingsMenu::chevronRect() const {
    const int chevron = chevronSize(Environment::textSize(this));
    return {width() - chevron, (height() - chevron) / 2, chevron, chevron};
}

qreal SettingsMenu::hoverProgress() const {
    // A disabled menu reports zero at once, which hides the fill without waiting for a fade.
    return isEnabled() ? m_hover->progress() : 0;
}

QWidget *SettingsMenu::hoverSurface() const {
    return m_surface->drawing();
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

// The base class is not called, so none of the style's own button drawing appears.
void SettingsMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextSize size = Environment::textSize(this);
    // The fill lies under the row, reaching past the frame; it follows the fade from here.
    m_surface->setRect(surfaceRect());
    m_surface->setShown(hoverProgress() > 0);
    if (m_surface->isShown())
        m_surface->drawing()->update();
    const QRect chevron = chevronRect();
    Symbols::paint(&painter, chevron, QStringLiteral("chevron.down"), chevron.width(),
                   Environment::color(this, ColorName::TextTertiary));
    painter.setFont(fontFor(Typography::Body, size));
    painter.setPen(Environment::color(this, defaultColor(Typography::Body)));
    // Text is right-aligned in this area, so spare width falls before the title and the title
    // stays next to the chevron.
    const QRect text(kPadding, 0, chevron.left() - kChevronGap - kPadding, height());
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, text.width()));
}

} // namespace velmora
