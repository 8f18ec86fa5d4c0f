/*
 * Holds the editor of one note with its find bar, and keeps the Markdown look in step with the
 * text. An edit widens m_dirty, then textDidChange() has restyle() style the paragraphs concerned
 * and emits changed() with the text to store. Long stretches affected by a code fence wait in
 * m_unstyled and are styled when scrolled into view or step by step from a timer. While an input
 * method is composing, the styling that follows an edit and the report of it are held back until
 * the composition ends.
 */
#include "notes/notetextview.h"

#include "notes/columntextview.h"
#include "notes/notefindbar.h"
#include "notes/notestyler.h"
#include "ui/environment.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

using Range = NoteMarkdown::Range;

// The first step waits for the frame that shows the key.
constexpr int kFrame = 16;

// The smallest range that covers both, with any gap between them: {2, 3} and {10, 4} give {2, 12}.
Range united(std::optional<Range> a, Range b) {
    if (!a)
        return b;
    const qsizetype start = std::min(a->location, b.location);
    return {start, std::max(a->end(), b.end()) - start};
}

} // namespace

NoteTextView::NoteTextView(NoteEditorFocus &focus, QWidget *parent)
    : QWidget(parent), m_focus(focus), m_editor(new ColumnTextView(focus, this)),
      m_findBar(new NoteFindBar(*m_editor, this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_findBar);
    layout->addWidget(m_editor);
    connect(m_editor, &ColumnTextView::findRequested, m_findBar, &NoteFindBar::open);
    connect(m_editor, &ColumnTextView::findNextRequested, m_findBar, &NoteFindBar::findAgain);
    setFocusProxy(m_editor);
    m_size = Environment::textSize(this);
    m_editor->setTextSize(m_size);
    connect(m_editor, &ColumnTextView::edited, this, &NoteTextView::edited);
    // Edits made during the composition only set m_pending, so they are styled and reported here
    // in one go. Without any, the caret may still have moved to another paragraph.
    connect(m_editor, &ColumnTextView::compositionEnded, this, [this] {
        if (m_pending)
            textDidChange();
        else
            updateRevealed();
    });
    connect(m_editor, &ColumnTextView::settled, this, &NoteTextView::updateRevealed);
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, [this] {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            return; // a drag selection restyles once it settles
        updateRevealed();
    });
    // The title's look depends on this inset, so the title is styled again. During a composition
    // or without a note nothing is done.
    connect(m_editor, &ColumnTextView::titleInsetChanged, this, [this] {
        if (!m_editor->isComposing() && m_noteID) {
            restyle();
            m_editor->realignPieces(); // the title's lines are as wide as its room
        }
    });
    connect(m_editor, &ColumnTextView::piecesChanged, this, [this](Range range) {
        style(range);
        m_findBar->refresh();
    });
    connect(m_editor, &ColumnTextView::pendingShown, this, &NoteTextView::style);
    // Once a change is laid out (never while it is reported): a note whose first paragraph became
    // too long for a title, or short enough again, has its actions above its text or beside it.
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_noteID)
            m_editor->setAccessoryAbove(!NoteStyler::hasTitle(m_editor->plainText()));
    });
    connect(m_editor, &ColumnTextView::escaped, this, &NoteTextView::escaped);
    // Paragraphs waiting for their look get it before the view shows them.
    connect(m_editor->verticalScrollBar(), &QScrollBar::valueChanged, this, &NoteTextView::styleShown);
}

NoteTextView::~NoteTextView() = default;

QString NoteTextView::text() const {
    return m_editor->plainText();
}

void NoteTextView::setAccessory(QWidget *accessory) {
    m_editor->setAccessory(accessory);
}

void NoteTextView::setSendTo(std::shared_ptr<const TextMenuProvider> sendTo) {
    m_editor->setSendTo(std::move(sendTo));
}

