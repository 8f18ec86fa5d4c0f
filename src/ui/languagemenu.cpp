/*
 * A button that paints its own title and chevron and opens a language menu when clicked. Each
 * click builds the menu afresh from m_choices, m_detectTitle and m_selection, so changes to these
 * need no repaint and show up the next time it opens. A pick is reported through selected, and the
 * mark moves only once the owner calls setSelection. The size hints, the tooltip and the painting
 * share titleFont and chevronPointSize, and must agree on these measurements for the title to be
 * cut at the right width.
 */
#include "ui/languagemenu.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

namespace velmora {

namespace {

constexpr int kGap = 4;

QFont titleFont(const QWidget *widget) {
    return fontFor(Typography::BodyEmphasis, Environment::textSize(widget));
}

} // namespace

LanguageMenu::LanguageMenu(Choices choices, std::optional<QString> detectTitle, QWidget *parent)
    : QAbstractButton(parent), m_choices(std::move(choices)), m_detectTitle(std::move(detectTitle)) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a mouse click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this, 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &LanguageMenu::showMenu);
}

void LanguageMenu::setTitle(const QString &title) {
    if (title == text())
        return;
    setText(title);
    setAccessibleDescription(title);
    updateGeometry();
    update();
}

void LanguageMenu::setSelection(std::optional<QString> code) {
    m_selection = std::move(code);
}

void LanguageMenu::setDetectTitle(std::optional<QString> title) {
    m_detectTitle = std::move(title);
}

int LanguageMenu::chevronPointSize() const {
    return int(scaled(Environment::textSize(this), 10, 1));
}

QMenu *LanguageMenu::createMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    // One of many: an exclusive group makes the style draw radio marks, not check boxes.
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    if (m_detectTitle) {
        QAction *detect = menu->addAction(*m_detectTitle);
        detect->setCheckable(true);
        group->addAction(detect);
        // No selection stands for the automatic choice. Without a detect title, no selection
        // leaves the whole menu unmarked.
        detect->setChecked(!m_selection);
        connect(detect, &QAction::triggered, this, [this] { emit selected(std::nullopt); });
        menu->addSeparator();
    }
    for (const Choice &choice : m_choices()) {
        QAction *item = menu->addAction(choice.title);
        item->setCheckable(true);
        group->addAction(item);
        item->setChecked(m_selection == choice.code);
        // The code is captured by value because choice refers into a list that is gone once the
        // loop ends.
        connect(item, &QAction::triggered, this, [this, code = choice.code] { emit selected(code); });
    }
    return menu;
}

void LanguageMenu::showMenu() {
    QMenu *menu = createMenu(this);
    // popup returns at once, while the menu is still open, so the menu has to delete itself on
    // closing or one would pile up under the button with each click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize LanguageMenu::sizeHint() const {
    const QFontMetrics metrics(titleFont(this));
    const int chevron = chevronPointSize();
    // One pixel more than the advance: eliding measures in fractions.
    const int width = metrics.horizontalAdvance(text()) + 1 + kGap + chevron;
    return {width, std::max(metrics.height(), chevron)};
}

// When compressed, the button may shrink until just an ellipsis, the gap and the chevron remain:
// with a 12 px ellipsis and a 10 px chevron, 12 + 4 + 10 = 26.
QSize LanguageMenu::minimumSizeHint() const {
    const QSize ideal = sizeHint();
    if (!Environment::compressesHeaderOptions(this))
        return ideal;
    const QFontMetrics metrics(titleFont(this));
    return {metrics.horizontalAdvance(QStringLiteral("…")) + kGap + chevronPointSize(), ideal.height()};
}

bool LanguageMenu::event(QEvent *event) {
    if (Environment::isChange(event)) {
        Environment::applyHeaderOptionSizePolicy(this);
        // Both size hints depend on the environment, so the layout has to ask for them again.
        updateGeometry();
        update();
    }
    if (event->type() == QEvent::ToolTip) {
        // Only a title cut short needs one.
        if (width() >= sizeHint().width())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        // Reporting the event as handled keeps the base class from showing a tooltip of its own.
        return true;
    }
    return QAbstractButton::event(event);
}

void LanguageMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Faded while it cannot be used, like the kit's option menus.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const int chevron = chevronPointSize();
    const QFont font = titleFont(this);
    const QFontMetrics metrics(font);
    // The space left for the title, never negative even if the widget is narrower than its
    // chevron. An 80 px title with a 10 px chevron has a hint of 80 + 1 + 4 + 10 = 95, which
    // leaves 81 here, so the title fits uncut.
    const int titleRoom = std::max(0, width() - kGap - chevron);
    const QString shown =
        metrics.horizontalAdvance(text()) <= titleRoom ? text() : metrics.elidedText(text(), Qt::ElideRight, titleRoom);
    painter.setFont(font);
    painter.setPen(Environment::color(this, ColorName::TextPrimary));
    const int titleWidth = metrics.horizontalAdvance(shown);
    painter.drawText(QRect(0, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The chevron follows the text as drawn, not the widget's right edge, so spare width ends up
    // after it.
    const QRectF box(titleWidth + kGap, (height() - chevron) / 2.0, chevron, chevron);
    Symbols::paint(&painter, box, QStringLiteral("chevron.down"), chevron,
                   Environment::color(this, ColorName::TextTertiary));
}

} // namespace velmora
