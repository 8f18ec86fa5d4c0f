#include "ui/resulttextview.h"

#include "ui/environment.h"
#include "ui/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr qreal kMarkerKern = 4.0;
constexpr qreal kBulletFactor = 0.34;
// Block property that marks a list paragraph whose marker the view paints as a bullet.
constexpr int kBulletProperty = QTextFormat::UserProperty + 1;
// Block property that marks a block going on with the paragraph of the block before it: a cut,
// not a line break of the text. Kept in the block's format, so undo brings it back with the block.
constexpr int kCutProperty = QTextFormat::UserProperty + 2;

bool continues(const QTextBlock &block) {
    return block.blockFormat().hasProperty(kCutProperty) && block.previous().isValid();
}

struct Guard {
    bool &flag;
    bool previous;
    explicit Guard(bool &f) : flag(f), previous(f) { flag = true; }
    ~Guard() { flag = previous; }
};

} // namespace

std::optional<ResultTextView::BulletMarker> ResultTextView::bulletMarker(QStringView paragraph) {
    int i = 0;
    while (i < paragraph.size() && (paragraph[i] == u' ' || paragraph[i] == u'\t'))
        ++i;
    const QStringView rest = paragraph.mid(i);
    for (QStringView marker : {QStringView(u"- "), QStringView(u"* "), QStringView(u"\u2022 ")}) {
        if (rest.startsWith(marker))
            return BulletMarker{i, 1, 1};
    }
    if (rest.startsWith(u'\u30FB'))
        return BulletMarker{i, 1, 0};
    return std::nullopt;
}

QString ResultTextView::withDrawnBullets(QString text) {
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && !isBreak(text.at(end)))
            ++end;
        if (const auto found = bulletMarker(QStringView(text).sliced(start, end - start))) {
            QChar &glyph = text[start + found->indent];
            if (glyph == u'-' || glyph == u'*')
                glyph = QChar(0x2022);
        }
        start = end + 1;
    }
    return text;
}

ResultTextView::ResultTextView(QWidget *parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    // Without a trackpad's gestures a long result needs a bar to be seen as longer than the pane.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(false);
    connect(document(), &QTextDocument::contentsChange, this, &ResultTextView::contentsChanged);
    // The column's margins lie outside the viewport but point at the text all the same.
    setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setCursor(Qt::ArrowCursor);
    applyPalette();
    refresh(QString(), true);
}

ResultTextView::~ResultTextView() = default;

void ResultTextView::setResult(const QString &text, bool isStreaming) {
    m_streaming = isStreaming;
    refresh(text, false);
}

QString ResultTextView::resultText() const {
    if (m_pending)
        return *m_pending;
    if (m_styledStreaming && m_current.endsWith(QChar(kStreamingCursor)))
        return m_current.chopped(1);
    return m_current;
}

void ResultTextView::setInset(const QSizeF &inset) {
    if (inset == m_inset)
        return;
    m_inset = inset;
    applyMargins();
}

void ResultTextView::setCentered(bool centered) {
    if (centered == m_centered)
        return;
    m_centered = centered;
    applyMargins();
}

void ResultTextView::setBulletSpacing(qreal spacing) {
    if (spacing == m_bulletSpacing)
        return;
    m_bulletSpacing = spacing;
    Guard guard(m_applying);
    restyle(0, false);
}

void ResultTextView::setSendTo(std::shared_ptr<const TextMenuProvider> sendTo) {
    m_sendTo = std::move(sendTo);
}

std::optional<qreal> ResultTextView::columnWidth() const {
    if (!m_centered)
        return std::nullopt;
    return columnWidthAt(Environment::textSize(this));
}

int ResultTextView::columnWidthAt(TextSize size) {
    return int(scaledByRatio(672, pointSize(Typography::Reading, size) / 15.0, 4));
}

qreal ResultTextView::horizontalInset() const {
    return viewportMargins().left();
}

