/*
 * Draws and sizes one push button in any of several styles. metricsFor() turns the style and text
 * size into measurements, look() turns the style and the enabled, pressed and hover state into
 * colours, and paintEvent() combines the two. sizeHint() and paintEvent() work from the same
 * measurements, so a change to one needs the matching change in the other. Setters that affect the
 * shape end in changed(), which refreshes the focus ring, layout and picture. The fill style is
 * the exception: its content is a widget supplied by the caller, and the button draws only the
 * background and border.
 */
#include "ui/button.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/symbols.h"
#include "ui/textlayout.h"
#include "ui/typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

namespace {

// Merges several lambdas into one visitor for std::visit. A style added to the variant without a
// handler of its own stops the build at each visit.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A symbol set at a font size of pt fills a box of about pt + 1 pixels: Breeze's 16 px grid at
// the standard sizes.
int symbolBox(double pt) {
    // Halves round up before the pixel is added: 12.5 becomes 13, then 14.
    return int(std::lround(pt)) + 1;
}

struct Metrics {
    Typography textStyle = Typography::Body;
    int height = 0;    // exact height; 0 for the label's own
    int minHeight = 0; // at least this high
    int minWidth = 0;  // at least this wide
    int padding = 0;   // left and right
    int iconBox = 0;   // 0: no icon slot
    int iconGap = 0;   // between icon and title
    bool showTitle = true;
    qreal radius = 6;
    qreal hintGap = 8;
};

// Works out every measurement that depends on style and text size. sizeHint() and paintEvent()
// must both pass symbolSize, or the icon would be drawn in a box other than the one reserved.
// updateToolTip() and changed() leave it out because it affects neither showTitle nor the radius.
Metrics metricsFor(const ButtonStyle &style, TextSize size, bool hasSymbol,
                   std::optional<qreal> symbolSize = std::nullopt) {
    Metrics m;
    std::visit(Overloaded{
                   [&](const IconButtonStyle &) {
                       m.height = int(scaled(size, 24, 4));
                       m.minWidth = m.height;
                       m.iconBox = symbolBox(scaled(size, 15, 1));
                       m.showTitle = false;
                   },
                   [&](const TextButtonStyle &) {
                       m.minHeight = int(scaled(size, 28, 4));
                       m.radius = 0;
                       if (hasSymbol) {
                           m.iconBox = symbolBox(bodyPointSize(size));
                           m.iconGap = 6;
                       }
                   },
                   [&](const PrimaryButtonStyle &) {
                       m.textStyle = Typography::BodyEmphasis;
                       m.height = int(scaled(size, 28, 4));
                       m.padding = 16;
                       if (hasSymbol) {
                           m.iconBox = symbolBox(scaled(size, 12, 1));
                           m.iconGap = 6;
                       }
                   },
                   [&](const SmallButtonStyle &) {
                       m.height = int(scaled(size, 24, 4));
                       m.padding = 10;
                       if (hasSymbol) {
                           m.iconBox = symbolBox(bodyPointSize(size));
                           m.iconGap = 6;
                       }
                   },
                   [&](const SecondaryButtonStyle &s) {
                       m.height = int(scaled(size, 28, 4));
                       m.padding = s.iconOnly ? 0 : 12;
                       if (hasSymbol) {
                           m.iconBox = symbolBox(scaled(size, 13, 1));
                           m.iconGap = 6;
                       }
                       // Hiding the title needs a symbol to stand in for it; without one the title
                       // stays, so the button is never left blank by iconOnly.
                       if (s.iconOnly && hasSymbol) {
                           m.showTitle = false;
                           m.minWidth = int(scaled(size, 28, 4));
                       }
                   },
                   [&](const PaneButtonStyle &s) {
                       m.textStyle = Typography::Meta;
                       m.height = int(scaled(size, 24, 4));
                       m.padding = 8;
                       if (hasSymbol) {
                           m.iconBox = symbolBox(scaled(size, 13, 1));
                           m.iconGap = 4;
                       }
                       if (s.iconOnly && hasSymbol)
                           m.showTitle = false;
                   },
                   [&](const FillButtonStyle &s) {
                       m.radius = s.radius;
                       m.showTitle = false;
                   },
               },
               style);
    // Changes the size of an existing slot only, so a title without a symbol does not gain an
    // empty gap beside it.
    if (symbolSize && m.iconBox > 0)
        m.iconBox = symbolBox(scaled(size, *symbolSize, 1));
    return m;
}

// Adds the same amount to red, green and blue and keeps the alpha. Channels stop at the ends of
// the range: 0.05 with an amount of -0.08 gives 0, not a negative value.
QColor brighten(const QColor &color, qreal amount) {
    auto channel = [amount](float v) { return std::clamp(v + float(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), color.alphaF());
}

} // namespace

Button::Button(QWidget *parent) : QAbstractButton(parent), m_hover(new HoverFade(this)) {
    setAttribute(Qt::WA_Hover);
    // Reached with the Tab key; a click does not take the focus from where the user was working.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Text buttons draw no hover fill: nothing to fade.
    m_hover->setStillWhile([this] { return std::holds_alternative<TextButtonStyle>(m_style); });
    // changed() looks this ring up through FocusRing::of(), so it is attached here, before the
    // other constructor's body or a setter can call it.
    FocusRing::attach(this, 6);
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

// Symbol and style are assigned directly, so one updateToolTip() and one changed() cover them
// both.
Button::Button(const QString &text, const QString &symbol, const ButtonStyle &style, QWidget *parent) : Button(parent) {
    setText(text);
    m_symbol = symbol;
    m_style = style;
    updateToolTip();
    changed();
}

Button::~Button() {
    // The fade asks for m_style: no leave event may reach it once that is gone.
    removeEventFilter(m_hover);
}

// A tooltip equal to the old text is taken as one updateToolTip() set, and is cleared so the new
// text can replace it. On an icon-only button, changing "Copy" to "Copied" thus carries the
// tooltip along, while a caller's "Copy the result" stays. The base setter is not virtual: calling
// it through a QAbstractButton pointer skips this.
void Button::setText(const QString &text) {
    const QString old = QAbstractButton::text();
    if (toolTip() == old)
        setToolTip(QString());
    QAbstractButton::setText(text);
    updateToolTip();
}

template <class T>
void Button::setShapingField(T &field, const T &value) {
    if (value == field)
        return;
    // Stored first, because updateToolTip() and changed() both measure from the members.
    field = value;
    updateToolTip();
    changed();
}

void Button::setButtonStyle(const ButtonStyle &style) {
    setShapingField(m_style, style);
}

void Button::setSymbol(const QString &symbol) {
    setShapingField(m_symbol, symbol);
}

// The size is in points at the standard text size and grows with it; no value returns to the
// style's own. The tooltip needs no refresh, since the size never decides whether the title shows.
void Button::setSymbolSize(std::optional<qreal> standardPoints) {
    m_symbolSize = standardPoints;
    changed();
}

void Button::setDisabledOpacity(std::optional<qreal> opacity) {
    m_disabledOpacity = opacity;
    update();
}

// Takes ownership of the label and deletes the previous one; null leaves the button without a
// label.
void Button::setLabelWidget(QWidget *label) {
    delete m_label;
    m_label = label;
    if (label) {
        label->setParent(this);
        // Lets presses and hovering pass through the label to the button beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGeometry(rect());
        // setParent() hides a widget, so it must be shown again.
        label->show();
    }
    changed();
}

// Keeps a tooltip only where the title cannot be read on the button. An icon-only button with no
// tooltip gets its text; once the title shows, a tooltip that merely repeats it is removed. Any
// other tooltip belongs to the caller and is left alone. Fill buttons hide their title too, but do
// not count as icon-only, because their label widget is the content.
void Button::updateToolTip() {
    const Metrics m = metricsFor(m_style, Environment::textSize(this), !m_symbol.isEmpty());
    const bool iconOnly = !m.showTitle && !std::holds_alternative<FillButtonStyle>(m_style);
    // The symbol alone still says what it does to the pointer and to screen readers.
    if (iconOnly && toolTip().isEmpty())
        setToolTip(text());
    else if (!iconOnly && toolTip() == text())
        setToolTip(QString());
    setAccessibleName(text());
}

void Button::resizeEvent(QResizeEvent *event) {
    // No layout manages the label, so it is fitted to the button by hand at each resize.
    if (m_label)
        m_label->setGeometry(rect());
    QAbstractButton::resizeEvent(event);
}

// The whole rectangle takes the click, including the corners outside the rounded shape.
bool Button::hitButton(const QPoint &pos) const {
    return rect().contains(pos);
}

void Button::changed() {
    // A text link has no shape of its own: its ring still rounds off.
    const qreal radius = metricsFor(m_style, Environment::textSize(this), !m_symbol.isEmpty()).radius;
    FocusRing::of(this)->setRadius(radius > 0 ? radius : 4);
    updateGeometry();
    update();
}

bool Button::event(QEvent *event) {
    // A new text size can change every measurement, so this lays out again as well as repainting.
    if (Environment::isChange(event)) {
        updateToolTip();
        changed();
    }
    if (event->type() == QEvent::EnabledChange)
        update();
    return QAbstractButton::event(event);
}

// Resolves the style and current state into the colours, opacity and brightness for one paint.
// Nothing is cached, so a state change needs only a repaint.
Button::Look Button::look() const {
    const ColorScheme scheme = Environment::colorScheme(this);
    auto c = [scheme](ColorName name) { return NamedColors::color(name, scheme); };
    const bool enabled = isEnabled();
    const bool pressed = isDown();
    // A disabled button reads as not hovered, even if the fade has not yet run out.
    const qreal hover = enabled ? m_hover->progress() : 0.0;
    const QColor clear(0, 0, 0, 0);
    Look look;
    // Icon and pane buttons rest bare and take a pressed tint as they are hovered.
    auto bareLook = [&] {
        look.fill =
            pressed && enabled ? c(ColorName::SurfacePressed) : mixColors(clear, c(ColorName::SurfacePressed), hover);
        look.text = pressed && enabled ? c(ColorName::TextPrimary)
                                       : mixColors(c(ColorName::TextSecondary), c(ColorName::TextPrimary), hover);
        look.opacity = enabled ? 1.0 : 0.4;
    };
    std::visit(Overloaded{
                   [&](const IconButtonStyle &s) {
                       bareLook();
                       // Set after bareLook(), so a tinted icon keeps its colour through hover and
                       // press and only the fill responds.
                       if (s.tint)
                           look.text = c(*s.tint);
                   },
                   [&](const TextButtonStyle &) {
                       look.fill = clear;
                       look.text = c(ColorName::Accent);
                       look.opacity = pressed ? 0.6 : 1.0;
                   },
                   [&](const PrimaryButtonStyle &s) {
                       look.fill = c(ColorName::AccentFill);
                       look.text = c(ColorName::TextOnAccent);
                       // A running button ignores hover and press, and its 0.7 opacity wins over
                       // the disabled 0.4. Otherwise the hover darkens gradually: halfway through
                       // the fade the brightness is -0.02.
                       const bool active = enabled && !s.running;
                       if (active)
                           look.brightness = pressed ? -0.08 : -0.04 * m_hover->progress();
                       look.opacity = s.running ? 0.7 : (enabled ? 1.0 : 0.4);
                   },
                   [&](const SmallButtonStyle &) {
                       const QColor resting =
                           scheme == ColorScheme::Dark ? c(ColorName::SurfacePressed) : c(ColorName::SurfaceContent);
                       look.fill = pressed ? c(ColorName::SurfacePressed)
                                           : mixColors(resting, c(ColorName::SurfaceHover), m_hover->progress());
                       look.border = c(ColorName::LineStrong);
                       look.text = c(ColorName::TextPrimary);
                   },
                   [&](const SecondaryButtonStyle &) {
                       const QColor resting =
                           scheme == ColorScheme::Dark ? c(ColorName::SurfacePressed) : c(ColorName::SurfaceContent);
                       look.fill = pressed && enabled ? c(ColorName::SurfacePressed)
                                                      : mixColors(resting, c(ColorName::SurfaceHover), hover);
                       look.border = c(ColorName::LineStrong);
                       look.text = c(ColorName::TextPrimary);
                       look.opacity = enabled ? 1.0 : 0.4;
                   },
                   [&](const PaneButtonStyle &) { bareLook(); },
                   [&](const FillButtonStyle &s) {
                       // Without a fill of its own the button fades in from fully transparent.
                       look.fill = pressed ? c(ColorName::SurfacePressed)
                                           : mixColors(s.fill ? c(*s.fill) : clear, c(ColorName::SurfaceHover),
                                                       m_hover->progress());
                       if (s.border)
                           look.border = c(*s.border);
                       look.text = c(ColorName::TextPrimary);
                   },
               },
               m_style);
    // Replaces whatever opacity the style chose. The text, small and fill styles do not dim by
    // themselves when disabled, so this is what dims them.
    if (!enabled && m_disabledOpacity)
        look.opacity = *m_disabledOpacity;
    return look;
}

// Adds up the same parts that paintEvent() lays out. A primary button with padding 16, a 13 pixel
// icon box, a 40 pixel title and a 20 pixel key hint asks for 32 + 13 + 40 + 6 + 8 + 20 = 119.
QSize Button::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    const Metrics m = metricsFor(m_style, size, !m_symbol.isEmpty(), m_symbolSize);
    // A fill button is as large as its label wants, but no smaller than the label's minimum; with
    // no label it asks for no space.
    if (std::holds_alternative<FillButtonStyle>(m_style))
        return m_label ? m_label->sizeHint().expandedTo(m_label->minimumSize()) : QSize(0, 0);
    qreal width = 2 * m.padding;
    qreal textHeight = 0;
    if (m.iconBox > 0)
        width += m.iconBox;
    if (m.showTitle && !text().isEmpty()) {
        const QSizeF title = m_title.of(text(), fontFor(m.textStyle, size));
        width += title.width();
        textHeight = title.height();
        if (m.iconBox > 0)
            width += m.iconGap;
    }
    if (const auto *primary = std::get_if<PrimaryButtonStyle>(&m_style)) {
        if (!primary->keyHint.isEmpty() && Environment::showsKeyHints(this))
            width += m.hintGap + m_keyHint.of(primary->keyHint, fontFor(Typography::Meta, size)).width();
    }
    // Styles with a fixed height ignore the title's; a text button grows when its title is taller
    // than the minimum.
    int height = m.height > 0 ? m.height : std::max<int>(m.minHeight, int(std::ceil(textHeight)));
    return QSize(std::max(m.minWidth, int(std::ceil(width))), height);
}

QSize Button::minimumSizeHint() const {
    return sizeHint();
}

void Button::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextSize size = Environment::textSize(this);
    const Metrics m = metricsFor(m_style, size, !m_symbol.isEmpty(), m_symbolSize);
    const Look lk = look();
    painter.setOpacity(lk.opacity);

