/*
 * Draws a rounded search box with a magnifier, a frameless line edit and an optional accessory at
 * the right. The widget paints the box, symbol and focus ring itself, while the edit on top
 * handles the typing. restyle() takes fonts and colours from the environment and ends in place(),
 * which also runs on resizes and layout requests. The edit's signals are passed on, and an event
 * filter on it tracks focus and Escape.
 */
#include "ui/searchfield.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

namespace velmora {

namespace {

constexpr int kPadding = 10;
constexpr int kSpacing = 8;

// QLineEdit centres its placeholder by the height of the line, which a fallback font (Japanese)
// makes taller, while typed text keeps the font's own baseline: the placeholder would sit lower
// than the same words typed. This one paints the placeholder itself, on the typed text's baseline.
class PlaceholderLineEdit : public QLineEdit {
public:
    explicit PlaceholderLineEdit(QWidget *parent) : QLineEdit(parent) {}

    void setPlaceholderColor(const QColor &color) {
        m_placeholderColor = color;
        QPalette p = palette();
        // Only Qt's own placeholder becomes transparent; paintEvent() draws with the colour kept
        // in the member.
        p.setColor(QPalette::PlaceholderText, Qt::transparent); // the accessible name stays; Qt's paint hides
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QLineEdit::paintEvent(event);
        // The base class has already painted, so this adds the placeholder only where no typed or
        // composed text stands.
        if (!text().isEmpty() || m_composing || placeholderText().isEmpty())
            return;
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect contents =
            style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
        const QFontMetrics metrics = fontMetrics();
        // Where QLineEdit puts the line of the same words typed: its 2 px side margin, centred by
        // the taller of the font's height and the words' bounds (a fallback font's are taller).
        const QString shown = metrics.elidedText(placeholderText(), Qt::ElideRight, contents.width() - 4);
        const int height = std::max(metrics.boundingRect(shown).height(), metrics.height());
        // The + 1 rounds an odd gap up: contents 20 px high and a line of 15 give an offset of 3,
        // not 2.
        const QRect line(contents.x() + 2, contents.y() + (contents.height() - height + 1) / 2, contents.width() - 4,
                         height);
        QPainter painter(this);
        painter.setPen(m_placeholderColor);
        QTextOption textOption(Qt::AlignLeft);
        textOption.setWrapMode(QTextOption::NoWrap);
        textOption.setTextDirection(layoutDirection());
        QTextLayout layout(shown, font());
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        if (textLine.isValid())
            textLine.setLineWidth(line.width());
        // The layout is closed before the validity check below, so the early return never leaves
        // it open.
        layout.endLayout();
        if (!textLine.isValid())
            return;
        // Lines up baselines, not tops: with a font ascent of 12 and a fallback line ascent of 15,
        // the layout is drawn 3 px higher.
        layout.draw(&painter, QPointF(line.x(), line.y() + metrics.ascent() - textLine.ascent()));
    }
    void inputMethodEvent(QInputMethodEvent *event) override {
        // Qt hides its placeholder while a composition is under way; so does this one.
        m_composing = !event->preeditString().isEmpty();
        QLineEdit::inputMethodEvent(event);
    }

private:
    QColor m_placeholderColor;
    bool m_composing = false;
};

} // namespace

SearchField::SearchField(const QString &placeholder, QWidget *accessory, QWidget *parent)
    : QWidget(parent), m_edit(new PlaceholderLineEdit(this)), m_accessory(accessory) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to the field itself lands in the edit.
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->installEventFilter(this);
    if (m_accessory)
        m_accessory->setParent(this);
    // This signal also fires for setText(), so listeners hear of programmatic changes as well as
    // typing.
    connect(m_edit, &QLineEdit::textChanged, this, &SearchField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchField::submitted);
    restyle();
}

QString SearchField::text() const {
    return m_edit->text();
}

void SearchField::setText(const QString &text) {
    m_edit->setText(text);
}

void SearchField::setPlaceholder(const QString &placeholder) {
    m_edit->setPlaceholderText(placeholder);
}

void SearchField::setFocused(bool focused) {
    if (focused)
        m_edit->setFocus(Qt::OtherFocusReason);
    else if (m_edit->hasFocus())
        m_edit->clearFocus();
}

int SearchField::boxHeight() const {
    return int(scaled(Environment::textSize(this), 28, 4));
}

QRect SearchField::boxRect() const {
    // Leaves a band on every side for the focus ring, which is painted outside the box but must
    // stay within the widget.
    return rect().adjusted(kRingBand, kRingBand, -kRingBand, -kRingBand);
}