// Does nothing for the note already shown, so a caller may pass it again after each edit. For
// another note the composition is ended before load() changes m_noteID: whoever handles changed()
// by asking noteID() still gets the note the text belongs to.
void NoteTextView::showNote(const QUuid &id, const QString &text) {
    if (m_noteID == id)
        return;
    commitComposition();
    load(id, text);
}

void NoteTextView::commitComposition() {
    if (m_editor->isComposing())
        m_editor->commitComposition();
}

// True only when there is at least one line feed and each follows a carriage return. "a\r\nb"
// gives true; "a\r\nb\nc" and a text of one line give false.
bool NoteTextView::endsLinesWithCrLf(const QString &text) {
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\n')
            continue;
        if (i == 0 || text.at(i - 1) != u'\r')
            return false;
        any = true;
    }
    return any;
}

// Replaces the text and drops what belonged to the former one: waiting stretches, the timer and
// the revealed range, whose positions mean nothing in the new text. Marking the whole text dirty
// makes restyle() go over all of it.
void NoteTextView::load(const QUuid &id, const QString &text) {
    m_noteID = id;
    m_crLf = endsLinesWithCrLf(text);
    m_pending = false;
    m_editor->load(text);
    m_unstyled.clear();
    m_stepTimer.stop();
    m_revealed.reset();
    m_dirty = Range{0, m_editor->plainText().size()};
    restyle();
    m_editor->realignPieces();
    m_findBar->refresh();
    // A request by focusEditor() that came before the note did is met now, with the caret at the
    // end of the text.
    if (m_focusOnLoad == id) {
        m_focusOnLoad.reset();
        QTextCursor end = m_editor->textCursor();
        end.movePosition(QTextCursor::End);
        m_editor->setTextCursor(end);
        m_editor->ensureCursorVisible();
        m_editor->setFocus(Qt::OtherFocusReason);
    } else if (m_editor->plainText().isEmpty()) {
        // A new, empty note is ready for typing.
        m_editor->setFocus(Qt::OtherFocusReason);
    }
}

// Returns whether the request was taken, not whether the editor has the focus now. For a note that
// isn't loaded yet the id is kept until load() receives it, and a later request replaces it. An
// editor that is read-only refuses.
bool NoteTextView::focusEditor(const QUuid &id) {
    if (m_editor->isReadOnly())
        return false;
    if (m_noteID == id) {
        // A caret that has been placed stays where it is; otherwise writing goes on at the end.
        if (!m_editor->cursorPlaced()) {
            QTextCursor end = m_editor->textCursor();
            end.movePosition(QTextCursor::End);
            m_editor->setTextCursor(end);
            m_editor->ensureCursorVisible();
        }
        m_editor->setFocus(Qt::OtherFocusReason);
        return true;
    }
    m_focusOnLoad = id;
    return true;
}

void NoteTextView::edited(qsizetype start, qsizetype removed, qsizetype added) {
    Q_UNUSED(removed);
    // Edits add up until restyle() uses them, which matters when several arrive during one
    // composition. A deletion gives a range of length 0, which paragraphsOf() later widens to the
    // paragraph around it.
    m_dirty = united(m_dirty, Range{start, added});
    textDidChange();
}

void NoteTextView::textDidChange() {
    if (m_editor->isComposing()) {
        m_pending = true;
        return;
    }
    m_pending = false;
    // A text size that changed during a composition was only noted in m_size, and reaches the
    // editor here.
    m_editor->setTextSize(m_size);
    restyle();
    m_findBar->refresh();
    // A note whose lines all ended in CR LF is given out with them again; otherwise one typed
    // letter would change every line end of the stored text.
    if (m_crLf) {
        QString text = m_editor->plainText();
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        emit changed(text);
        return;
    }
    emit changed(m_editor->plainText());
}