    const QRectF shape = QRectF(rect());
    QColor fill = lk.fill;
    // Only the background is brightened or darkened; title and icon keep their colours.
    if (lk.brightness != 0)
        fill = brighten(fill, lk.brightness);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, m.radius, m.radius);
    }
    if (lk.border) {
        painter.setPen(QPen(*lk.border, 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the one-pixel line falls wholly inside the button
        // instead of being cut at the edge. The radius shrinks to match, 6 becoming 5.5, and stops
        // at 0.
        painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, m.radius - 0.5),
                                std::max<qreal>(0, m.radius - 0.5));
    }
    if (std::holds_alternative<FillButtonStyle>(m_style))
        return; // the caller's label draws itself

    // Content: icon, title and key hint, centred as one row.
    const QFont titleFont = fontFor(m.textStyle, size);
    const bool showTitle = m.showTitle && !text().isEmpty();
    qreal titleWidth = showTitle ? singleLineWidth(text(), titleFont) : 0;
    QString hint;
    qreal hintWidth = 0;
    if (const auto *primary = std::get_if<PrimaryButtonStyle>(&m_style)) {
        if (!primary->keyHint.isEmpty() && Environment::showsKeyHints(this)) {
            hint = primary->keyHint;
            hintWidth = singleLineWidth(hint, fontFor(Typography::Meta, size));
        }
    }
    qreal content = (m.iconBox > 0 ? m.iconBox : 0) + titleWidth + (hint.isEmpty() ? 0 : m.hintGap + hintWidth);
    if (m.iconBox > 0 && showTitle)
        content += m.iconGap;
    const qreal available = width() - 2 * m.padding;
    // When the button is narrower than its content, only the title gives way. With 80 pixels
    // available, an icon of 14, a gap of 6 and a title of 70 need 90, so the title is cut to 60.
    if (content > available && showTitle) {
        titleWidth = std::max<qreal>(0, titleWidth - (content - available));
        content = available;
    }
    // Content that still does not fit starts at the padding rather than left of it. Whole pixels
    // keep the icon sharp.
    qreal x = std::round(m.padding + std::max<qreal>(0, (available - content) / 2));
    const QRectF row(0, 0, width(), height());

    QColor iconColor = lk.text;
    // Secondary buttons set their icon apart from the title by the accent colour.
    if (std::holds_alternative<SecondaryButtonStyle>(m_style))
        iconColor = Environment::color(this, ColorName::Accent);
    if (m.iconBox > 0) {
        Symbols::paint(&painter, QRectF(x, 0, m.iconBox, height()), m_symbol, m.iconBox, iconColor);
        x += m.iconBox + (showTitle ? m.iconGap : 0);
    }
    if (showTitle) {
        painter.setFont(titleFont);
        painter.setPen(lk.text);
        // The extra pixel keeps rounding from putting an ellipsis on a title that fits exactly.
        const QString shown = QFontMetricsF(titleFont).elidedText(text(), Qt::ElideRight, titleWidth + 1);
        painter.drawText(QRectF(x, row.top(), titleWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += titleWidth;
    }
    if (!hint.isEmpty()) {
        x += m.hintGap;
        painter.setFont(fontFor(Typography::Meta, size));
        // setOpacity() replaces the earlier value, so the button's own opacity is multiplied in:
        // the hint of a running primary button is drawn at 0.7 * 0.7 = 0.49.
        painter.setOpacity(lk.opacity * 0.7);
        painter.drawText(QRectF(x, row.top(), hintWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, hint);
    }
}

} // namespace velmora
