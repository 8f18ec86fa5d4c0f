#include "notes/columntextview.h"

#include "notes/notedocumentlayout.h"
#include "notes/noteeditorfocus.h"
#include "notes/notelistediting.h"
#include "notes/noteparagraphmenuitems.h"
#include "notes/notepieces.h"
#include "notes/notestyler.h"
#include "platform/urlopener.h"
#include "ui/environment.h"
#include "ui/resulttextview.h"
#include "ui/typography.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using Range = NoteMarkdown::Range;

// About a frame: what a change waits to be shown before the work left for later goes on.
constexpr int kFrame = 16;

// The numbers of numbered items: the mark's font with figures of one width.
QFont numberFont(const QFont &markFont) {
    QFont digits = markFont;
    digits.setStyleHint(QFont::Monospace);
    return digits;
}

QString withLineFeeds(QString text) {
    // Most texts hold none of the others: a pasted megabyte is read once, not copied four times.
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }))
        return text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

bool onlyModifiers(const QKeyEvent *event, Qt::KeyboardModifiers wanted) {
    // The keypad flag comes with Return on the number pad; it does not change the key's meaning.
    return (event->modifiers() & ~Qt::KeypadModifier) == wanted;
}

// Ctrl+G and Ctrl+Shift+G step through the matches wherever the desktop's bindings leave them.
std::optional<bool> findAgainKey(const QKeyEvent *event) {
    if (event->matches(QKeySequence::FindPrevious) ||
        (event->key() == Qt::Key_G && onlyModifiers(event, Qt::ControlModifier | Qt::ShiftModifier)))
        return true;
    if (event->matches(QKeySequence::FindNext) ||
        (event->key() == Qt::Key_G && onlyModifiers(event, Qt::ControlModifier)))
        return false;
    return std::nullopt;
}

bool isEmphasisKey(const QKeyEvent *event) {
    return onlyModifiers(event, Qt::ControlModifier) && (event->key() == Qt::Key_B || event->key() == Qt::Key_I);
}

} // namespace

// One change of characters: what stood at start before and what stands there after. Typing of
// one generation (no caret move, no other edit between) grows the same step.
class ColumnTextView::Step : public QUndoCommand {
public:
    Step(ColumnTextView *view, qsizetype start, QString removed, QString added, bool typing, quint64 generation,
         StepName name)
        : m_view(view), m_start(start), m_removed(std::move(removed)), m_added(std::move(added)), m_typing(typing),
          m_generation(generation), m_name(std::move(name)) {}

    // Asked when the menu shows, so a change of language names it anew.
    QString name() const { return m_name ? m_name() : QString(); }

    void undo() override { m_view->replace(m_start, m_added.size(), m_removed, {m_start + m_removed.size(), 0}); }
    void redo() override {
        if (m_first) {
            m_first = false;
            return;
        }
        m_view->replace(m_start, m_removed.size(), m_added, {m_start + m_added.size(), 0});
    }
    int id() const override { return m_typing ? 1 : -1; }
    bool mergeWith(const QUndoCommand *command) override {
        const auto *other = static_cast<const Step *>(command);
        if (other->m_generation != m_generation)
            return false;
        const bool inserting = m_removed.isEmpty() && other->m_removed.isEmpty();
        if (inserting && other->m_start == m_start + m_added.size()) {
            m_added += other->m_added;
            return true;
        }
        const bool deleting = m_added.isEmpty() && other->m_added.isEmpty();
        if (deleting && other->m_start + other->m_removed.size() == m_start) {
            m_start = other->m_start;
            m_removed.prepend(other->m_removed);
            return true;
        }
        if (deleting && other->m_start == m_start) {
            m_removed += other->m_removed;
            return true;
        }
        return false;
    }

private:
    ColumnTextView *m_view;
    qsizetype m_start;
    QString m_removed;
    QString m_added;
    bool m_typing;
    quint64 m_generation;
    StepName m_name;
    bool m_first = true;
};

ColumnTextView::ColumnTextView(NoteEditorFocus &focus, QWidget *parent)
    : QTextEdit(parent), m_focus(focus), m_undo(new QUndoStack(this)), m_pending(document()) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The view keeps the history itself, so formats never become steps.
    document()->setUndoRedoEnabled(false);
    // Set before anything listens to the document: it reports the whole text as changed.
    document()->setDocumentLayout(makeNoteDocumentLayout(document()));
    document()->setDocumentMargin(0);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // The accessory stays level with the first line as its look and place change.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this, &ColumnTextView::placeAccessory);
    connect(document(), &QTextDocument::contentsChange, this, &ColumnTextView::contentsChanged);
    // Emitted once a change is laid out.
    connect(document(), &QTextDocument::contentsChanged, this, &ColumnTextView::settlePieces);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ColumnTextView::cursorMoved);
    connect(this, &QTextEdit::selectionChanged, this, &ColumnTextView::cursorMoved);
    connect(m_undo, &QUndoStack::canUndoChanged, this, &QTextEdit::undoAvailable);
    connect(m_undo, &QUndoStack::canRedoChanged, this, &QTextEdit::redoAvailable);
    m_textSize = Environment::textSize(this);
    restyling([this] { document()->setDefaultFont(NoteStyler::bodyFont(m_textSize)); });
    applyPalette();
}

ColumnTextView::~ColumnTextView() {
    m_undo->disconnect(this);
    if (m_focus.current() == this && m_focused)
        m_focus.setFocused(false);
    m_focus.release(this);
}

void ColumnTextView::restyling(const std::function<void()> &restyle) {
    ++m_quiet;
    restyle();
    --m_quiet;
}

void ColumnTextView::settlePieces() {
    if (!m_unsettled || m_quiet > 0 || m_settling)
        return;
    const Range range = *m_unsettled;
    m_unsettled.reset();
    // What the view shows is hit-tested only when a long paragraph's breaks move: a key that
    // keeps its piece's breaks, or a paragraph too short for pieces, needs no look at it.
    settlePiecesOver(range, [this] { return seenUpTo(); });
}