// Widens a range to whole paragraphs, clamped to the text. In "ab\ncd", {1, 0} gives {0, 3}, with
// the line feed. {0, 3} gives the same: the last character of the range is looked up, not the
// position after it, so the second paragraph isn't drawn in.
Range NoteTextView::paragraphsOf(Range range) const {
    const QTextDocument *document = m_editor->document();
    const qsizetype length = m_editor->plainText().size();
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype to = std::clamp<qsizetype>(range.end(), from, length);
    const QTextBlock first = document->findBlock(int(from));
    const QTextBlock last = document->findBlock(int(to > from ? to - 1 : from));
    const qsizetype start = first.position();
    // A block's length counts its separator, and the last block has one that isn't in the text.
    // For "cd" above, 3 + 3 is cut to 5.
    const qsizetype end = std::min<qsizetype>(last.position() + last.length(), length);
    return {start, std::max<qsizetype>(end - start, 0)};
}

// The paragraphs the selection touches, or none when the editor isn't focused for editing, so
// losing the focus takes the revealed look away.
std::optional<Range> NoteTextView::revealedRange() const {
    if (!m_editor->isFocusedForEditing())
        return std::nullopt;
    return paragraphsOf(m_editor->selection());
}

// Collects the pieces that need a new look: the title with its neighbour, what was edited, what
// the fences changed and the paragraph that is no longer revealed. It styles them from top to
// bottom and uses up m_dirty.
void NoteTextView::restyle() {
    const QString &text = m_editor->plainText();
    const qsizetype length = text.size();
    const QTextDocument *document = m_editor->document();
    // Only what changed is styled: separate paragraphs stay separate, so typing far below the
    // title never restyles everything between them.
    QList<Range> pieces;
    // Merges a range with each piece it overlaps or touches, so no paragraph is styled twice: {0,
    // 5} and {5, 3} become {0, 8}, while {0, 5} and {20, 4} stay apart.
    const auto add = [&pieces](Range range) {
        for (qsizetype i = 0; i < pieces.size();) {
            if (pieces.at(i).location <= range.end() && range.location <= pieces.at(i).end()) {
                range = united(pieces.at(i), range);
                pieces.removeAt(i);
            } else {
                ++i;
            }
        }
        qsizetype at = 0;
        while (at < pieces.size() && pieces.at(at).location < range.location)
            ++at;
        pieces.insert(at, range);
    };
    // The title and the paragraph after it: a change of the first line restyles both.
    const QTextBlock title = document->begin();
    Range titlePair = paragraphsOf({0, 0});
    if (title.next().isValid())
        titlePair = united(titlePair, paragraphsOf({title.next().position(), 0}));
    add(titlePair);
    std::optional<Range> later;
    if (m_dirty) {
        // The text may have become shorter since the range was noted: {8, 4} in a text of 10
        // characters becomes {8, 2}.
        const qsizetype start = std::min(m_dirty->location, length);
        const Range edited = paragraphsOf({start, std::min(m_dirty->end(), length) - start});
        add(edited);
        // A fence opened or closed changes the paragraphs below it, as far as it reaches: a long
        // stretch of them has its look made where it is seen first.
        if (const Range below = NoteStyler::trackFences(m_editor->document(), text, edited);
            below.length > kStyledAtOnce)
            later = below;
        else if (below.length > 0)
            add(below);
        // All of the text is about to be styled, so nothing from before needs to wait any longer.
        if (edited.location == 0 && edited.length >= length) {
            m_unstyled.clear();
            finishIfWhole();
        }
        m_dirty.reset();
    }
    const std::optional<Range> revealed = revealedRange();
    if (m_revealed && m_revealed != revealed && m_revealed->location < length)
        add(paragraphsOf(*m_revealed));
    // Set before any piece is styled, because style() reads m_revealed for the look.
    m_revealed = revealed;
    for (const Range &piece : pieces)
        style(piece);
    if (later)
        styleLater(*later);
}

