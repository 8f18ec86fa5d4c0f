#include "ui/styledlabel.h"

#include "ui/environment.h"
#include "ui/textlayout.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace velmora {

StyledLabel::StyledLabel(Typography style, QWidget *parent) : QWidget(parent), m_style(style) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

StyledLabel::StyledLabel(const QString &text, Typography style, QWidget *parent) : StyledLabel(style, parent) {
    setText(text);
}

void StyledLabel::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    changed();
}

void StyledLabel::setTypography(Typography style) {
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void StyledLabel::setColor(std::optional<ColorName> color) {
    m_color = color;
    update();
}

void StyledLabel::setCustomColor(std::optional<QColor> color) {
    if (color == m_customColor)
        return;
    m_customColor = color;
    update();
}

void StyledLabel::setWordWrap(bool wrap) {
    if (wrap == m_wrap)
        return;
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    // A fixed vertical policy would cap the height at one line's: wrapped text needs its height
    // for the width it is given.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    changed();
}

void StyledLabel::setMaximumLineCount(int lines) {
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    changed();
}

void StyledLabel::setFullLineHeight(bool on) {
    m_fullLineHeight = on;
    changed();
}

void StyledLabel::setHeading(bool heading) {
    m_heading = heading;
}

void StyledLabel::setKeepsIdealWidth(bool keeps) {
    m_keepsIdeal = keeps;
    changed();
}

void StyledLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void StyledLabel::setOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

int StyledLabel::padding() const {
    return m_fullLineHeight ? fullLineHeightPadding(m_style, Environment::textSize(this)) : 0;
}

StyledLabel::Measured &StyledLabel::measured(TextSize size) const {
    // A parent that hears of a new text size first asks its labels before they have heard of it:
    // what was measured at another size is never given.
    if (m_measured.size != size) {
        m_measured = {};
        m_measured.size = size;
    }
    return m_measured;
}

const WrappedText &StyledLabel::wrapped(TextSize size, int width) const {
    Measured &m = measured(size);
    if (!m.wrapped || m.wrappedWidth != width || m.wrappedAlignment != m_alignment) {
        m.wrapped = std::make_shared<const WrappedText>(m_text, fontFor(m_style, size), lineSpacing(m_style, size),
                                                        width, m_alignment, m_maxLines);
        m.wrappedWidth = width;
        m.wrappedAlignment = m_alignment;
    }
    return *m.wrapped;
}

QFont StyledLabel::textFont() const {
    return fontFor(m_style, Environment::textSize(this));
}

qreal StyledLabel::idealTextWidth() const {
    const TextSize size = Environment::textSize(this);
    Measured &m = measured(size);
    if (!m.idealWidth)
        m.idealWidth = singleLineWidth(m_text, fontFor(m_style, size));
    return *m.idealWidth;
}

int StyledLabel::lineHeight() const {
    const TextSize size = Environment::textSize(this);
    Measured &m = measured(size);
    if (!m.lineHeight)
        m.lineHeight = int(std::ceil(singleLineHeight(m_text, fontFor(m_style, size)))) + 2 * padding();
    return *m.lineHeight;
}

qreal StyledLabel::firstBaseline() const {
    const TextSize size = Environment::textSize(this);
    const QFont f = fontFor(m_style, size);
    const int pad = padding();
    if (m_wrap) {
        const WrappedText &text = wrapped(size, width());
        const qreal top = (m_alignment & Qt::AlignVCenter) ? (height() - text.height()) / 2 : qreal(pad);
        return top + text.firstBaseline();
    }
    // As QPainter::drawText sets one line in the padded area: by the line's own ascent and descent.
    qreal ascent = QFontMetricsF(f).ascent();
    qreal descent = QFontMetricsF(f).descent();
    if (!m_text.isEmpty()) {
        QTextLayout layout(m_text, f);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        if (line.isValid()) {
            ascent = line.ascent();
            descent = line.descent();
        }
    }
    const QRectF area = QRectF(rect()).adjusted(0, pad, 0, -pad);
    if (m_alignment & Qt::AlignBottom)
        return area.bottom() - descent;
    if (m_alignment & Qt::AlignVCenter)
        return area.top() + (area.height() - ascent - descent) / 2 + ascent;
    return area.top() + ascent;
}

QSize StyledLabel::sizeHint() const {
    // Wrapped text held to one width is laid out at that width: a layout gives it no other,
    // and a long text's width on one line costs as much to measure as its lines.
    if (m_wrap && minimumWidth() == maximumWidth())
        return {minimumWidth(), heightForWidth(minimumWidth())};
    const int width = int(std::ceil(idealTextWidth()));
    if (!m_wrap)
        return {width, lineHeight()};
    return {width, heightForWidth(width)};
}

QSize StyledLabel::minimumSizeHint() const {
    if (m_keepsIdeal)
        return sizeHint();
    if (m_wrap && minimumWidth() == maximumWidth()) {
        // Held to one width, it can't narrow: its words need not be measured.
        return {minimumWidth(), lineHeight()};
    }
    if (m_wrap) {
        // Layouts ask heightForWidth for the width they give; one line is the least height.
        const int narrow = std::min(sizeHint().width(), narrowestWidth());
        return {narrow, lineHeight()};
    }
    const QFont f = fontFor(m_style, Environment::textSize(this));
    const int ellipsis = int(std::ceil(QFontMetricsF(f).horizontalAdvance(QStringLiteral("…"))));
    return {std::min(sizeHint().width(), ellipsis), lineHeight()};
}

int StyledLabel::narrowestWidth() const {
    const TextSize size = Environment::textSize(this);
    Measured &m = measured(size);
    if (m.narrowest)
        return *m.narrowest;
    // Wrapping text narrows down to its widest word, so that a word is never broken inside to
    // make room for a longer text beside it ("Englis / h" beside a long sentence); and to about
    // six letters at least. A run longer than twenty letters without a break (a long nickname, a
    // hash) still breaks anywhere, so it never widens what holds it.
    const QFontMetricsF metrics(fontFor(m_style, size));
    const qreal least = metrics.averageCharWidth() * 6;
    const qreal most = metrics.averageCharWidth() * 20;
    qreal widest = least;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, m_text);
    for (qsizetype from = 0, to = breaks.toNextBoundary(); to > from && widest < most;
         from = to, to = breaks.toNextBoundary())
        widest = std::max(widest, metrics.horizontalAdvance(m_text.mid(from, to - from).trimmed()));
    m.narrowest = int(std::ceil(std::min(widest, most)));
    return *m.narrowest;
}