void ColumnTextView::settlePiecesOver(Range range, const std::function<qsizetype()> &upTo) {
    QList<Range> rest;
    changePieces([&](const NotePieces::Restyle &restyle) {
        // The blocks not laid out yet are settled as each slice of them is.
        const NotePieces::Settled settled =
            NotePieces::settle(document(), m_text, range, restyle, upTo, m_pending.range());
        rest = settled.rest;
        return settled.changed;
    });
    // The lines further down when they come into view: a cursor over each stretch follows the
    // edits made meanwhile. Text that repeats itself can wrap anew to its paragraph's end after a
    // key, which is a whole paragraph's layout, as Qt's own would be.
    for (const Range &stretch : rest) {
        QTextCursor place(document());
        place.setPosition(int(std::min(stretch.location, m_text.size())));
        place.setPosition(int(std::min(stretch.end(), m_text.size())), QTextCursor::KeepAnchor);
        m_rest.append(place);
    }
    if (!m_rest.isEmpty())
        m_restTimer.start(0, this);
}

qsizetype ColumnTextView::seenUpTo() const {
    // What the view shows and a screen below it.
    return cursorForPosition(QPoint(viewport()->width() - 1, 2 * viewport()->height())).position();
}

void ColumnTextView::settleRestInView() {
    if (m_settling || m_rest.isEmpty())
        return;
    const qsizetype seen = seenUpTo();
    const auto byStart = [](const QTextCursor &a, const QTextCursor &b) {
        return a.selectionStart() < b.selectionStart();
    };
    std::sort(m_rest.begin(), m_rest.end(), byStart);
    while (!m_rest.isEmpty() && m_rest.constFirst().selectionStart() <= seen) {
        const QTextCursor stretch = m_rest.takeFirst();
        settlePiecesOver({stretch.selectionStart(), stretch.selectionEnd() - stretch.selectionStart()},
                         [seen] { return seen; });
        std::sort(m_rest.begin(), m_rest.end(), byStart);
    }
}

void ColumnTextView::piecesReflowed(Range range) {
    if (range.length <= 0 || m_settling)
        return; // pieces just put at lines' ends are restyled as they were
    if (m_unsettled) {
        const qsizetype from = std::min(m_unsettled->location, range.location);
        m_unsettled = Range{from, std::max(m_unsettled->end(), range.end()) - from};
    } else {
        m_unsettled = range;
    }
}

void ColumnTextView::realignPieces() {
    if (m_settling)
        return;
    m_unsettled.reset();
    m_rest.clear();
    m_restTimer.stop();
    changePieces([&](const NotePieces::Restyle &restyle) {
        return NotePieces::realign(document(), m_text, restyle, m_pending.range());
    });
    m_pieceWidth = document()->pageSize().width();
}

void ColumnTextView::insertLarge(QTextCursor &cursor, const QString &text) {
    if (text.size() < NotePendingLayout::kLarge) {
        cursor.insertText(text);
        return;
    }
    // The edit is reported, and laid out, once it ends: by then only its end is to be laid out.
    const qsizetype from = cursor.selectionStart();
    const NotePendingLayout::Form form = NotePendingLayout::form(text);
    cursor.beginEditBlock();
    m_insertion = text;
    cursor.insertText(form.document);
    if (form.later)
        m_pending.defer({from + form.later->location, form.later->length});
    cursor.endEditBlock();
    m_insertion.reset();
    // The first slice waits for the frame that shows the insertion's end.
    if (m_pending.range())
        m_pendingTimer.start(kFrame, this);
}

void ColumnTextView::showPendingSlice() {
    if (!m_pending.range()) {
        m_pendingTimer.stop();
        return;
    }
    // The slice may lie above what the view shows, which is to stay where it is.
    keepingView([this] {
        // Its look and breaks are made before it is laid out: nothing of it is left to settle after.
        const std::optional<Range> unsettled = m_unsettled;
        ++m_quiet;
        // Its line separators become breaks, rewriting it (a selection in it, a match found there,
        // stays).
        Range slice;
        keepingSelection([&] {
            slice = m_pending.takeSlice();
            return true;
        });
        emit pendingShown(slice);
        // From the piece before it, so that the pieces break where the whole paragraph's lines end.
        settlePiecesOver(slice, [end = slice.end()] { return end; });
        m_pending.show(slice);
        document()->markContentsDirty(int(slice.location), int(slice.length));
        --m_quiet;
        m_unsettled = unsettled;
    });
    if (!m_pending.range()) {
        m_pendingTimer.stop();
        emit laidOutWhole();
    } else {
        m_pendingTimer.start(0, this);
    }
}

void ColumnTextView::keepingView(const std::function<void()> &change) {
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const auto top = [&](int position) {
        const QTextBlock block = document()->findBlock(position);
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        return layout->blockBoundingRect(block).top() + (line.isValid() ? line.y() : 0);
    };
    QTextCursor anchor(document());
    anchor.setPosition(firstVisibleBlock().position());
    const qreal before = top(anchor.position());
    const int value = verticalScrollBar()->value();
    change();
    // Qt tells the view the document's new height on a later turn; it is needed now.
    emit layout->documentSizeChanged(layout->documentSize());
    // A document grown shorter has pulled the view up to its new end already: from where it was.
    QScrollBar *bar = verticalScrollBar();
    const int from = bar->value() < value && bar->value() == bar->maximum() ? value : bar->value();
    if (const int moved = int(std::round(top(anchor.position()) - before)); moved != 0 || from != bar->value())
        bar->setValue(from + moved);
}

void ColumnTextView::changePieces(const std::function<bool(const NotePieces::Restyle &)> &change) {
    ++m_quiet;
    keepingSelection([&] {
        return change([this](Range range) {
            // A break made among the blocks not laid out yet would show the block it splits off.
            m_pending.keepHidden();
            emit piecesChanged(range);
        });
    });
    --m_quiet;
}