// Keeps the stretch as a text cursor and not as numbers: the document moves its ends along with
// edits above or inside it. What the view shows is styled at once, and the timer sees to the rest.
void NoteTextView::styleLater(Range range) {
    QTextCursor stretch(m_editor->document());
    stretch.setPosition(int(range.location));
    stretch.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    m_unstyled.append(stretch);
    styleShown();
    if (!m_unstyled.isEmpty() && !m_stepTimer.isActive())
        m_stepTimer.start(kFrame, this);
}

// Removes the given range from the waiting stretches and returns the parts removed. With 100 to
// 400 waiting and a range of 200 to 250, {200, 50} is returned, and 100 to 200 and 250 to 400
// stay.
QList<Range> NoteTextView::takeUnstyled(Range range) {
    QList<Range> taken;
    QList<QTextCursor> kept;
    for (const QTextCursor &stretch : std::as_const(m_unstyled)) {
        const qsizetype start = stretch.selectionStart();
        const qsizetype end = stretch.selectionEnd();
        if (end <= start)
            continue; // its text was taken out
        if (end <= range.location || start >= range.end()) {
            kept.append(stretch);
            continue;
        }
        const qsizetype from = std::max(start, range.location);
        taken.append({from, std::min(end, range.end()) - from});
        // What is left of it above and below the range waits on.
        for (const Range &rest : {Range{start, range.location - start}, Range{range.end(), end - range.end()}}) {
            if (rest.length <= 0)
                continue;
            QTextCursor part(m_editor->document());
            part.setPosition(int(rest.location));
            part.setPosition(int(rest.end()), QTextCursor::KeepAnchor);
            kept.append(part);
        }
    }
    m_unstyled = kept;
    return taken;
}

void NoteTextView::styleShown() {
    if (m_unstyled.isEmpty() || m_stylingShown || m_editor->isComposing())
        return;
    // Styling can move the scroll bar, whose signal calls this method again; the flag turns such a
    // nested call away. The loop ends because each round takes what it styles out of m_unstyled.
    m_stylingShown = true;
    // A paragraph restyled can change how many of them the view shows: until none shown waits.
    for (QList<Range> shown = takeUnstyled(m_editor->shownBlocks()); !shown.isEmpty();
         shown = takeUnstyled(m_editor->shownBlocks())) {
        for (const Range &range : shown)
            style(paragraphsOf(range));
        m_editor->settlePieces();
    }
    m_stylingShown = false;
    finishIfWhole();
}

// QBasicTimer repeats until it is stopped, so this follows each place that may have styled the
// last waiting stretch.
void NoteTextView::finishIfWhole() {
    if (m_unstyled.isEmpty())
        m_stepTimer.stop();
}

void NoteTextView::styleStep() {
    if (m_editor->isComposing()) {
        m_stepTimer.start(kFrame, this); // tried again a frame later
        return;
    }
    styleShown();
    if (m_unstyled.isEmpty())
        return; // the last waiting were shown
    // From the top: what lies above the view moves it, which stays where it is.
    const auto first = std::min_element(m_unstyled.cbegin(), m_unstyled.cend(), [](const auto &a, const auto &b) {
        return a.selectionStart() < b.selectionStart();
    });
    const qsizetype start = first->selectionStart();
    // One step covers about kStyleStep characters, widened to whole paragraphs. The widened range
    // is then taken from the waiting stretches, so a neighbour that reaches into it isn't styled a
    // second time.
    const Range step = paragraphsOf({start, std::min<qsizetype>(kStyleStep, first->selectionEnd() - start)});
    const QList<Range> taken = takeUnstyled(step);
    // Set here too, so that scrolling during the step doesn't start styleShown() in the middle of
    // it.
    m_stylingShown = true;
    m_editor->keepingView([&] {
        for (const Range &range : taken)
            style(paragraphsOf(range));
        m_editor->settlePieces();
    });
    m_stylingShown = false;
    // The view may have moved to paragraphs still waiting.
    styleShown();
    // An interval of 0 runs the next step once the event loop has dealt with waiting events, so
    // typing and scrolling get their turn between steps.
    if (!m_unstyled.isEmpty())
        m_stepTimer.start(0, this);
    finishIfWhole();
}