bool ResultTextView::composing() const {
    const QTextBlock block = textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

QString ResultTextView::plainContent() const {
    return textBetween(0, document()->characterCount() - 1);
}

QString ResultTextView::textBetween(int from, int to) const {
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        // The break before the block is in the range; a cut stands for no character.
        if (start > from && !continues(block))
            text += u'\n';
        const QString paragraph = block.text();
        const int first = std::max(from, start) - start;
        const int last = std::min(to, start + int(paragraph.size())) - start;
        if (last > first)
            text += QStringView(paragraph).sliced(first, last - first);
    }
    return text;
}

QString ResultTextView::selectedText() const {
    const QTextCursor cursor = textCursor();
    return textBetween(cursor.selectionStart(), cursor.selectionEnd());
}

QMimeData *ResultTextView::createMimeDataFromSelection() const {
    auto *data = new QMimeData;
    data->setText(selectedText());
    return data;
}

void ResultTextView::cutLongBlocks(QTextBlock block) {
    // What follows the end of a streaming reply may still join its last characters (a combining
    // mark, a word's next letters): its last paragraph is cut only where that much follows, and
    // shorter, so the block stays within the bound with them and the typing cursor.
    constexpr qsizetype kLookAhead = 16;
    QTextCursor cursor(document());
    for (; block.isValid(); block = block.next()) {
        if (block.length() - 1 <= DisplayCuts::kBlockLength)
            continue;
        const int start = block.position();
        QString text = block.text();
        const bool open = m_streaming && !block.next().isValid();
        QList<qsizetype> cuts;
        if (open) {
            if (text.endsWith(QChar(kStreamingCursor)))
                text.chop(1);
            cuts = DisplayCuts::of(text, DisplayCuts::kBlockLength - kLookAhead - 1);
            while (!cuts.isEmpty() && cuts.last() > text.size() - kLookAhead)
                cuts.removeLast();
        } else {
            cuts = DisplayCuts::of(text);
        }
        QTextBlockFormat format = block.blockFormat();
        format.setProperty(kCutProperty, true);
        const QTextCharFormat chars = block.charFormat();
        // From the last, so the earlier cuts' positions hold.
        std::ranges::reverse(cuts);
        for (const qsizetype cut : std::as_const(cuts)) {
            cursor.setPosition(start + int(cut));
            cursor.insertBlock(format, chars);
        }
    }
}

void ResultTextView::uncut(int from, int to) {
    QTextCursor cursor(document());
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() <= from || !block.blockFormat().hasProperty(kCutProperty))
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.clearProperty(kCutProperty);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

