#include "tools/proofread/proofreadtextview.h"

#include "tools/proofread/proofreadundostack.h"
#include "ui/environment.h"
#include "ui/namedcolors.h"
#include "ui/resulttextview.h"
#include "ui/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

QString withLineFeeds(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

bool isAsciiWordUnit(QChar c) {
    return c.unicode() <= 0x7F && c.isLetterOrNumber();
}

// The start of the user-perceived character that holds the unit at index.
qsizetype characterStart(const QString &text, qsizetype index) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(index + 1);
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? index : start;
}

qsizetype characterEnd(const QString &text, qsizetype index) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(index);
    const qsizetype end = finder.toNextBoundary();
    return end < 0 ? text.size() : end;
}

} // namespace

// The user's typing since the last break: one step that puts back what it replaced.
struct ProofreadTextView::TypingStep {
    qsizetype start = 0;
    QString replaced;
    QString replacement;
};

ProofreadTextView::ProofreadTextView(QWidget *parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // The page's undo stack holds the typing steps: the document keeps none of its own.
    document()->setUndoRedoEnabled(false);
    document()->setDocumentMargin(16);
    connect(document(), &QTextDocument::contentsChange, this, &ProofreadTextView::contentsChanged);
    applyLook();
}

ProofreadTextView::~ProofreadTextView() {
    if (m_undo)
        m_undo->removeSteps(this);
}

void ProofreadTextView::setUndoStack(ProofreadUndoStack *stack) {
    m_undo = stack;
}

void ProofreadTextView::setSendTo(std::shared_ptr<const TextMenuProvider> sendTo) {
    m_sendTo = std::move(sendTo);
}

QString ProofreadTextView::rawText() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void ProofreadTextView::showSession(const QString &text, const QList<ProofreadSuggestion> &suggestions,
                                    std::optional<QUuid> selected, int resets) {
    if (resets != m_resets) {
        m_resets = resets;
        if (m_undo)
            m_undo->removeSteps(this);
        m_typing.reset();
    }
    if (text != m_shown) {
        // An open composition is committed first (Qt keeps it outside the text).
        replaceText(text);
    }
    const std::optional<QUuid> previous = m_selected;
    const bool changed = suggestions != m_suggestions || selected != m_selected;
    m_suggestions = suggestions;
    m_selected = selected;
    restyle(changed);
    if (selected && selected != previous) {
        for (const ProofreadSuggestion &s : m_suggestions) {
            if (s.id != *selected)
                continue;
            if (s.range.end <= m_shown.size()) {
                QTextCursor cursor(document());
                cursor.setPosition(int(s.range.start));
                cursor.setPosition(int(s.range.end), QTextCursor::KeepAnchor);
                const QRect rect = cursorRect(cursor);
                const QRect end = [&] {
                    QTextCursor last(document());
                    last.setPosition(int(s.range.end));
                    return cursorRect(last);
                }();
                // The least scroll that shows the range (the caret stays where it is).
                const QRect wanted = rect.united(end);
                QScrollBar *bar = verticalScrollBar();
                if (wanted.top() < 0)
                    bar->setValue(bar->value() + wanted.top());
                else if (wanted.bottom() > viewport()->height())
                    bar->setValue(bar->value() + std::min(wanted.top(), wanted.bottom() - viewport()->height()));
            }
            break;
        }
    }
}

void ProofreadTextView::replaceText(const QString &text) {
    const QString &old = m_shown;
    qsizetype i = 0;
    while (i < old.size() && i < text.size() && old.at(i) == text.at(i))
        ++i;
    qsizetype j = 0;
    while (j < old.size() - i && j < text.size() - i && old.at(old.size() - 1 - j) == text.at(text.size() - 1 - j))
        ++j;
    // The typing step on top no longer continues where the text was.
    m_typing.reset();
    m_applying = true;
    QTextCursor cursor(document());
    cursor.setPosition(int(i));
    cursor.setPosition(int(old.size() - j), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(i, text.size() - i - j));
    m_applying = false;
    m_shown = text;
}

