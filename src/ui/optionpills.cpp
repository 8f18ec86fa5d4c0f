/*
 * Offers a choice among options as a row of pills, or as a drop-down menu where the row does not
 * fit. OptionPills owns both forms and fills them from the same options, selection and title
 * function in rebuild(); chooseForm() then shows one of them by comparing the row's width with its
 * own. A click in either form only emits selected(): the shown selection changes when
 * setSelection() is called. Sizes and colours come from the surroundings, so a change there leads
 * to a new measurement and a repaint.
 */
#include "ui/optionpills.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/symbols.h"
#include "ui/textlayout.h"
#include "ui/typography.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace velmora {

namespace {

constexpr int kPillInset = 12;
constexpr int kPillSpacing = 4;

// Shared by the pills, the menu button and their container, so that switching between the forms
// leaves the height alone.
int pillHeight(const QWidget *widget) {
    return int(scaled(Environment::textSize(widget), 24, 4));
}

} // namespace

OptionPill::OptionPill(const QString &title, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_hover(new HoverFade(this)) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setChecked(selected);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this, FocusRing::kCapsule);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OptionPill::setSelected(bool selected) {
    setChecked(selected);
    updateGeometry();
    update();
}

QSize OptionPill::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    const QFont font = fontFor(isSelected() ? Typography::BodyEmphasis : Typography::Body, size);
    // Wide enough for the bold form, so selecting a pill never shifts its neighbours.
    const QFont bold = fontFor(Typography::BodyEmphasis, size);
    const qreal width = std::max(singleLineWidth(text(), font), singleLineWidth(text(), bold));
    return {int(std::ceil(width)) + 2 * kPillInset, pillHeight(this)};
}

// The size hint depends on the text size, so the layout has to ask again, not just repaint.
bool OptionPill::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
    }
    return QAbstractButton::event(event);
}

void OptionPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height as corner radius makes the ends full half circles at every text size.
    const qreal radius = height() / 2.0;
    painter.setPen(Qt::NoPen);
    if (isSelected()) {
        painter.setBrush(Environment::color(this, ColorName::SurfaceCapsule));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    } else if (m_hover->progress() > 0) {
        QColor hover = Environment::color(this, ColorName::SurfaceHover);
        // The fade scales the colour's own alpha: an alpha of 0.08 at progress 0.5 is painted at
        // 0.04.
        hover.setAlphaF(float(hover.alphaF() * m_hover->progress()));
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    const TextSize size = Environment::textSize(this);
    painter.setFont(fontFor(isSelected() ? Typography::BodyEmphasis : Typography::Body, size));
    painter.setPen(Environment::color(this, isSelected() ? ColorName::TextOnAccent : ColorName::TextSecondary));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

OptionsMenu::OptionsMenu(const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_menu(new QMenu(this)), m_hover(new HoverFade(this)) {
    setText(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this, FocusRing::kCapsule);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // popup() returns at once; the choice arrives later through the triggered signal of an
        // action.
        if (isEnabled())
            m_menu->popup(mapToGlobal(QPoint(0, height() + 2)));
    });
}

// From left to right: an inset of 12, the title, a gap of 4, the chevron and an inset of 8. A
// title 50.2 wide with a chevron of 10 gives 12 + 51 + 4 + 10 + 8 = 85. minimumSizeHint() and
// paintEvent() use the same numbers, so they have to change together.
QSize OptionsMenu::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    const int chevron = int(scaled(size, 10, 1));
    const qreal title = singleLineWidth(text(), fontFor(Typography::Body, size));
    return {12 + int(std::ceil(title)) + 4 + chevron + 8, pillHeight(this)};
}

void OptionsMenu::setCompactSymbol(const QString &symbol) {
    m_compactSymbol = symbol;
    updateGeometry();
    update();
}

// Decides both whether the compact symbol replaces the title and whether a tooltip is shown, so
// the two agree.
bool OptionsMenu::showsWholeTitle() const {
    return width() >= sizeHint().width();
}