void ResultTextView::refresh(const QString &text, bool force) {
    const TextSize size = Environment::textSize(this);
    if (isReadOnly() != m_streaming) {
        setReadOnly(m_streaming);
        setTextInteractionFlags(m_streaming ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                            : Qt::TextEditorInteraction);
    }
    if (m_streaming && hasFocus()) {
        // Typing stops with the run's start; focus leaves on the next turn, as a click would.
        QTimer::singleShot(0, this, [this] {
            if (m_streaming && hasFocus())
                clearFocus();
        });
    }

    // Compared and appended in place: a long reply is never copied whole per token.
    const QChar mark(kStreamingCursor);
    const bool same = m_streaming ? m_current.size() == text.size() + 1 && m_current.endsWith(mark) &&
                                        QStringView(m_current).chopped(1) == text
                                  : m_current == text;
    if (!force && m_styledOnce && same && m_styledSize == size && m_styledStreaming == m_streaming) {
        m_pending.reset();
        return;
    }
    if (composing()) {
        m_pending = text;
        return;
    }
    m_pending.reset();

    const bool hadCursor = m_styledStreaming && m_current.endsWith(mark);
    const qsizetype previous = hadCursor ? m_current.size() - 1 : -1;

    Guard guard(m_applying);
    if (!force && m_styledOnce && m_styledSize == size && hadCursor &&
        QStringView(text).startsWith(QStringView(m_current).first(previous))) {
        // Append: replace the old cursor with the new tail and, while streaming, the cursor. The
        // run's end only drops the cursor: the text shown is never set again whole.
        const QStringView tail = QStringView(text).sliced(previous);
        QTextCursor cursor(document());
        // The old typing cursor is the document's last character.
        const int at = document()->characterCount() - 2;
        // Restyled from the block that grew: a cut before the old end changes its format too.
        const int grown = document()->findBlock(at).position();
        cursor.beginEditBlock();
        cursor.setPosition(at);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        QTextCharFormat base;
        base.setFont(fontFor(Typography::Reading, size));
        base.setForeground(Environment::color(this, ColorName::TextPrimary));
        cursor.insertText(m_streaming ? tail.toString() + mark : tail.toString(), base);
        // The tail's own line breaks start paragraphs, though they copy the format of a cut block.
        uncut(at, document()->characterCount() - 1);
        // The paragraph that grew is laid out in the blocks past its last cut only.
        cutLongBlocks(document()->findBlock(at));
        cursor.endEditBlock();
        m_current.chop(1);
        m_current.append(tail);
        if (m_streaming)
            m_current.append(mark);
        m_styledStreaming = m_streaming;
        restyle(grown, false);
        if (m_streaming) {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        } else {
            // Undo is kept only for the user's own edits, once the run is over.
            document()->setUndoRedoEnabled(true);
        }
        return;
    }

    const QString shown = m_streaming ? text + mark : text;
    document()->setUndoRedoEnabled(false);
    document()->setDefaultFont(fontFor(Typography::Reading, size));
    if (force || m_current != shown) {
        // Replace: no undo step may lead back across a programmatic change. Set in one edit on an
        // empty document, cuts and all, the text is laid out from the top a bounded step a turn.
        document()->setPlainText(QString());
        applyMargins();
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.insertText(shown);
        cutLongBlocks(document()->firstBlock());
        cursor.endEditBlock();
        m_current = shown;
    }
    m_styledSize = size;
    m_styledStreaming = m_streaming;
    m_styledOnce = true;
    applyMargins();
    restyle(0, false);
    // Undo is kept only for the user's own edits, once the run is over.
    document()->setUndoRedoEnabled(!m_streaming);
    if (m_streaming)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ResultTextView::restyle(int from, bool joinUserEdit) {
    QTextDocument *doc = document();
    const TextSize size = m_styledSize;
    const QFont font = fontFor(Typography::Reading, size);
    const QColor text = Environment::color(this, ColorName::TextPrimary);

    QTextCharFormat base;
    base.setFont(font);
    base.setForeground(text);
    QTextCharFormat marker = base;
    marker.setForeground(QColor(0, 0, 0, 0));
    marker.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    marker.setFontLetterSpacing(kMarkerKern);
    QTextCharFormat cursorFormat = base;
    cursorFormat.setForeground(Environment::color(this, ColorName::Accent));

    QTextBlockFormat baseBlock;
    baseBlock.setLineHeight(lineSpacing(Typography::Reading, size), QTextBlockFormat::LineDistanceHeight);

    const QFontMetricsF metrics(font);
    const qreal tabStop = doc->defaultTextOption().tabStopDistance();
    const int length = doc->characterCount() - 1;
    const bool endsWithCursor = m_styledStreaming && m_current.endsWith(QChar(kStreamingCursor));

    QTextCursor cursor(doc);
    // Only what differs is written, so restyling styled text changes nothing (and adds nothing to
    // the undo history of a user's edit).
    auto applyChar = [&](int start, int end, const QTextCharFormat &format) {
        if (start >= end)
            return;
        QTextBlock block = doc->findBlock(start);
        bool same = true;
        for (; block.isValid() && block.position() < end && same; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int fStart = fragment.position();
                const int fEnd = fStart + fragment.length();
                if (fEnd <= start || fStart >= end)
                    continue;
                if (fragment.charFormat() != format) {
                    same = false;
                    break;
                }
            }
        }
        if (same)
            return;
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    };

    QTextBlock block = doc->findBlock(std::clamp(from, 0, std::max(0, length)));
    if (!block.isValid())
        block = doc->firstBlock();
    // The hanging indent of the list paragraph the block goes on with, if any.
    std::optional<qreal> listIndent;
    if (continues(block)) {
        QTextBlock head = block.previous();
        while (continues(head))
            head = head.previous();
        if (head.blockFormat().hasProperty(kBulletProperty))
            listIndent = head.blockFormat().leftMargin();
    }
    if (joinUserEdit)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    for (; block.isValid(); block = block.next()) {
        const QString paragraph = block.text();
        const int start = block.position();
        const int end = start + int(paragraph.size());
        QTextBlockFormat wanted = baseBlock;
        // A piece of a cut paragraph is never a list paragraph of its own.
        const bool piece = continues(block);
        if (!piece)
            listIndent.reset();
        const auto found = piece ? std::nullopt : bulletMarker(paragraph);
        if (found) {
            const int markerStart = start + found->indent;
            const int markerEnd = markerStart + found->glyphLength;
            applyChar(start, markerStart, base);
            applyChar(markerStart, markerEnd, marker);
            applyChar(markerEnd, end, base);
            qreal indent = 0;
            for (int i = 0; i < found->indent; ++i) {
                if (paragraph[i] == u'\t')
                    indent = (std::floor(indent / tabStop) + 1) * tabStop;
                else
                    indent += metrics.horizontalAdvance(paragraph[i]);
            }
            indent += metrics.horizontalAdvance(paragraph.mid(found->indent, found->glyphLength)) + kMarkerKern;
            indent += metrics.horizontalAdvance(paragraph.mid(found->indent + found->glyphLength, found->gap));
            wanted.setLeftMargin(indent);
            wanted.setTextIndent(-indent);
            wanted.setProperty(kBulletProperty, true);
            listIndent = indent;
        } else {
            applyChar(start, end, base);
            if (listIndent)
                wanted.setLeftMargin(*listIndent);
        }
        if (piece)
            wanted.setProperty(kCutProperty, true);
        // A list paragraph's spacing follows its last piece.
        if (listIndent && !continues(block.next()))
            wanted.setBottomMargin(m_bulletSpacing);
        if (endsWithCursor && !block.next().isValid() && end > start)
            applyChar(end - 1, end, cursorFormat);
        if (block.blockFormat() != wanted) {
            cursor.setPosition(start);
            cursor.setBlockFormat(wanted);
        }
    }
    cursor.endEditBlock();
    setCurrentCharFormat(base);
}

