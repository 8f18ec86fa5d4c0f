/*
 * Keeps a multi-line text box and the store's quick note equal in both directions. Typing goes
 * from textChanged to the store, a change in the store comes back through fromStore, and m_writing
 * stops either path from setting off the other. Changes of text, font or width end in fit, which
 * fixes the height from the number of laid-out lines. The placeholder or status is only painted
 * over the empty viewport and is never part of the text.
 */
#include "home/launchpadeditor.h"

#include "notes/notesstore.h"
#include "ui/environment.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace velmora {

LaunchpadEditor::LaunchpadEditor(NotesStore *notes, QWidget *parent) : QPlainTextEdit(parent), m_notes(notes) {
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The document keeps its own margin around the text, so it is taken off here: with a margin of
    // 4 the sides get 16 - 4 = 12, and the text still starts 16 from the edge.
    setViewportMargins(kSideInset - int(document()->documentMargin()), kTopInset - int(document()->documentMargin()),
                       kSideInset - int(document()->documentMargin()), kTopInset - int(document()->documentMargin()));
    setAccessibleName(placeholder());
    applyFont();
    fromStore();
    if (m_notes)
        connect(m_notes, &NotesStore::quickNoteChanged, this, &LaunchpadEditor::fromStore);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // While fromStore is filling the box, m_writing is set and the text is not sent back.
        // While typed text is being stored, the flag makes fromStore return, so the cursor is not
        // moved to the end in mid-typing.
        if (m_notes && !m_writing) {
            m_writing = true;
            m_notes->setQuickNote(toPlainText());
            m_writing = false;
        }
        fit();
        viewport()->update();
    });
}

QString LaunchpadEditor::placeholder() {
    return QCoreApplication::translate("Home", "Type, paste, or dictate something…",
                                       "Placeholder of Home's launchpad box");
}

void LaunchpadEditor::setStatus(const QString &status) {
    if (status == m_status)
        return;
    m_status = status;
    viewport()->update();
}

void LaunchpadEditor::fromStore() {
    // Equal text is left alone because setPlainText would drop the undo history and the cursor's
    // place.
    if (m_writing || !m_notes || m_notes->quickNote() == toPlainText())
        return;
    m_writing = true;
    setPlainText(m_notes->quickNote());
    moveCursor(QTextCursor::End);
    m_writing = false;
    fit();
}

int LaunchpadEditor::pointSize() const {
    switch (Environment::textSize(this)) {
    case TextSize::Standard: return 15;
    case TextSize::Large: return 17;
    case TextSize::Larger: return 19;
    case TextSize::Largest: break;
    }
    return 21;
}

int LaunchpadEditor::lineHeight() const {
    const QFontMetricsF metrics(font());
    return int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
}

void LaunchpadEditor::applyFont() {
    // Starts from the application's default font rather than the current one, so nothing set
    // earlier on the editor carries over.
    QFont f = QFont();
    f.setPointSize(pointSize());
    f.setWeight(QFont::Normal);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    setPalette(p);
    fit();
}

// A plain text edit's layout gives its document height in lines, not pixels, and wrapped lines
// count. One line of text gives 2, raised to the minimum of 3; five give 6; twelve give 13, held
// at 10.
int LaunchpadEditor::textAreaHeight() const {
    // The text and one more line below it, so a growing box keeps room for the next line.
    const int lines = document()->documentLayout()->documentSize().toSize().height() + 1;
    const int line = lineHeight();
    return std::clamp(lines * line, line * kMinLines, line * kMaxLines);
}

// The fixed height and both size hints use the same sum and must stay equal.
void LaunchpadEditor::fit() {
    setFixedHeight(textAreaHeight() + 2 * kTopInset);
    updateGeometry();
}

QSize LaunchpadEditor::sizeHint() const {
    return {320, textAreaHeight() + 2 * kTopInset};
}

QSize LaunchpadEditor::minimumSizeHint() const {
    return {80, textAreaHeight() + 2 * kTopInset};
}

bool LaunchpadEditor::event(QEvent *event) {
    if (Environment::isChange(event) && event->type() != QEvent::Polish)
        applyFont();
    else if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(placeholder());
        viewport()->update();
    }
    return QPlainTextEdit::event(event);
}

void LaunchpadEditor::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        clearFocus();
        // Accepted so that the key does not travel on to the parent widgets.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LaunchpadEditor::paintEvent(QPaintEvent *event) {
    QPlainTextEdit::paintEvent(event);
    // Only an empty box: a single space hides the placeholder and the status.
    if (!document()->isEmpty())
        return;
    // Painted after the base class, inset by the document margin so the words stand where typed
    // text would begin.
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(Environment::color(this, m_status.isEmpty() ? ColorName::TextTertiary : ColorName::TextSecondary));
    const QRectF area =
        QRectF(viewport()->rect())
            .adjusted(document()->documentMargin(), document()->documentMargin(), -document()->documentMargin(), 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     m_status.isEmpty() ? placeholder() : m_status);
}

void LaunchpadEditor::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    // A new width can wrap the text into more or fewer lines. The height settles because it
    // depends on the line count, not on the old height.
    fit();
}

} // namespace velmora