int OptionsMenu::symbolSize() const {
    return int(scaled(Environment::textSize(this), 13, 1));
}

// Unless the surroundings allow header options to shrink, the least size is the full one. When
// they do, the title's share falls to the compact symbol's width or, without a symbol, to that of
// a lone ellipsis.
QSize OptionsMenu::minimumSizeHint() const {
    if (!Environment::compressesHeaderOptions(this))
        return sizeHint();
    const TextSize size = Environment::textSize(this);
    const int chevron = int(scaled(size, 10, 1));
    if (!m_compactSymbol.isEmpty())
        return {12 + symbolSize() + 4 + chevron + 8, pillHeight(this)};
    const qreal ellipsis = QFontMetricsF(fontFor(Typography::Body, size)).horizontalAdvance(QStringLiteral("…"));
    return {12 + int(std::ceil(ellipsis)) + 4 + chevron + 8, pillHeight(this)};
}

bool OptionsMenu::event(QEvent *event) {
    if (Environment::isChange(event)) {
        Environment::applyHeaderOptionSizePolicy(this);
        updateGeometry();
        update();
    }
    // The disabled state is painted at a lower opacity.
    if (event->type() == QEvent::EnabledChange)
        update();
    if (event->type() == QEvent::ToolTip) {
        // Only a title cut short needs one.
        if (showsWholeTitle())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        return true;
    }
    return QAbstractButton::event(event);
}

void OptionsMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted below, so outline, title and chevron fade together.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF capsule(rect());
    const qreal radius = capsule.height() / 2.0;
    if (isEnabled() && m_hover->progress() > 0) {
        QColor hover = Environment::color(this, ColorName::SurfaceHover);
        hover.setAlphaF(float(hover.alphaF() * m_hover->progress()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(capsule, radius, radius);
    }
    painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const TextSize size = Environment::textSize(this);
    const int chevron = int(scaled(size, 10, 1));
    const QFont font = fontFor(Typography::Body, size);
    // What sizeHint() adds around the title is taken off again: a width of 85 with a chevron of 10
    // leaves 51. A very narrow button gives 0, not a negative width.
    const qreal titleWidth = std::max<qreal>(0, width() - 12 - 4 - chevron - 8);
    const QColor ink = Environment::color(this, defaultColor(Typography::Body));
    if (!m_compactSymbol.isEmpty() && !showsWholeTitle()) {
        const int symbol = symbolSize();
        Symbols::paint(&painter, QRectF(12, 0, symbol, height()), m_compactSymbol, symbol, ink);
    } else {
        painter.setFont(font);
        painter.setPen(ink);
        // The extra half keeps rounding from cutting a title that just fits, and the rectangle
        // below is a little wider still.
        const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleWidth + 0.5);
        painter.drawText(QRectF(12, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    const qreal chevronLeft = width() - 8 - chevron;
    Symbols::paint(&painter, QRectF(chevronLeft, 0, chevron, height()), QStringLiteral("chevron.down"), chevron + 1,
                   Environment::color(this, ColorName::TextTertiary));
}

OptionPills::OptionPills(const QVariantList &options, const QVariant &selection,
                         std::function<QString(const QVariant &)> title, QWidget *parent)
    : QWidget(parent), m_options(options), m_selection(selection), m_title(std::move(title)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPillSpacing);
    m_menu = new OptionsMenu(QString(), this);
    // Comes last, since it fills both the row and the menu created above.
    rebuild();
}

void OptionPills::setOptions(const QVariantList &options) {
    m_options = options;
    rebuild();
}

// Emits nothing, so an owner can call it in answer to selected() without starting a loop.
void OptionPills::setSelection(const QVariant &selection) {
    m_selection = selection;
    rebuild();
}

void OptionPills::rebuild() {
    auto *row = static_cast<QHBoxLayout *>(m_row->layout());
    // Keep the pills when only the selection changed, so hover and focus survive.
    const bool same = m_pills.size() == m_options.size();
    if (!same) {
        qDeleteAll(m_pills);
        m_pills.clear();
        for (int i = 0; i < m_options.size(); ++i) {
            auto *pill = new OptionPill(QString(), false, m_row);
            // The pill remembers its place, not its option, because it can outlive the list it was
            // made for. When the options a, b become c, d, the second pill stays and now emits d.
            connect(pill, &QAbstractButton::clicked, this, [this, i] {
                if (i < m_options.size())
                    emit selected(m_options[i]);
            });
            row->addWidget(pill);
            m_pills.append(pill);
        }
    }
    for (int i = 0; i < m_options.size(); ++i) {
        OptionPill *pill = m_pills[i];
        const QString title = m_title ? m_title(m_options[i]) : m_options[i].toString();
        pill->setText(title);
        pill->setAccessibleName(title);
        // A click has already toggled the pill it hit, as it is checkable; here the checked state
        // follows the selection again.
        pill->setSelected(m_options[i] == m_selection);
    }

    // The button shows the selection's title even when the selection is not among the options.
    m_menu->setText(m_title ? m_title(m_selection) : m_selection.toString());
    m_menu->setAccessibleName(m_menu->text());
    QMenu *menu = m_menu->menu();
    // Deletes the actions of the last call along with their connections.
    menu->clear();
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const QVariant &option : std::as_const(m_options)) {
        QAction *action = menu->addAction(m_title ? m_title(option) : option.toString());
        action->setCheckable(true);
        // setChecked() does not emit triggered, so filling the menu never reports a choice.
        action->setChecked(option == m_selection);
        group->addAction(action);
        // The option is captured by value, unlike a pill's index: the actions are made anew on
        // each rebuild and cannot fall behind the list.
        connect(action, &QAction::triggered, this, [this, option] { emit selected(option); });
    }
    m_row->adjustSize();
    updateGeometry();
    chooseForm();
}

// Added up from the pills' size hints, so it holds even while the row is hidden. Three pills of 60
// need 180 + 2 * 4 = 188.
int OptionPills::rowWidth() const {
    int width = 0;
    for (OptionPill *pill : m_pills)
        width += pill->sizeHint().width();
    if (!m_pills.isEmpty())
        width += kPillSpacing * int(m_pills.size() - 1);
    return width;
}

bool OptionPills::showsPills() const {
    // A pill's hint is as wide selected as not, so choosing another option does not make the form
    // switch.
    return rowWidth() <= width();
}

void OptionPills::chooseForm() {
    const bool pills = showsPills();
    m_row->setVisible(pills);
    m_menu->setVisible(!pills);
    const int height = pillHeight(this);
    m_row->setGeometry(0, 0, rowWidth(), height);
    const QSize menu = m_menu->sizeHint();
    // As wide as its title asks, but no wider than the space, and never below its minimum. With a
    // hint of 120 and a minimum of 60, a space of 200 gives 120, 80 gives 80 and 40 gives 60.
    m_menu->setGeometry(0, 0, std::min(menu.width(), std::max(width(), m_menu->minimumSizeHint().width())), height);
}

QSize OptionPills::sizeHint() const {
    return {rowWidth(), pillHeight(this)};
}

// The menu's minimum, not the row's, lets a layout squeeze this widget below the width of the
// pills, which is when the menu takes over.
QSize OptionPills::minimumSizeHint() const {
    return {m_menu->minimumSizeHint().width(), pillHeight(this)};
}

void OptionPills::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    chooseForm();
}

bool OptionPills::event(QEvent *event) {
    if (Environment::isChange(event)) {
        updateGeometry();
        chooseForm();
    }
    // The title function is asked again for every option, so that translated titles are replaced.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    return QWidget::event(event);
}

OptionsLabel::OptionsLabel(const QString &title, QWidget *parent) : StyledLabel(title, Typography::Meta, parent) {
    setKeepsIdealWidth(true);
    // A layout gives the label exactly its size hint, so a lack of space is borne by its
    // neighbours.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace velmora