void ResultTextView::applyMargins() {
    // The room beside the scroll bar, as the scroll area lays it out.
    const QScrollBar *bar = verticalScrollBar();
    const bool barShown = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                          (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->minimum() < bar->maximum());
    const int room = contentsRect().width() - (barShown ? bar->sizeHint().width() : 0);
    // Centred as a column of fractional margins would be drawn: the odd pixel on the left.
    int left = int(std::round(m_inset.width()));
    int right = left;
    if (auto column = columnWidth()) {
        const int free = room - int(*column);
        left = std::max(left, (free + 1) / 2);
        right = std::max(right, free / 2);
    }
    if (const QMargins margins = viewportMargins(); margins.left() != left || margins.right() != right)
        setViewportMargins(left, 0, right, 0);

    // The top and bottom insets scroll with the text.
    QTextFrame *root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const qreal vertical = m_inset.height();
    if (format.leftMargin() == 0 && format.rightMargin() == 0 && format.topMargin() == vertical &&
        format.bottomMargin() == vertical)
        return;
    format.setLeftMargin(0);
    format.setRightMargin(0);
    format.setTopMargin(vertical);
    format.setBottomMargin(vertical);
    const bool undo = document()->isUndoRedoEnabled();
    const int steps = document()->availableUndoSteps();
    Guard guard(m_applying);
    root->setFrameFormat(format);
    // A margin change is layout, not an edit: it must not become an undo step of the user's.
    if (undo && document()->availableUndoSteps() != steps) {
        document()->setUndoRedoEnabled(false);
        document()->setUndoRedoEnabled(true);
    }
}

