#include "tools/texttool/textsourceeditor.h"

#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/typography.h"

#include <QFocusEvent>

namespace velmora {

TextSourceEditor::TextSourceEditor(QWidget *parent)
    : QPlainTextEdit(parent), m_placeholder(new StyledLabel(QString(), Typography::Reading, this)) {
    setFrameShape(QFrame::NoFrame);
    // Without a trackpad's gestures a long text needs a bar to be seen as longer than the pane.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The document's margin pads the lines on both sides and the text's top and bottom.
    document()->setDocumentMargin(kLinePadding);
    setViewportMargins(kSideInset, kInset - kLinePadding, kSideInset, kInset - kLinePadding);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    m_placeholder->setColor(ColorName::TextTertiary);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const bool empty = document()->isEmpty();
        if (m_placeholder->isHidden() != !empty)
            m_placeholder->setVisible(empty);
    });
    applyStyle();
}

void TextSourceEditor::applyStyle() {
    const TextSize size = Environment::textSize(this);
    setFont(fontFor(Typography::Reading, size));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    setPalette(palette);
    placePlaceholder();
}

void TextSourceEditor::placePlaceholder() {
    // With the caret at the start of the line, the placeholder steps aside so the two do not overlap.
    const int leading = kInset + (hasFocus() ? kFocusedShift : 0);
    const int width = std::max(0, this->width() - leading - kInset);
    m_placeholder->setGeometry(leading, kInset, width, m_placeholder->heightForWidth(width));
}

void TextSourceEditor::focusOutEvent(QFocusEvent *event) {
    QPlainTextEdit::focusOutEvent(event);
    placePlaceholder();
}

void TextSourceEditor::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    placePlaceholder();
}

bool TextSourceEditor::event(QEvent *event) {
    if (Environment::isChange(event))
        applyStyle();
    return QPlainTextEdit::event(event);
}

void TextSourceEditor::focusInEvent(QFocusEvent *event) {
    if (m_firstFocus) {
        m_firstFocus = false;
        const Qt::FocusReason reason = event->reason();
        // A click, Tab or a shortcut brought the focus; the window focusing its first editor
        // by itself did not.
        if (reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason) {
            QPlainTextEdit::focusInEvent(event);
            clearFocus();
            return;
        }
    }
    QPlainTextEdit::focusInEvent(event);
    placePlaceholder();
}

} // namespace velmora
