/*
 * Paints a button that looks like a search field and, when clicked, calls the switcher's toggle.
 * The layout is worked out from the right: keyCapRect() places the key cap, placeholderRect()
 * takes the room between it and the icon, and shownPlaceholder() cuts the text to that. Sizes are
 * computed from the current text size at each call and not stored, so event() has only to ask for
 * a new layout and a repaint.
 */
#include "home/homesearchbar.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {
constexpr int kSideInset = 12;
constexpr int kSpacing = 8;
constexpr int kKeyCapPadding = 6;
} // namespace

HomeSearchBar::HomeSearchBar(Switcher switcher, QWidget *parent)
    : QAbstractButton(parent), m_switcher(std::move(switcher)) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the bar but a click does not focus it, so the keyboard focus stays where it was.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(this, 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(placeholder());
    connect(this, &QAbstractButton::clicked, this, &HomeSearchBar::open);
}

QString HomeSearchBar::placeholder() {
    return QCoreApplication::translate("QuickSwitcher", "Search tools, notes, and history",
                                       "Quick switcher field placeholder");
}

QString HomeSearchBar::keyHint() {
    return QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText);
}

// An absent isOpen counts as closed, so toggle is then called on every click.
void HomeSearchBar::open() {
    // Opening only: a click while the switcher is up leaves it as it is.
    if (!m_switcher.toggle || (m_switcher.isOpen && m_switcher.isOpen()))
        return;
    m_switcher.toggle();
}

int HomeSearchBar::barHeight() const {
    return int(scaled(Environment::textSize(this), 36, 4));
}

QRectF HomeSearchBar::keyCapRect() const {
    const TextSize size = Environment::textSize(this);
    const QFontMetricsF metrics(fontFor(Typography::Caption, size));
    const double side = scaled(size, 20, 4);
    // At a side of 20, a hint 30 wide gets a cap of 30 + 12 = 42, while one 6 wide stays a square
    // of 20.
    const double width = std::max(side, metrics.horizontalAdvance(keyHint()) + 2 * kKeyCapPadding);
    return QRectF(width > 0 ? double(this->width()) - kSideInset - width : 0, (height() - side) / 2, width, side);
}

QRectF HomeSearchBar::placeholderRect() const {
    const double x = kSideInset + scaled(Environment::textSize(this), 15, 1) + kSpacing;
    // With a 15 px icon, a bar 400 wide and a cap of 42, the cap starts at 346 and the text at 35,
    // 303 wide. A very narrow bar gives 0, not a negative width.
    return QRectF(x, 0, std::max(0.0, keyCapRect().left() - kSpacing - x), height());
}

QString HomeSearchBar::shownPlaceholder() const {
    return QFontMetricsF(fontFor(Typography::Reading, Environment::textSize(this)))
        .elidedText(placeholder(), Qt::ElideRight, placeholderRect().width());
}

QSize HomeSearchBar::sizeHint() const {
    return {int(scaled(Environment::textSize(this), 400, 4)), barHeight()};
}

QSize HomeSearchBar::minimumSizeHint() const {
    // With a cap of 42 this is 42 + 24 + 24 + 22 = 112, which leaves 15 for the text beside a 15
    // px icon.
    return {int(keyCapRect().width()) + 2 * kSideInset + 3 * kSpacing + 22, barHeight()};
}

bool HomeSearchBar::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(placeholder());
        update();
    } else if (Environment::isChange(event)) {
        // The bar's height comes from the text size, so the parent layout has to ask for it again.
        updateGeometry();
        update();
    }
    return QAbstractButton::event(event);
}

void HomeSearchBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextSize size = Environment::textSize(this);
    const ColorScheme scheme = Environment::colorScheme(this);
    const QRectF bounds = QRectF(rect());

    // The translucent material: the page's surface, mostly opaque, over the landscape.
    QColor material = Environment::color(this, ColorName::SurfaceContent);
    material.setAlphaF(scheme == ColorScheme::Dark ? 0.62f : 0.72f);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    painter.fillPath(shape, material);
    // Set after the background is filled, so a press fades only the icon, the texts and the key
    // cap.
    if (isDown())
        painter.setOpacity(0.6);

    const QColor secondary = Environment::color(this, ColorName::TextSecondary);
    const int iconSize = int(scaled(size, 15, 1));
    Symbols::paint(&painter, QRectF(kSideInset, 0, iconSize, height()), QStringLiteral("magnifyingglass"), iconSize,
                   secondary);

    const QRectF cap = keyCapRect();
    painter.setFont(fontFor(Typography::Reading, size));
    painter.setPen(secondary);
    painter.drawText(placeholderRect(), Qt::AlignLeft | Qt::AlignVCenter, shownPlaceholder());

    QPainterPath capShape;
    capShape.addRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(capShape, Environment::color(this, ColorName::SurfaceContent));
    painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
    painter.drawPath(capShape);
    painter.setFont(fontFor(Typography::Caption, size));
    painter.setPen(secondary);
    painter.drawText(cap, Qt::AlignCenter, keyHint());
}

} // namespace velmora
