/*
 * Wraps a frameless QPlainTextEdit in a widget that paints the field's surface, border and focus
 * ring around it. The editor holds the text; each change in it asks the layout for a new height
 * through heightForWidth and is then reported as textEdited, while setText replaces the text
 * without that signal. The painting, the editor's geometry and the height calculation share the
 * same ring and padding sizes, so they must stay in step.
 */
#include "settings/settingstextarea.h"

#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <cmath>

namespace velmora {

namespace {
constexpr int kHorizontalPadding = 12;
constexpr int kVerticalPadding = 8;
} // namespace

SettingsTextArea::SettingsTextArea(const QString &label, const QString &prompt, QWidget *parent) : QWidget(parent) {
    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    // The field grows with its text instead of showing scroll bars.
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control rather than typing a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Leaves the padding constants as the only space around the text, as heightForWidth assumes.
    m_editor->document()->setDocumentMargin(0);
    m_editor->installEventFilter(this);
    setFocusProxy(m_editor);
    setLabel(label);
    setPrompt(prompt);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        updateGeometry();
        emit textEdited(m_editor->toPlainText());
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    restyle();
}

void SettingsTextArea::setLabel(const QString &label) {
    m_editor->setAccessibleName(label);
}

void SettingsTextArea::setPrompt(const QString &prompt) {
    m_editor->setPlaceholderText(prompt);
}

void SettingsTextArea::setText(const QString &text) {
    if (m_editor->toPlainText() == text)
        return;
    // Keeps text set by the owner from coming back as textEdited. It also silences the handler
    // that updates the geometry, hence the explicit call below.
    const QSignalBlocker quiet(m_editor);
    m_editor->setPlainText(text);
    updateGeometry();
}

QString SettingsTextArea::text() const {
    return m_editor->toPlainText();
}

int SettingsTextArea::minimumFieldHeight() const {
    return int(scaled(Environment::textSize(this), 84, 4));
}

int SettingsTextArea::heightForWidth(int width) const {
    // Takes off what resizeEvent takes off the editor. The floor of 1 matters because a negative
    // text width would turn wrapping off.
    const int textWidth = std::max(1, width - 2 * kRing - 2 * kHorizontalPadding);
    // Measured on a clone so the shown document is not laid out again for a width that is only
    // being tried. The clone also has the standard layout, which gives its height in pixels, while
    // a plain text edit's own layout counts lines.
    QTextDocument *document = m_editor->document()->clone();
    document->setTextWidth(textWidth);
    const int textHeight = int(std::ceil(document->size().height()));
    delete document;
    // With a minimum of 84, text 60 high needs 76 and the field stays at 84; text 100 high makes
    // it 116. The ring's room is added on top of either.
    return 2 * kRing + std::max(minimumFieldHeight(), textHeight + 2 * kVerticalPadding);
}

QSize SettingsTextArea::sizeHint() const {
    return {320, heightForWidth(320)};
}

// Ignores the text, so long content does not raise the minimum; growth comes from heightForWidth.
QSize SettingsTextArea::minimumSizeHint() const {
    return {100, 2 * kRing + minimumFieldHeight()};
}

void SettingsTextArea::restyle() {
    const TextSize size = Environment::textSize(this);
    m_editor->setFont(fontFor(Typography::Reading, size));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    palette.setColor(QPalette::PlaceholderText, Environment::color(this, ColorName::TextTertiary));
    // Lets the surface drawn in paintEvent show through the editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(palette);
    updateGeometry();
    update();
}

bool SettingsTextArea::event(QEvent *event) {
    if (Environment::isChange(event))
        restyle();
    return QWidget::event(event);
}

bool SettingsTextArea::eventFilter(QObject *watched, QEvent *event) {
    // Focus goes to the editor, but the ring and border colour are painted by this widget, which
    // must repaint itself. The event is still passed on.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void SettingsTextArea::mousePressEvent(QMouseEvent *event) {
    // A click in the padding focuses the field too.
    m_editor->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void SettingsTextArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_editor->setGeometry(rect().adjusted(kRing + kHorizontalPadding, kRing + kVerticalPadding,
                                          -kRing - kHorizontalPadding, -kRing - kVerticalPadding));
}

void SettingsTextArea::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The field is inset by kRing so that the focus ring has room inside the widget, where
    // painting is not clipped.
    const QRectF field = QRectF(rect()).adjusted(kRing, kRing, -kRing, -kRing);
    const bool focused = m_editor->hasFocus();
    if (focused) {
        FocusRing::paint(painter, field, 6, Environment::color(this, ColorName::LineFocus));
    }
    QPainterPath shape;
    shape.addRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const bool dark = Environment::colorScheme(this) == ColorScheme::Dark;
    painter.fillPath(shape, Environment::color(this, dark ? ColorName::SurfaceSunken : ColorName::SurfaceContent));
    painter.setPen(QPen(Environment::color(this, focused ? ColorName::Accent : ColorName::LineStrong), 1));
    painter.drawPath(shape);
}

} // namespace velmora