void ColumnTextView::keepingSelection(const std::function<bool()> &change) {
    // A break put in or taken out in place of a space moves a caret just before that space past
    // it: the selection is put back as it was, the same offsets of the same text.
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    m_settling = true;
    if (change() && (textCursor().anchor() != anchor || textCursor().position() != position)) {
        QTextCursor restored(document());
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    m_settling = false;
}

void ColumnTextView::load(const QString &text) {
    m_undo->clear();
    ++m_generation;
    m_cursorPlaced = false;
    ++m_quiet;
    m_text = withLineFeeds(text);
    m_unsettled.reset();
    m_rest.clear();
    m_restTimer.stop();
    m_pending.clear();
    m_pendingTimer.stop();
    // A long paragraph goes in as pieces already: laid out whole first, it would cost what the
    // pieces save. realignPieces() puts their breaks at lines' ends once the text is styled.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.insertText(NotePieces::provisional(m_text));
    --m_quiet;
    QTextCursor start(document());
    setTextCursor(start);
    m_caret = 0;
    m_caretEmpty = true;
    verticalScrollBar()->setValue(0);
}

bool ColumnTextView::isComposing() const {
    const QTextLayout *layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

void ColumnTextView::commitComposition() {
    if (!isComposing())
        return;
    const QString composed = textCursor().block().layout()->preeditAreaText();
    QInputMethodEvent commit;
    commit.setCommitString(composed);
    QCoreApplication::sendEvent(this, &commit);
    // The input method forgets what it held: its text is in the note now.
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
}

Range ColumnTextView::selection() const {
    const QTextCursor c = textCursor();
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

// MARK: - Changes

void ColumnTextView::contentsChanged(int position, int removed, int added) {
    if (m_quiet > 0)
        return;
    const qsizetype docLength = document()->characterCount() - 1;
    qsizetype start = position;
    qsizetype oldEnd = qsizetype(position) + removed;
    qsizetype newEnd = qsizetype(position) + added;
    QString window;
    const bool local =
        start >= 0 && oldEnd <= m_text.size() && newEnd <= docLength && docLength - newEnd == m_text.size() - oldEnd;
    if (local && m_insertion && m_insertion->size() == newEnd - start) {
        // Some of its line breaks are breaks between pieces, where the text has spaces.
        window = *m_insertion;
    } else if (local) {
        QTextCursor c(document());
        c.setPosition(int(start));
        c.setPosition(int(newEnd), QTextCursor::KeepAnchor);
        window = withLineFeeds(c.selectedText());
    } else {
        // Qt reported a window that does not line up with the text: compare the whole of it.
        start = 0;
        oldEnd = m_text.size();
        window = withLineFeeds(document()->toRawText());
        newEnd = window.size();
    }
    const qsizetype windowStart = start;
    // In a window of the whole text, a break before or after the change may be one between the
    // pieces of a long paragraph: the space it stands for.
    const auto same = [&](qsizetype old, qsizetype now) {
        const QChar c = window.at(now - windowStart);
        return m_text.at(old) == c || (!local && c == u'\n' && m_text.at(old) == u' ');
    };
    while (start < oldEnd && start < newEnd && same(start, start))
        ++start;
    while (oldEnd > start && newEnd > start && same(oldEnd - 1, newEnd - 1)) {
        --oldEnd;
        --newEnd;
    }
    if (oldEnd == start && newEnd == start)
        return;
    const QString replaced = m_text.mid(start, oldEnd - start);
    const QString replacement = window.mid(start - windowStart, newEnd - start);
    m_text.replace(start, oldEnd - start, replacement);
    piecesReflowed({start, std::max<qsizetype>(replacement.size(), 1)});
    if (!m_replaying) {
        const bool typing =
            !m_applying && !replacement.contains(u'\n') && (replaced.isEmpty() || replacement.isEmpty());
        if (!typing || replacement.contains(u'\n'))
            ++m_generation;
        m_undo->push(new Step(this, start, replaced, replacement, typing, m_generation,
                              m_applying ? m_applyingName : StepName()));
        if (!typing)
            ++m_generation;
        m_expectedCaret = start + replacement.size();
    }
    emit edited(start, oldEnd - start, replacement.size());
}

void ColumnTextView::replace(qsizetype start, qsizetype length, const QString &text, Range selection) {
    m_replaying = true;
    QTextCursor c(document());
    c.setPosition(int(std::min(start, m_text.size())));
    c.setPosition(int(std::min(start + length, m_text.size())), QTextCursor::KeepAnchor);
    insertLarge(c, text);
    m_replaying = false;
    ++m_generation;
    QTextCursor caret(document());
    caret.setPosition(int(std::min(selection.location, m_text.size())));
    caret.setPosition(int(std::min(selection.end(), m_text.size())), QTextCursor::KeepAnchor);
    setTextCursor(caret);
}

void ColumnTextView::undo() {
    if (isComposing() || isReadOnly())
        return;
    m_undo->undo();
}

void ColumnTextView::redo() {
    if (isComposing() || isReadOnly())
        return;
    m_undo->redo();
}

bool ColumnTextView::canUndo() const {
    return m_undo->canUndo();
}

bool ColumnTextView::canRedo() const {
    return m_undo->canRedo();
}

QString ColumnTextView::undoName() const {
    const int index = m_undo->index();
    const auto *step = index > 0 ? static_cast<const Step *>(m_undo->command(index - 1)) : nullptr;
    return step ? step->name() : QString();
}

QString ColumnTextView::redoName() const {
    const auto *step = static_cast<const Step *>(m_undo->command(m_undo->index()));
    return step ? step->name() : QString();
}

bool ColumnTextView::apply(const NoteEdit &edit, StepName name) {
    if (isComposing() || isReadOnly())
        return false;
    if (edit.range.location < 0 || edit.range.end() > m_text.size())
        return false;
    m_applying = true;
    m_applyingName = std::move(name);
    ++m_generation;
    QTextCursor c(document());
    c.beginEditBlock();
    c.setPosition(int(edit.range.location));
    c.setPosition(int(edit.range.end()), QTextCursor::KeepAnchor);
    c.insertText(edit.replacement);
    c.endEditBlock();
    m_applying = false;
    m_applyingName = {};
    ++m_generation;
    QTextCursor selected(document());
    selected.setPosition(int(std::min(edit.selection.location, m_text.size())));
    selected.setPosition(int(std::min(edit.selection.end(), m_text.size())), QTextCursor::KeepAnchor);
    m_adjusting = true; // the edit's own selection stands as given
    setTextCursor(selected);
    m_adjusting = false;
    m_caret = selected.position();
    m_caretEmpty = !selected.hasSelection();
    ensureCursorVisible();
    return true;
}

void ColumnTextView::toggleEmphasis(bool italic) {
    if (isComposing())
        return;
    apply(NoteBlockFormatting::toggleEmphasis(italic, m_text, selection()), [italic] {
        return italic ? QCoreApplication::translate("Notes", "Italic", "Format menu item")
                      : QCoreApplication::translate("Notes", "Bold", "Format menu item");
    });
}

void ColumnTextView::applyBlock(std::optional<NoteBlockFormatting::Block> block) {
    if (isReadOnly() || isComposing())
        return;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    apply(block ? NoteBlockFormatting::apply(*block, m_text, selection())
                : NoteBlockFormatting::insertDivider(m_text, selection()),
          [block] { return block ? NoteParagraphMenuItems::title(*block) : NoteParagraphMenuItems::dividerTitle(); });
}

// MARK: - The caret and hidden markers

void ColumnTextView::cursorMoved() {
    if (m_settling)
        return; // the breaks between pieces moved, not the caret
    const QTextCursor c = textCursor();
    if (!m_adjusting && !c.hasSelection() && !isComposing() && m_quiet == 0) {
        const qsizetype location = c.position();
        if (location < m_text.size()) {
            if (const auto hidden = NoteStyler::hiddenRunAt(document(), location)) {
                const QTextBlock paragraph = document()->findBlock(int(hidden->location));
                qsizetype target = hidden->end();
                // Stepping left over a list or quote marker leaves the line.
                if (m_caretEmpty && m_caret == hidden->end() && paragraph.position() == hidden->location &&
                    hidden->location > 0)
                    target = hidden->location - 1;
                if (target != location) {
                    QTextCursor moved(document());
                    moved.setPosition(int(target));
                    m_adjusting = true;
                    setTextCursor(moved);
                    m_adjusting = false;
                }
            }
        }
    }
    // A caret taken where the text is not laid out yet (a match found there, say) has it laid out
    // up to there at once.
    while (m_quiet == 0 && m_pending.contains(textCursor().position()))
        showPendingSlice();
    const QTextCursor now = textCursor();
    if (now.position() != m_expectedCaret)
        ++m_generation; // a move of the caret ends the typing step
    m_expectedCaret = -1;
    m_caret = now.position();
    m_caretEmpty = !now.hasSelection();
}

// MARK: - Keys

bool ColumnTextView::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Bold and italic belong to the editor, over the window's own shortcuts on the same keys.
        auto *key = static_cast<QKeyEvent *>(event);
        if (isEmphasisKey(key) && !isReadOnly()) {
            event->accept();
            return true;
        }
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) || key->matches(QKeySequence::Find) ||
            findAgainKey(key)) {
            event->accept();
            return true;
        }
    }
    if (Environment::isChange(event)) {
        const bool handled = QTextEdit::event(event);
        applyPalette();
        return handled;
    }
    return QTextEdit::event(event);
}