void NoteTextView::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_stepTimer.timerId()) {
        styleStep();
        return;
    }
    QWidget::timerEvent(event);
}

// Restyles the paragraph the caret left and the one it entered, and nothing while it stays within
// the same one. The new range is stored first, since style() reads it for both.
void NoteTextView::updateRevealed() {
    if (m_editor->isComposing() || !m_noteID)
        return;
    const std::optional<Range> revealed = revealedRange();
    if (revealed == m_revealed)
        return;
    const std::optional<Range> old = m_revealed;
    m_revealed = revealed;
    const qsizetype length = m_editor->plainText().size();
    for (const auto &range : {old, revealed}) {
        if (!range || range->location > length)
            continue;
        // An empty last paragraph, as after the final line feed of "ab\n", has no characters to
        // style. An empty text is let through.
        if (range->location == length && length > 0)
            continue;
        style(paragraphsOf(*range));
    }
}

// Gathers the look afresh on each call, so m_size, m_revealed and the editor's inset have to be up
// to date before it. The editor is then told which range was laid out anew.
void NoteTextView::style(Range range) {
    NoteStyler::Look look;
    look.size = m_size;
    look.revealed = m_revealed;
    look.titleInset = m_editor->titleInset();
    look.primary = Environment::color(m_editor, ColorName::TextPrimary);
    look.secondary = Environment::color(m_editor, ColorName::TextSecondary);
    look.tertiary = Environment::color(m_editor, ColorName::TextTertiary);
    look.accent = Environment::color(m_editor, ColorName::Accent);
    look.chip = Environment::color(m_editor, ColorName::SurfaceChip);
    look.pending = m_editor->pendingLayout();
    NoteMarkdown::Range reflowed;
    m_editor->restyling(
        [&] { reflowed = NoteStyler::style(m_editor->document(), m_editor->plainText(), range, look); });
    m_editor->piecesReflowed(reflowed);
    emit restyled(range);
}

void NoteTextView::applyTextSize(TextSize size) {
    m_size = size;
    // The formats carry the size, so the whole text needs a new look. During a composition this is
    // only noted, and textDidChange() applies it.
    m_dirty = Range{0, m_editor->plainText().size()};
    if (m_editor->isComposing())
        return;
    // Keep the paragraph at the top of the view where it is.
    const QTextCursor top = m_editor->cursorForPosition(QPoint(0, 0));
    const int anchor = top.position();
    const qreal offset = m_editor->cursorRect(top).top();
    m_editor->setTextSize(size);
    restyle();
    m_editor->realignPieces();
    QTextCursor at(m_editor->document());
    at.setPosition(std::min(anchor, int(m_editor->plainText().size())));
    const qreal now = m_editor->cursorRect(at).top();
    // Scrolls by as much as the anchor moved: if its top was at -4 and is now at 36, the bar goes
    // 40 further and the paragraph is back in its place.
    m_editor->verticalScrollBar()->setValue(m_editor->verticalScrollBar()->value() + int(std::round(now - offset)));
}

bool NoteTextView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (Environment::isChange(event)) {
        const TextSize size = Environment::textSize(this);
        // A new size restyles an open note and keeps its place in the view; without a note it is
        // only remembered. With the size unchanged, a restyle in place is enough, as for new
        // colours.
        if (size != m_size && m_noteID)
            applyTextSize(size);
        else if (size != m_size)
            m_size = size;
        else if (m_noteID && event->type() == Environment::changeEventType()) {
            // The scheme may have changed: the colours are in the formats.
            m_dirty = Range{0, m_editor->plainText().size()};
            restyle();
        }
    }
    return handled;
}

} // namespace velmora