void ResultTextView::contentsChanged(int position, int, int added) {
    if (m_applying)
        return;
    if (m_streaming || !m_styledOnce)
        return;
    if (!composing()) {
        // Bullets follow the edit; the restyle becomes part of the user's own undo step. A block
        // the user's line break starts copies the format of the one it split, cut or not.
        Guard guard(m_applying);
        if (m_typing) {
            QTextCursor cursor(document());
            cursor.joinPreviousEditBlock();
            uncut(position, position + added);
            cursor.endEditBlock();
        }
        restyle(0, true);
    }
    m_current = plainContent();
    emit edited(m_current);
}

void ResultTextView::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    applyMargins();
}

bool ResultTextView::keyAtCut(QKeyEvent *event) {
    QTextCursor cursor = textCursor();
    if (isReadOnly() || cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    const bool atStart = cursor.position() == block.position() && continues(block);
    const bool atEnd = cursor.position() == block.position() + block.length() - 1 && continues(block.next());
    if (!atStart && !atEnd)
        return false;
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        // A line break at a cut makes the cut one: no empty line beside it.
        const QTextBlock cut = atStart ? block : block.next();
        cursor.setPosition(cut.position());
        QTextBlockFormat format = cut.blockFormat();
        format.clearProperty(kCutProperty);
        cursor.setBlockFormat(format);
        setTextCursor(cursor);
        ensureCursorVisible();
        return true;
    }
    // Backspace and Delete take the character beside the cut, which stands for none.
    if (atStart && event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        cursor.setPosition(cursor.position() - 1);
    else if (atEnd && event->matches(QKeySequence::Delete))
        cursor.setPosition(cursor.position() + 1);
    else
        return false;
    setTextCursor(cursor);
    return false;
}

void ResultTextView::keyPressEvent(QKeyEvent *event) {
    if (keyAtCut(event))
        return;
    // Undo and redo bring back blocks as they were; any other key's line break is the user's.
    const bool history = event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
    const bool previous = m_typing;
    m_typing = !history;
    QTextEdit::keyPressEvent(event);
    m_typing = previous;
}

void ResultTextView::inputMethodEvent(QInputMethodEvent *event) {
    Guard typing(m_typing);
    QTextEdit::inputMethodEvent(event);
}

void ResultTextView::insertFromMimeData(const QMimeData *source) {
    Guard typing(m_typing);
    QTextEdit::insertFromMimeData(source);
}

bool ResultTextView::forwardFromMargin(QEvent *event) {
    const QRect text = viewport()->geometry();
    const QMargins margins = viewportMargins();
    const QRect column = text.adjusted(-margins.left(), 0, margins.right(), 0);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        const bool onMargin = column.contains(at) && !text.contains(at);
        if (!onMargin && !m_marginPress)
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            m_marginPress = true;
        else if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
            m_marginPress = false;
        QMouseEvent moved(mouse->type(), mouse->position() - text.topLeft(), mouse->scenePosition(),
                          mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                          mouse->pointingDevice());
        viewportEvent(&moved);
        event->setAccepted(moved.isAccepted());
        return true;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint at = wheel->position().toPoint();
        if (!column.contains(at) || text.contains(at))
            return false;
        QWheelEvent moved(wheel->position() - text.topLeft(), wheel->globalPosition(), wheel->pixelDelta(),
                          wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                          wheel->source(), wheel->pointingDevice());
        viewportEvent(&moved);
        event->setAccepted(moved.isAccepted());
        return true;
    }
    case QEvent::ContextMenu: {
        auto *menu = static_cast<QContextMenuEvent *>(event);
        if (menu->reason() != QContextMenuEvent::Mouse || !column.contains(menu->pos()) || text.contains(menu->pos()))
            return false;
        QContextMenuEvent moved(menu->reason(), menu->pos() - text.topLeft(), menu->globalPos(), menu->modifiers());
        viewportEvent(&moved);
        return true;
    }
    default: return false;
    }
}