bool ColumnTextView::handleListKey(QKeyEvent *event) {
    // A long paragraph is plain text, its list markers too: its keys edit as they do in text.
    if (NotePieces::isLong(textCursor().block(), m_text))
        return false;
    const Range sel = selection();
    std::optional<NoteEdit> edit;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onlyModifiers(event, Qt::NoModifier) && sel.length == 0)
        edit = NoteListEditing::continueList(m_text, sel.location);
    else if (key == Qt::Key_Backspace && onlyModifiers(event, Qt::NoModifier) && sel.length == 0)
        edit = NoteListEditing::removeMarker(m_text, sel.location);
    else if (key == Qt::Key_Tab && onlyModifiers(event, Qt::NoModifier))
        edit = NoteListEditing::indent(m_text, sel, false);
    else if (key == Qt::Key_Backtab)
        edit = NoteListEditing::indent(m_text, sel, true);
    return edit && apply(*edit);
}

void ColumnTextView::keyPressEvent(QKeyEvent *event) {
    if (isComposing()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    if (isEmphasisKey(event) && !isReadOnly()) {
        toggleEmphasis(event->key() == Qt::Key_I);
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        emit findRequested();
        return;
    }
    if (const auto backwards = findAgainKey(event)) {
        emit findNextRequested(*backwards);
        return;
    }
    if (event->key() == Qt::Key_Escape && onlyModifiers(event, Qt::NoModifier)) {
        clearFocus();
        emit escaped();
        return;
    }
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onlyModifiers(event, Qt::ShiftModifier)) {
        // A line feed, never the line separator Qt would put there: the store sees lines as the
        // editor does.
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    if (handleListKey(event))
        return;
    if (stepWordAcrossPieces(event))
        return;
    QTextEdit::keyPressEvent(event);
}

bool ColumnTextView::stepWordAcrossPieces(QKeyEvent *event) {
    const bool moving =
        event->matches(QKeySequence::MoveToNextWord) || event->matches(QKeySequence::MoveToPreviousWord) ||
        event->matches(QKeySequence::SelectNextWord) || event->matches(QKeySequence::SelectPreviousWord);
    const bool deleting =
        event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord);
    QTextCursor cursor = textCursor();
    if ((!moving && !deleting) || !NotePieces::inPieces(cursor.block(), m_text) || (deleting && cursor.hasSelection()))
        return false;
    QTextCursor::MoveOperation step = QTextCursor::WordRight;
    if (event->matches(QKeySequence::MoveToPreviousWord) || event->matches(QKeySequence::SelectPreviousWord))
        step = QTextCursor::WordLeft;
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        step = QTextCursor::NextWord;
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        step = QTextCursor::PreviousWord;
    const bool keep =
        !event->matches(QKeySequence::MoveToNextWord) && !event->matches(QKeySequence::MoveToPreviousWord);
    const QTextCursor::MoveMode mode = keep ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const int from = cursor.position();
    cursor.movePosition(step, mode);
    // The end of a piece is the end of a word before a space, not a word's end: a step forward
    // goes on past that space, and one back from the next piece on to the word's start.
    const QTextBlock block = cursor.block();
    const int end = block.position() + block.length() - 1;
    if (cursor.position() == end && NotePieces::continues(block.next(), m_text)) {
        if (cursor.position() > from)
            cursor.setPosition(end + 1, mode);
        else if (from == end + 1)
            cursor.movePosition(step, mode);
    }
    if (deleting)
        cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void ColumnTextView::inputMethodEvent(QInputMethodEvent *event) {
    const bool was = isComposing();
    QTextEdit::inputMethodEvent(event);
    if (!isComposing() && (was || !event->commitString().isEmpty()))
        emit compositionEnded();
}

void ColumnTextView::insertFromMimeData(const QMimeData *source) {
    if (!source || !source->hasText() || isReadOnly())
        return;
    const QString pasted = withLineFeeds(source->text());
    if (const auto edit = NoteBlockFormatting::link(pasted, m_text, selection());
        edit && apply(*edit, [] {
            return QCoreApplication::translate("Notes", "Paste as Link",
                                               "Edit menu: Undo Paste as Link (a pasted address made the selected "
                                               "words a link)");
        }))
        return;
    QTextCursor c = textCursor();
    insertLarge(c, pasted);
    setTextCursor(c);
    ensureCursorVisible();
}

QMimeData *ColumnTextView::createMimeDataFromSelection() const {
    const Range selected = selection();
    // Across blocks not laid out yet the document has line separators where the note has line
    // feeds, and across the pieces of a long paragraph breaks where it has spaces.
    const auto pending = m_pending.range();
    bool fromText = pending && selected.location < pending->end() && selected.end() > pending->location;
    for (QTextBlock b = document()->findBlock(int(selected.location)).next();
         !fromText && b.isValid() && b.position() <= selected.end(); b = b.next())
        fromText = NotePieces::continues(b, m_text);
    if (!fromText)
        return QTextEdit::createMimeDataFromSelection();
    auto *data = new QMimeData;
    data->setText(m_text.mid(selected.location, selected.length));
    return data;
}

void ColumnTextView::dropEvent(QDropEvent *event) {
    if ((event->source() != this && event->source() != viewport()) || event->dropAction() != Qt::MoveAction ||
        isReadOnly() || isComposing() || !event->mimeData()->hasText()) {
        QTextEdit::dropEvent(event);
        return;
    }
    // Text moved within the note, as one change: Qt's own move takes it out and puts it in within
    // one edit, reported as one stretch from the first place to the second, whose breaks between
    // pieces would read as line feeds.
    const Range moved = selection();
    const qsizetype to = cursorForPosition(event->position().toPoint()).position();
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave); // the drop's caret goes
    event->acceptProposedAction();
    if (moved.length == 0 || (to >= moved.location && to <= moved.end()))
        return;
    const QString text = m_text.mid(moved.location, moved.length);
    NoteEdit edit;
    if (to < moved.location) {
        edit.range = {to, moved.end() - to};
        edit.replacement = text + m_text.mid(to, moved.location - to);
        edit.selection = {to + text.size(), 0};
    } else {
        edit.range = {moved.location, to - moved.location};
        edit.replacement = m_text.mid(moved.end(), to - moved.end()) + text;
        edit.selection = {to, 0};
    }
    apply(edit);
}