void ProofreadTextView::contentsChanged(int position, int removed, int added) {
    if (m_applying)
        return;
    const QString now = rawText();
    // Qt may report more than changed (a whole block, or a format change): trim the window to
    // the units that differ, so the session sees the real range once.
    qsizetype start = position;
    qsizetype oldEnd = std::min<qsizetype>(position + removed, m_shown.size());
    qsizetype newEnd = std::min<qsizetype>(position + added, now.size());
    if (now.size() - newEnd != m_shown.size() - oldEnd) {
        // The window does not line up with what the text was: fall back to the whole text.
        start = 0;
        oldEnd = m_shown.size();
        newEnd = now.size();
    }
    while (start < oldEnd && start < newEnd && m_shown.at(start) == now.at(start))
        ++start;
    while (oldEnd > start && newEnd > start && m_shown.at(oldEnd - 1) == now.at(newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    if (oldEnd == start && newEnd == start)
        return;
    const TextRange range{start, oldEnd};
    const QString replaced = m_shown.mid(start, oldEnd - start);
    const QString replacement = now.mid(start, newEnd - start);
    m_shown = now;
    registerTyping(range, replaced, replacement);
    emit edited(range, replacement, now);
}

void ProofreadTextView::registerTyping(TextRange range, const QString &replaced, const QString &replacement) {
    if (!m_undo)
        return;
    // Characters typed one after another form one step, as long as nothing else came between.
    const bool continues = m_typing && !m_undo->isUndoing() && !m_undo->isRedoing() && replaced.isEmpty() &&
                           m_typing->replaced.isEmpty() && m_undo->topUndoSerial() == m_typingSerial &&
                           range.start == m_typing->start + m_typing->replacement.size() &&
                           !replacement.contains(u'\n');
    if (continues) {
        m_typing->replacement += replacement;
        return;
    }
    auto step = std::make_shared<TypingStep>(TypingStep{range.start, replaced, replacement});
    QPointer<ProofreadTextView> self(this);
    m_typingSerial = m_undo->registerStep(this, nullptr, [self, step] {
        if (!self)
            return;
        // A step whose text has changed under it (a session step was dropped) does nothing.
        if (self->m_shown.mid(step->start, step->replacement.size()) != step->replacement)
            return;
        self->m_typing.reset();
        QTextCursor cursor(self->document());
        cursor.setPosition(int(step->start));
        cursor.setPosition(int(step->start + step->replacement.size()), QTextCursor::KeepAnchor);
        cursor.insertText(step->replaced);
        self->setTextCursor(cursor);
    });
    m_typing = replaced.isEmpty() && !m_undo->isUndoing() && !m_undo->isRedoing() ? step : nullptr;
}

TextRange ProofreadTextView::markRange(const ProofreadSuggestion &suggestion, const QString &text) {
    const qsizetype length = text.size();
    const qsizetype p = suggestion.range.start;
    if (suggestion.range.length() > 0)
        return suggestion.range;
    if (p > length)
        return TextRange{length, length};
    qsizetype s = p;
    while (s > 0 && isAsciiWordUnit(text.at(s - 1)))
        --s;
    if (p > 0 && s == p) {
        const QChar before = text.at(p - 1);
        if (!before.isSurrogate() && before.isSpace()) {
            if (p < length)
                return TextRange{p, characterEnd(text, p)};
            return TextRange{p, p};
        }
        s = characterStart(text, p - 1);
    }
    if (s < p)
        return TextRange{s, p};
    if (p < length)
        return TextRange{p, characterEnd(text, p)};
    return TextRange{p, p};
}

void ProofreadTextView::restyle(bool force) {
    const TextSize size = Environment::textSize(this);
    if (!force && m_styled && size == m_styledSize)
        return;
    if (!m_styled || size != m_styledSize) {
        m_styledSize = size;
        applyLook();
    }
    m_styled = true;
    // The underlines are painted over the text (as extra selections, a hundred of them made each
    // keystroke lay the paragraph's lines out again for every mark); only the selected mark's
    // background is an extra selection, drawn beneath the text.
    QList<TextRange> marks;
    marks.reserve(m_suggestions.size());
    QList<ExtraSelection> selected;
    for (const ProofreadSuggestion &s : std::as_const(m_suggestions)) {
        const TextRange mark = markRange(s, m_shown);
        if (mark.length() == 0 || mark.end > m_shown.size())
            continue;
        marks.append(mark);
        if (m_selected && s.id == *m_selected) {
            ExtraSelection selection;
            selection.cursor = QTextCursor(document());
            selection.cursor.setPosition(int(mark.start));
            selection.cursor.setPosition(int(mark.end), QTextCursor::KeepAnchor);
            selection.format.setBackground(Environment::color(this, ColorName::Highlight));
            selected.append(selection);
        }
    }
    if (marks != m_marks) {
        // Marks that moved with the text lie in blocks the edit redraws anyway; the others'
        // blocks are redrawn here.
        for (const TextRange &mark : std::as_const(m_marks))
            if (!marks.contains(mark))
                updateBlocks(mark);
        for (const TextRange &mark : std::as_const(marks))
            if (!m_marks.contains(mark))
                updateBlocks(mark);
        m_marks = std::move(marks);
    }
    setExtraSelections(selected);
}

void ProofreadTextView::updateBlocks(TextRange range) {
    const QPoint offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (QTextBlock block = document()->findBlock(int(range.start)); block.isValid() && block.position() <= range.end;
         block = block.next())
        viewport()->update(document()->documentLayout()->blockBoundingRect(block).toAlignedRect().translated(offset));
}

void ProofreadTextView::paintMarks(const QRect &area) {
    if (m_marks.isEmpty())
        return;
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QFontMetricsF metrics(document()->defaultFont());
    const qreal thickness = std::max<qreal>(1.0, std::round(metrics.lineWidth()));
    const qreal below = std::max<qreal>(thickness, metrics.underlinePos());
    QPainter painter(viewport());
    painter.setPen(QPen(Environment::color(this, ColorName::Accent), thickness, Qt::SolidLine, Qt::FlatCap));
    for (const TextRange &mark : std::as_const(m_marks)) {
        for (QTextBlock block = document()->findBlock(int(mark.start)); block.isValid() && block.position() < mark.end;
             block = block.next()) {
            const QTextLayout *layout = block.layout();
            if (!layout || layout->lineCount() == 0)
                continue;
            const QPointF origin = layout->position() + offset;
            const int from = std::max(int(mark.start) - block.position(), 0);
            const int to = std::min(int(mark.end) - block.position(), block.length() - 1);
            for (int i = std::max(layout->lineForTextPosition(from).lineNumber(), 0); i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (line.textStart() >= to)
                    break;
                const qreal y = origin.y() + line.y() + line.ascent() + below;
                // Off screen: no need to place it along the line.
                if (y < area.top() - thickness || y > area.bottom() + thickness)
                    continue;
                qreal x1 = line.cursorToX(std::max(from, line.textStart()));
                qreal x2 = line.cursorToX(std::min(to, line.textStart() + line.textLength()));
                if (x2 < x1)
                    std::swap(x1, x2);
                painter.drawLine(QPointF(origin.x() + x1, y), QPointF(origin.x() + x2, y));
            }
        }
    }
}

void ProofreadTextView::paintEvent(QPaintEvent *event) {
    QTextEdit::paintEvent(event);
    paintMarks(event->rect());
}

void ProofreadTextView::applyLook() {
    const TextSize size = Environment::textSize(this);
    QFont font = fontFor(Typography::Reading, size);
    document()->setDefaultFont(font);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // Line spacing from the reading style: about 0.3 of the point size between lines.
    const qreal spacing = std::round(0.3 * font.pointSizeF());
    m_applying = true;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(block);
    m_applying = false;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    palette.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    palette.setColor(QPalette::Highlight, Environment::color(this, ColorName::SurfaceSelection));
    palette.setColor(QPalette::HighlightedText, Environment::color(this, ColorName::TextPrimary));
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
}

bool ProofreadTextView::event(QEvent *event) {
    if (Environment::isChange(event)) {
        applyLook();
        restyle(true);
    }
    return QTextEdit::event(event);
}

bool ProofreadTextView::canUndo() const {
    return m_undo && m_undo->canUndo();
}

bool ProofreadTextView::canRedo() const {
    return m_undo && m_undo->canRedo();
}

QString ProofreadTextView::undoName() const {
    return m_undo ? m_undo->undoName() : QString();
}

QString ProofreadTextView::redoName() const {
    return m_undo ? m_undo->redoName() : QString();
}

void ProofreadTextView::undo() {
    if (m_undo)
        m_undo->undo();
}

void ProofreadTextView::redo() {
    if (m_undo)
        m_undo->redo();
}

void ProofreadTextView::keyPressEvent(QKeyEvent *event) {
    if (event == QKeySequence::Undo) {
        undo();
        return;
    }
    if (event == QKeySequence::Redo) {
        redo();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ProofreadTextView::mousePressEvent(QMouseEvent *event) {
    m_pressAt = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void ProofreadTextView::mouseReleaseEvent(QMouseEvent *event) {
    QTextEdit::mouseReleaseEvent(event);
    // A drag or a double click selects text, not a suggestion.
    if (event->button() != Qt::LeftButton || textCursor().hasSelection())
        return;
    emit markClicked(suggestionAt(event->position().toPoint()));
}

std::optional<QUuid> ProofreadTextView::suggestionAt(const QPoint &point) const {
    const QPointF inDocument(point.x() + horizontalScrollBar()->value(), point.y() + verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    if (position < 0)
        return std::nullopt;
    for (const ProofreadSuggestion &s : m_suggestions) {
        const TextRange mark = markRange(s, m_shown);
        if (mark.length() > 0 && mark.end <= m_shown.size() && position >= mark.start && position < mark.end)
            return s.id;
    }
    return std::nullopt;
}

void ProofreadTextView::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createStandardContextMenu(event->pos());
    if (!menu)
        return;
    if (m_sendTo)
        m_sendTo->addItems(menu, this);
    QPointer<QMenu> guard(menu);
    menu->exec(event->globalPos());
    delete guard.data();
}

void ProofreadTextView::insertFromMimeData(const QMimeData *source) {
    // Pasted line ends become "\n", as everywhere the page takes text in.
    if (source && source->hasText()) {
        QTextCursor cursor = textCursor();
        cursor.insertText(withLineFeeds(source->text()));
        setTextCursor(cursor);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

void ProofreadTextView::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    if (!m_focused) {
        m_focused = true;
        emit focusChanged(true);
    }
}

void ProofreadTextView::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_focused) {
        m_focused = false;
        emit focusChanged(false);
    }
}

} // namespace velmora