bool ResultTextView::event(QEvent *event) {
    // The column's margins are set for a new size before the viewport takes it: one layout.
    if (event->type() == QEvent::Resize)
        applyMargins();
    // Beside the column the text is pointed at, scrolled and selected as within it.
    if (forwardFromMargin(event))
        return event->isAccepted();
    if (Environment::isChange(event)) {
        applyPalette();
        // A new text size or colour scheme restyles everything, the typing cursor kept at the end.
        refresh(resultText(), true);
    }
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
    return QTextEdit::event(event);
}

void ResultTextView::applyPalette() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    palette.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    palette.setColor(QPalette::Highlight, Environment::color(this, ColorName::SurfaceSelection));
    palette.setColor(QPalette::HighlightedText, Environment::color(this, ColorName::TextPrimary));
    if (palette != this->palette())
        setPalette(palette);
}

QList<QRectF> ResultTextView::bulletRects() const {
    QList<QRectF> rects;
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // Only the blocks on screen: from the one at the top edge of the viewport.
    const int top = layout->hitTest(QPointF(0, verticalScrollBar()->value()), Qt::FuzzyHit);
    QTextBlock first = top >= 0 ? document()->findBlock(top) : document()->firstBlock();
    if (first.isValid() && first.previous().isValid())
        first = first.previous();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(kBulletProperty))
            continue;
        const QRectF bounds = layout->blockBoundingRect(block).translated(offset);
        if (bounds.bottom() < 0)
            continue;
        if (bounds.top() > viewport()->height())
            break;
        const auto found = bulletMarker(block.text());
        const QTextLayout *text = block.layout();
        if (!found || !text || text->lineCount() == 0)
            continue;
        // The bullet sits on the first line only, centred on the marker's own advance.
        const QTextLine line = text->lineAt(0);
        const qreal x0 = line.cursorToX(found->indent);
        const qreal x1 = line.cursorToX(found->indent + found->glyphLength);
        const QTextCharFormat format = block.begin().atEnd() ? QTextCharFormat() : [&] {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() + fragment.length() > block.position() + found->indent)
                    return fragment.charFormat();
            }
            return QTextCharFormat();
        }();
        const qreal pixelSize = format.font().pixelSize() > 0 ? format.font().pixelSize() : 0;
        const qreal d = pixelSize > 0 ? std::round(pixelSize * kBulletFactor) : 5;
        // Qt reports descent as a positive distance below the baseline: the glyph box is
        // ascent + descent high.
        const qreal lineHeight = line.ascent() + line.descent();
        const QPointF origin = text->position() + offset;
        const qreal x = origin.x() + (x0 + x1 - kMarkerKern - d) / 2;
        const qreal y = origin.y() + line.y() + (lineHeight - d) / 2;
        rects.append(QRectF(x, y, d, d));
    }
    return rects;
}

void ResultTextView::paintEvent(QPaintEvent *event) {
    QTextEdit::paintEvent(event);
    const QList<QRectF> bullets = bulletRects();
    if (bullets.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Environment::color(this, ColorName::TextTertiary));
    for (const QRectF &rect : bullets)
        painter.drawEllipse(rect);
}

void ResultTextView::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createStandardContextMenu(event->pos());
    if (!menu)
        return;
    if (m_sendTo)
        m_sendTo->addItems(menu, this);
    QPointer<QMenu> guard(menu);
    menu->exec(event->globalPos());
    delete guard.data();
}

void ResultTextView::setFocused(bool focused) {
    if (focused == m_focused)
        return;
    m_focused = focused;
    emit focusChanged(focused);
}

void ResultTextView::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: setFocused(true); return;
    default:
        // The window or a menu handing focus back keeps a focus the user gave; otherwise focus is
        // taken only by a click or a key press, never by code.
        if (m_focused)
            return;
        QTimer::singleShot(0, this, [this] {
            if (!m_focused && hasFocus())
                clearFocus();
        });
        return;
    }
}

void ResultTextView::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    setFocused(false);
}

} // namespace velmora