// MARK: - Mouse

void ColumnTextView::mousePressEvent(QMouseEvent *event) {
    m_pressedLink.reset();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && m_urls && !isComposing()) {
        // A link opens on release over it; the caret stays where it was, as for a checkbox.
        if (auto link = linkAt(event->position())) {
            m_pressedLink = std::move(link);
            event->accept();
            return;
        }
    }
    if (event->button() == Qt::LeftButton && !isReadOnly() && !isComposing()) {
        if (const auto at = checkboxLocation(event->position())) {
            const auto edit = NoteListEditing::toggleCheckbox(m_text, *at, selection());
            if (edit && apply(*edit, [] {
                    return QCoreApplication::translate("Notes", "Checkbox",
                                                       "Edit menu: Undo Checkbox (a tick set or cleared)");
                })) {
                event->accept();
                return;
            }
        }
    }
    const bool third = event->button() == Qt::LeftButton && m_tripleClick.isActive() &&
                       (event->position() - m_tripleClickAt).manhattanLength() < QApplication::startDragDistance();
    QTextEdit::mousePressEvent(event);
    m_selectingParagraphs = third;
    if (third) {
        m_tripleClick.stop();
        selectWholeParagraphs();
    }
}

void ColumnTextView::mouseDoubleClickEvent(QMouseEvent *event) {
    QTextEdit::mouseDoubleClickEvent(event);
    // A third click soon after selects the paragraph, as Qt's own does its block.
    if (event->button() == Qt::LeftButton) {
        m_tripleClickAt = event->position();
        m_tripleClick.start(QApplication::doubleClickInterval(), this);
    }
}