QSize SearchField::sizeHint() const {
    const int accessory = m_accessory ? m_accessory->sizeHint().width() + kSpacing : 0;
    return {240 + accessory + 2 * kRingBand, boxHeight() + 2 * kRingBand};
}

QSize SearchField::minimumSizeHint() const {
    const int symbol = bodyPointSize(Environment::textSize(this));
    const int accessory = m_accessory ? m_accessory->sizeHint().width() + kSpacing : 0;
    // Adds up the same parts as place(), so at this width the edit is left with exactly 60 px,
    // with or without an accessory.
    return {2 * kPadding + symbol + kSpacing + 60 + accessory + 2 * kRingBand, boxHeight() + 2 * kRingBand};
}

void SearchField::restyle() {
    const TextSize size = Environment::textSize(this);
    m_edit->setFont(fontFor(Typography::Body, size));
    QPalette palette = m_edit->palette();
    // A transparent base lets the box painted by this widget show through the edit.
    palette.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    palette.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    palette.setColor(QPalette::Highlight, Environment::color(this, ColorName::SurfaceSelection));
    palette.setColor(QPalette::HighlightedText, Environment::color(this, ColorName::TextPrimary));
    m_edit->setPalette(palette);
    // The cast holds because the constructor always creates this type.
    static_cast<PlaceholderLineEdit *>(m_edit)->setPlaceholderColor(Environment::color(this, ColorName::TextTertiary));
    updateGeometry();
    // Called directly because a new font or text size can move the parts without any resize event.
    place();
    update();
}

void SearchField::place() {
    const QRect box = boxRect();
    const int symbol = bodyPointSize(Environment::textSize(this));
    int left = box.left() + kPadding + symbol + kSpacing;
    // QRect::right() is the last pixel inside, so + 1 gives the edge: a box from 3, 240 wide, has
    // right() 242, and the content ends at 233.
    int right = box.right() + 1 - kPadding;
    if (m_accessory) {
        const QSize size = m_accessory->sizeHint();
        m_accessory->setGeometry(right - size.width(), box.center().y() - size.height() / 2 + 1, size.width(),
                                 size.height());
        // The edit gives up the accessory's width and a gap, so the two never overlap.
        right -= size.width() + kSpacing;
    }
    const int editHeight = std::min(box.height(), m_edit->sizeHint().height());
    // QRect::center() rounds down, hence the + 1: in a box at 0, 28 high, the centre is 13 and an
    // edit 20 high starts at 4, with 4 px above and below. The width stops at 0 when the field is
    // too narrow.
    m_edit->setGeometry(left, box.center().y() - editHeight / 2 + 1, std::max(0, right - left), editHeight);
}

void SearchField::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool SearchField::event(QEvent *event) {
    if (Environment::isChange(event))
        restyle();
    // An accessory whose text changed asks for room again.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

bool SearchField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const bool focused = event->type() == QEvent::FocusIn;
            // Repaints and signals only on a real change of state.
            if (focused != m_focused) {
                m_focused = focused;
                update();
                emit focusedChanged(focused);
            }
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            emit exitRequested();
        }
    }
    // The base filter returns false, so the edit still receives every event observed here, Escape
    // included.
    return QWidget::eventFilter(watched, event);
}

void SearchField::mousePressEvent(QMouseEvent *event) {
    // The whole box is the hit area: the magnifier and the padding focus the field too.
    if (boxRect().contains(event->position().toPoint()))
        m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void SearchField::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(boxRect());
    const ColorScheme scheme = Environment::colorScheme(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        NamedColors::color(scheme == ColorScheme::Dark ? ColorName::SurfaceSunken : ColorName::SurfaceContent, scheme));
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(QPen(NamedColors::color(ColorName::LineStrong, scheme), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the line inside the box,
    // and radius 5.5 puts its outer edge on the fill's radius of 6.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    if (m_focused) {
        // The ring covers the 3 px just outside the box.
        FocusRing::paint(painter, box, 6, NamedColors::color(ColorName::LineFocus, scheme));
    }
    // The symbol's slot must match the one place() reserves, or the magnifier would run into the
    // text.
    const int symbol = bodyPointSize(Environment::textSize(this));
    Symbols::paint(&painter, QRectF(box.left() + kPadding, box.top(), symbol, box.height()),
                   QStringLiteral("magnifyingglass"), symbol, NamedColors::color(ColorName::TextTertiary, scheme));
}

} // namespace velmora