int StyledLabel::heightForWidth(int width) const {
    if (!m_wrap)
        return lineHeight();
    const TextSize size = Environment::textSize(this);
    Measured &m = measured(size);
    if (m.heightFor && m.heightFor->first == width)
        return m.heightFor->second;
    // Laid out with the label's alignment, which moves lines but not their breaks, so the paint
    // at this width draws these lines.
    const int height = int(wrapped(size, width).height()) + 2 * padding();
    m.heightFor = {width, height};
    return height;
}

void StyledLabel::changed() {
    m_measured = {};
    updateGeometry();
    update();
}

bool StyledLabel::event(QEvent *event) {
    // Of the surroundings, what was measured depends on the text size alone, and is kept for one
    // size: a new colour scheme, a new parent or the polish before the first showing ask for a new
    // look and maybe a new size, not for measuring again.
    if (Environment::isChange(event)) {
        updateGeometry();
        update();
    } else if (event->type() == QEvent::ApplicationFontChange) {
        changed();
    }
    return QWidget::event(event);
}

void StyledLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const TextSize size = Environment::textSize(this);
    const QFont f = textFont();
    painter.setPen(m_customColor.value_or(Environment::color(this, m_color.value_or(defaultColor(m_style)))));
    painter.setFont(f);
    const int pad = padding();
    if (m_wrap) {
        const WrappedText &text = wrapped(size, width());
        qreal y = pad;
        if (m_alignment & Qt::AlignVCenter)
            y = (height() - text.height()) / 2;
        text.paint(&painter, QPointF(0, y));
        return;
    }
    const QRectF area = QRectF(rect()).adjusted(0, pad, 0, -pad);
    const QString shown = QFontMetricsF(f).elidedText(m_text, Qt::ElideRight, area.width());
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(m_text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter.drawText(area, shown, option);
}

} // namespace velmora