void ColumnTextView::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
        return;
    }
    if (event->timerId() == m_pendingTimer.timerId()) {
        showPendingSlice();
        return;
    }
    if (event->timerId() == m_restTimer.timerId()) {
        m_restTimer.stop();
        settleRestInView();
        return;
    }
    QTextEdit::timerEvent(event);
}

void ColumnTextView::selectWholeParagraphs() {
    // Qt selects whole blocks; a long paragraph is several.
    QTextCursor cursor = textCursor();
    const bool forward = cursor.position() >= cursor.anchor();
    const QTextBlock first = NotePieces::paragraphStart(document()->findBlock(cursor.selectionStart()), m_text);
    QTextBlock last = document()->findBlock(cursor.selectionEnd());
    if (cursor.selectionEnd() == last.position() && last.position() > cursor.selectionStart())
        last = last.previous(); // Qt's selection of a block ends at the start of the next
    last = NotePieces::paragraphEnd(last, m_text);
    const int start = first.position();
    const int end = std::min(last.position() + last.length(), int(m_text.size()));
    if (start == cursor.selectionStart() &&
        (end == cursor.selectionEnd() || last.position() + last.length() - 1 == cursor.selectionEnd()))
        return;
    // As Qt's: up to the next paragraph's start, or the text's end.
    cursor.setPosition(forward ? start : end);
    cursor.setPosition(forward ? end : start, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void ColumnTextView::mouseReleaseEvent(QMouseEvent *event) {
    if (m_pressedLink && event->button() == Qt::LeftButton) {
        const QUrl pressed = *m_pressedLink;
        m_pressedLink.reset();
        if (linkAt(event->position()) == pressed && m_urls)
            m_urls->openUrl(pressed);
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_selectingParagraphs = false;
        QTimer::singleShot(0, this, &ColumnTextView::settled);
    }
}

void ColumnTextView::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressedLink) {
        event->accept();
        return;
    }
    QTextEdit::mouseMoveEvent(event);
    if (m_selectingParagraphs && (event->buttons() & Qt::LeftButton))
        selectWholeParagraphs();
    if (event->buttons() == Qt::NoButton) {
        const bool pointing = checkboxLocation(event->position()) || (m_urls && linkAt(event->position()));
        viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
}

// MARK: - Focus and windows

void ColumnTextView::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    m_cursorPlaced = true;
    m_focused = true;
    m_focus.setCurrent(this);
    m_focus.setFocused(true);
    QTimer::singleShot(0, this, &ColumnTextView::settled);
}

void ColumnTextView::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    // A menu or another window in front leaves the editor focused for editing.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    m_focused = false;
    m_focus.setFocused(false);
    QTimer::singleShot(0, this, &ColumnTextView::settled);
}

void ColumnTextView::showEvent(QShowEvent *event) {
    QTextEdit::showEvent(event);
    m_focus.setCurrent(this);
}

void ColumnTextView::hideEvent(QHideEvent *event) {
    QTextEdit::hideEvent(event);
    if (m_focused) {
        m_focused = false;
        m_focus.setFocused(false);
    }
    m_focus.release(this);
}

void ColumnTextView::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createStandardContextMenu(event->pos());
    if (!menu)
        return;
    // The standard items act on the document's history, which is kept here instead.
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-undo")) {
            action->disconnect();
            action->setEnabled(m_undo->canUndo() && !isReadOnly());
            connect(action, &QAction::triggered, this, &ColumnTextView::undo);
        } else if (action->objectName() == QLatin1String("edit-redo")) {
            action->disconnect();
            action->setEnabled(m_undo->canRedo() && !isReadOnly());
            connect(action, &QAction::triggered, this, &ColumnTextView::redo);
        }
    }
    if (m_sendTo)
        m_sendTo->addItems(menu, this);
    QPointer<QMenu> guard(menu);
    menu->exec(event->globalPos());
    delete guard.data();
}

void ColumnTextView::setSendTo(std::shared_ptr<const TextMenuProvider> sendTo) {
    m_sendTo = std::move(sendTo);
}

// MARK: - Column, insets and the accessory

qreal ColumnTextView::columnWidth(TextSize size) {
    return 4 * roundHalfAway(672.0 * pointSize(Typography::Reading, size) / 15.0 / 4.0);
}

void ColumnTextView::setTextSize(TextSize size) {
    if (size == m_textSize && m_horizontalInset >= 0)
        return;
    m_textSize = size;
    restyling([&] { document()->setDefaultFont(NoteStyler::bodyFont(size)); });
    updateInsets();
}

void ColumnTextView::updateInsets() {
    const qreal width = viewport()->width();
    const qreal horizontal = std::max((width - columnWidth(m_textSize)) / 2, 40.0);
    QFont title = fontFor(Typography::Title, m_textSize);
    title.setWeight(QFont::Bold);
    QFont noteTitle = fontFor(Typography::NoteTitle, m_textSize);
    noteTitle.setWeight(QFont::Bold);
    // The note title's first baseline falls where a page title's would with an inset of 32.
    const qreal vertical = 32 + QFontMetricsF(title).ascent() - QFontMetricsF(noteTitle).ascent();
    // Above a note without a title the accessory stands on a line of its own.
    const qreal room = m_accessoryAbove && m_accessory ? m_accessory->sizeHint().height() + 12 : 0;
    if (horizontal == m_horizontalInset && vertical == m_verticalInset && room == m_accessoryRoom)
        return;
    m_horizontalInset = horizontal;
    m_verticalInset = vertical;
    m_accessoryRoom = room;
    restyling([&] {
        QTextFrameFormat frame = document()->rootFrame()->frameFormat();
        frame.setLeftMargin(horizontal);
        frame.setRightMargin(horizontal);
        frame.setTopMargin(vertical + room);
        frame.setBottomMargin(vertical);
        document()->rootFrame()->setFrameFormat(frame);
    });
    placeAccessory();
}

void ColumnTextView::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    updateInsets();
    placeAccessory();
    // The pieces of a long paragraph break where its lines end at the width they are shown at.
    if (document()->pageSize().width() != m_pieceWidth)
        realignPieces();
}

void ColumnTextView::scrollContentsBy(int dx, int dy) {
    QTextEdit::scrollContentsBy(dx, dy);
    placeAccessory();
    // Pieces coming into view break where their lines end before they are drawn.
    settleRestInView();
}

void ColumnTextView::setAccessoryAbove(bool above) {
    if (above == m_accessoryAbove)
        return;
    m_accessoryAbove = above;
    updateInsets();
}

void ColumnTextView::setAccessory(QWidget *accessory) {
    if (m_accessory == accessory)
        return;
    if (m_accessory)
        m_accessory->deleteLater();
    m_accessory = accessory;
    if (accessory) {
        accessory->setParent(viewport());
        accessory->show();
    }
    updateInsets();
    placeAccessory();
}

void ColumnTextView::placeAccessory() {
    if (!m_accessory || m_horizontalInset < 0)
        return;
    const QSize size = m_accessory->sizeHint();
    const QTextBlock first = document()->begin();
    qreal centre = size.height() / 2.0;
    if (!m_accessoryAbove && first.isValid() && first.layout() && first.layout()->lineCount() > 0) {
        const QRectF rect = blockRect(first);
        const QTextLine line = first.layout()->lineAt(0);
        centre = rect.top() + line.y() + line.height() / 2;
    } else {
        centre += m_verticalInset - verticalScrollBar()->value();
    }
    const qreal right = viewport()->width() - m_horizontalInset;
    const QRect frame(QPoint(int(std::round(right - size.width())), int(std::round(centre - size.height() / 2.0))),
                      size);
    if (m_accessory->geometry() != frame)
        m_accessory->setGeometry(frame);
    const qreal wanted = size.width() + 16;
    if (std::abs(wanted - m_titleInset) > 8) {
        m_titleInset = wanted;
        QTimer::singleShot(0, this, &ColumnTextView::titleInsetChanged);
    }
}

void ColumnTextView::applyPalette() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    palette.setColor(QPalette::Text, Environment::color(this, ColorName::TextPrimary));
    palette.setColor(QPalette::Highlight, Environment::color(this, ColorName::SurfaceSelection));
    palette.setColor(QPalette::HighlightedText, Environment::color(this, ColorName::TextPrimary));
    palette.setColor(QPalette::Link, Environment::color(this, ColorName::Accent));
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
}

// MARK: - Drawing

QRectF ColumnTextView::blockRect(const QTextBlock &block) const {
    QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    rect.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    return rect;
}

QTextBlock ColumnTextView::firstVisibleBlock() const {
    return blockAt(verticalScrollBar()->value());
}

Range ColumnTextView::shownBlocks() const {
    const QTextBlock first = firstVisibleBlock();
    const QTextBlock last = blockAt(verticalScrollBar()->value() + 2 * viewport()->height());
    const qsizetype end = std::min<qsizetype>(last.position() + last.length(), m_text.size());
    return {first.position(), std::max<qsizetype>(end - first.position(), 0)};
}

QTextBlock ColumnTextView::blockAt(qreal y) const {
    // Found by halving: a hit test would read through the lines of the paragraphs on its way.
    const QTextDocument *doc = document();
    const QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // A block not laid out yet has no place of its own: it stands where the next shown one does.
    const auto pending = m_pending.range();
    const auto topOf = [&](const QTextBlock &block) {
        return layout->blockBoundingRect(block.isVisible() || !pending ? block : doc->findBlock(int(pending->end())))
            .top();
    };
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (topOf(doc->findBlockByNumber(middle)) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return doc->findBlockByNumber(low);
}

std::optional<qreal> ColumnTextView::contentX(const QTextBlock &block) const {
    const auto mark = NoteStyler::listMark(block);
    if (!mark || !block.layout() || block.layout()->lineCount() == 0)
        return std::nullopt;
    const QTextLine line = block.layout()->lineAt(0);
    return blockRect(block).left() + line.cursorToX(int(mark->run.end()));
}

std::optional<QRectF> ColumnTextView::checkboxRect(const QTextBlock &block) const {
    const auto mark = NoteStyler::listMark(block);
    if (!mark || mark->mark.marker.kind != NoteMarkdown::ListMarker::Kind::Checkbox)
        return std::nullopt;
    const auto x = contentX(block);
    if (!x)
        return std::nullopt;
    const QTextLine line = block.layout()->lineAt(0);
    const QFontMetricsF metrics(mark->mark.font);
    const qreal side = roundHalfAway(0.94 * mark->mark.font.pixelSize());
    const qreal baseline = blockRect(block).top() + line.y() + line.ascent();
    const qreal y = roundHalfAway(baseline - metrics.capHeight() / 2 - side / 2);
    return QRectF(*x - mark->mark.gutter, y, side, side);
}

std::optional<QRectF> ColumnTextView::markRect(const QTextBlock &block) const {
    const auto mark = NoteStyler::listMark(block);
    const auto x = contentX(block);
    if (!mark || !x)
        return std::nullopt;
    const QTextLine line = block.layout()->lineAt(0);
    const qreal baseline = blockRect(block).top() + line.y() + line.ascent();
    const QFont &font = mark->mark.font;
    switch (mark->mark.marker.kind) {
    case NoteMarkdown::ListMarker::Kind::Bullet: {
        // Centred half an x-height above the baseline, 0.6 of a gutter before the content.
        const qreal d = roundHalfAway(0.34 * font.pixelSize());
        return QRectF(*x - 0.6 * mark->mark.gutter - d / 2, baseline - QFontMetricsF(font).xHeight() / 2 - d / 2, d, d);
    }
    case NoteMarkdown::ListMarker::Kind::Number: {
        // Ends 8 before the content.
        const QFontMetricsF metrics(numberFont(font));
        const qreal w = metrics.horizontalAdvance(mark->mark.marker.number);
        return QRectF(*x - 8 - w, baseline - metrics.ascent(), w, metrics.ascent() + metrics.descent());
    }
    case NoteMarkdown::ListMarker::Kind::Checkbox: return checkboxRect(block);
    }
    return std::nullopt;
}

std::optional<qsizetype> ColumnTextView::checkboxLocation(const QPointF &point) const {
    const QTextBlock block = cursorForPosition(point.toPoint()).block();
    const auto rect = checkboxRect(block);
    if (!rect || !rect->adjusted(-4, -4, 4, 4).contains(point))
        return std::nullopt;
    const auto mark = NoteStyler::listMark(block);
    const qsizetype from = block.position() + mark->run.location;
    const qsizetype at = m_text.indexOf(u'[', from);
    if (at < 0 || at >= from + mark->run.length)
        return std::nullopt;
    return at;
}

std::optional<QUrl> ColumnTextView::linkAt(const QPointF &point) const {
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(point + scroll, Qt::ExactHit);
    if (hit < 0)
        return std::nullopt;
    // The hit is the caret position nearest the point: the character under it is on one side.
    for (const int position : {hit, hit - 1}) {
        const QTextBlock block = document()->findBlock(position);
        if (!block.isValid() || !block.layout() || position < block.position())
            continue;
        const int offset = position - block.position();
        if (offset >= block.length() - 1)
            continue;
        const QTextLine line = block.layout()->lineForTextPosition(offset);
        if (!line.isValid())
            continue;
        const QRectF rect = blockRect(block);
        const qreal x1 = rect.left() + line.cursorToX(offset);
        const qreal x2 = rect.left() + line.cursorToX(offset + 1);
        const qreal top = rect.top() + line.y();
        if (point.x() < std::min(x1, x2) || point.x() >= std::max(x1, x2) || point.y() < top ||
            point.y() >= top + line.height())
            continue;
        for (const auto &range : block.layout()->formats()) {
            if (offset >= range.start && offset < range.start + range.length && range.format.isAnchor())
                return QUrl(range.format.anchorHref());
        }
    }
    return std::nullopt;
}

void ColumnTextView::paintDecorations(QPainter &painter, const QTextBlock &first, bool marks) const {
    const qreal left = m_horizontalInset - horizontalScrollBar()->value();
    const qreal width = viewport()->width() - 2 * m_horizontalInset;
    const qreal bottom = viewport()->height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (!b.isVisible())
            continue; // not laid out yet
        const QRectF rect = blockRect(b);
        if (rect.top() > bottom)
            break;
        if (!b.layout() || b.layout()->lineCount() == 0)
            continue;
        const QTextLine line = b.layout()->lineAt(0);
        if (!marks) {
            // A band reaches down to the next paragraph, so the bands of one block touch.
            qreal height = rect.height();
            if (const QTextBlock next = b.next(); next.isValid())
                height = blockRect(next).top() - next.blockFormat().topMargin() - b.blockFormat().bottomMargin() -
                         rect.top();
            if (NoteStyler::startsWith(b, NoteStyler::CodeBlock))
                painter.fillRect(QRectF(left, rect.top(), width, height),
                                 Environment::color(this, ColorName::SurfaceChip));
            if (NoteStyler::startsWith(b, NoteStyler::Quote))
                painter.fillRect(QRectF(rect.left() + line.cursorToX(0) - 20, rect.top(), 3, height),
                                 Environment::color(this, ColorName::LineStrong));
            if (NoteStyler::startsWith(b, NoteStyler::Divider)) {
                const qreal y = std::round(rect.top() + line.y() + (line.height() - 1) / 2);
                painter.fillRect(QRectF(left, y, width, 1), Environment::color(this, ColorName::LineHairline));
            }
            continue;
        }
        const auto mark = NoteStyler::listMark(b);
        const auto box = markRect(b);
        if (!mark || !box)
            continue;
        switch (mark->mark.marker.kind) {
        case NoteMarkdown::ListMarker::Kind::Bullet: {
            const QColor colour = Environment::color(this, ColorName::TextSecondary);
            if (mark->mark.marker.level % 2 == 1) {
                painter.setPen(QPen(colour, 1.2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(box->adjusted(0.6, 0.6, -0.6, -0.6));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour);
                painter.drawEllipse(*box);
            }
            break;
        }
        case NoteMarkdown::ListMarker::Kind::Number: {
            painter.setFont(numberFont(mark->mark.font));
            painter.setPen(Environment::color(this, ColorName::TextSecondary));
            painter.drawText(QPointF(box->left(), rect.top() + line.y() + line.ascent()), mark->mark.marker.number);
            break;
        }
        case NoteMarkdown::ListMarker::Kind::Checkbox: {
            const QRectF r = *box;
            if (mark->mark.marker.checked) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Environment::color(this, ColorName::Accent));
                painter.drawEllipse(r);
                QPainterPath tick;
                tick.moveTo(r.left() + 0.28 * r.width(), r.top() + 0.52 * r.height());
                tick.lineTo(r.left() + 0.44 * r.width(), r.top() + 0.67 * r.height());
                tick.lineTo(r.left() + 0.73 * r.width(), r.top() + 0.36 * r.height());
                painter.setPen(QPen(Environment::color(this, ColorName::SurfaceContent), 1.5, Qt::SolidLine,
                                    Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(tick);
            } else {
                painter.setPen(QPen(Environment::color(this, ColorName::TextTertiary), 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
            }
            break;
        }
        }
    }
}

void ColumnTextView::paintEvent(QPaintEvent *event) {
    const QTextBlock first = firstVisibleBlock();
    {
        QPainter painter(viewport());
        paintDecorations(painter, first, false);
    }
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    paintDecorations(painter, first, true);
}

} // namespace velmora
