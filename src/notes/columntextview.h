#pragma once
// The note editor's text view: plain Markdown in a centred reading column. It keeps the text as
// the user sees it with line feeds between paragraphs, reports every change of characters once
// with its real range, and holds its own undo history: styling the text changes formats only, so
// no restyle, caret move or text-size change is ever an undo step. The list keys, bold and
// italic, paragraph styles, pasting an address as a link and ticking a checkbox each apply one
// NoteEdit as one undoable change. Markers the styler hides keep the caret out; list marks, quote
// bars, code bands and dividers are painted here.
#include "notes/noteblockformatting.h"
#include "notes/noteedit.h"
#include "notes/notependinglayout.h"
#include "notes/notepieces.h"
#include "ui/textsize.h"

#include <QBasicTimer>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTextBlock;
class QUndoStack;

namespace velmora {

class NoteEditorFocus;
class TextMenuProvider;
class UrlOpener;

class ColumnTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit ColumnTextView(NoteEditorFocus &focus, QWidget *parent = nullptr);
    ~ColumnTextView() override;

    // The text with "\n" between paragraphs, as the store keeps it.
    const QString &plainText() const { return m_text; }
    // Shows a note's text: no undo step, and every earlier step is forgotten.
    void load(const QString &text);

    // An input method's composition is open (its text is not in the note yet).
    bool isComposing() const;
    // Puts an open composition into the text, as if the input method had committed it.
    void commitComposition();

    // What the Edit menu says of a step: "Undo Bold", or plain "Undo" for typing.
    using StepName = std::function<QString()>;
    // Applies one change as one undoable step and selects its selection; false when refused.
    bool apply(const NoteEdit &edit, StepName name = {});
    NoteMarkdown::Range selection() const;
    void toggleEmphasis(bool italic);
    // A paragraph style for the selected lines; none inserts a divider. Takes focus first.
    void applyBlock(std::optional<NoteBlockFormatting::Block> block);

    TextSize textSize() const { return m_textSize; }
    void setTextSize(TextSize size);
    // 672, 760, 852, 940 for the text sizes.
    static qreal columnWidth(TextSize size);
    qreal horizontalInset() const { return m_horizontalInset; }
    qreal verticalInset() const { return m_verticalInset; }

    // Shown at the right end of the title line; the view takes it as a child.
    void setAccessory(QWidget *accessory);
    QWidget *accessory() const { return m_accessory; }
    // Room the title leaves for the accessory: its width plus 16.
    qreal titleInset() const { return m_titleInset; }
    // A note without a title (NoteStyler::hasTitle) has the accessory above its text, which
    // starts that much lower.
    void setAccessoryAbove(bool above);
    bool accessoryAbove() const { return m_accessoryAbove; }

    void setSendTo(std::shared_ptr<const TextMenuProvider> sendTo);
    // Opens the addresses of clicked links; without one a link is plain text to click into.
    void setUrlOpener(UrlOpener *urls) { m_urls = urls; }
    // The address of the link drawn at the point (viewport coordinates), if any.
    std::optional<QUrl> linkAt(const QPointF &point) const;

    // The editor has taken focus since the last load.
    bool cursorPlaced() const { return m_cursorPlaced; }
    // Focus for editing, kept while a menu or another window is in front.
    bool isFocusedForEditing() const { return m_focused; }

    // Where the "[" of the checkbox drawn at the point (viewport coordinates) stands, if any.
    std::optional<qsizetype> checkboxLocation(const QPointF &point) const;
    // The square a block's checkbox is drawn in (viewport coordinates).
    std::optional<QRectF> checkboxRect(const QTextBlock &block) const;
    // Where a block's content begins after its hidden list marker (viewport coordinates).
    std::optional<qreal> contentX(const QTextBlock &block) const;
    // What a list item's bullet, number or checkbox is painted over (viewport coordinates).
    std::optional<QRectF> markRect(const QTextBlock &block) const;

    // Runs a restyle: the format changes it makes are no edit.
    void restyling(const std::function<void()> &restyle);
    // Puts the breaks between the pieces of every long paragraph where its lines end, after the
    // text was styled anew (NotePieces). A width change does it by itself.
    void realignPieces();
    // The lines of these pieces may break elsewhere now (their look changed): their breaks are put
    // right once the change under way is laid out.
    void piecesReflowed(NoteMarkdown::Range range);
    // Puts those breaks right now: for a restyle made outside any change of the text.
    void settlePieces();
    // The blocks of a large insertion not laid out yet (NotePendingLayout): shown a slice at a time
    // on later turns, at once up to the caret when it goes there.
    std::optional<NoteMarkdown::Range> pendingLayout() const { return m_pending.range(); }
    // The blocks the view shows and those a screen below them, whole blocks.
    NoteMarkdown::Range shownBlocks() const;
    // Runs a change that may lay out blocks above what the view shows, which stays where it is.
    void keepingView(const std::function<void()> &change);

    QUndoStack *undoStack() const { return m_undo; }
    // For the Edit menu: the view's own history, and the name of each way's step (empty for
    // typing).
    Q_INVOKABLE bool canUndo() const;
    Q_INVOKABLE bool canRedo() const;
    Q_INVOKABLE QString undoName() const;
    Q_INVOKABLE QString redoName() const;

public slots:
    void undo();
    void redo();

signals:
    // Characters changed: the range they replaced in the text before and the new length.
    void edited(qsizetype start, qsizetype removed, qsizetype added);
    // Focus came or went, or a click's selection settled (called on a later turn).
    void settled();
    void escaped();
    // Ctrl+F, and Ctrl+G or Ctrl+Shift+G for the match after or before.
    void findRequested();
    void findNextRequested(bool backwards);
    void compositionEnded();
    void titleInsetChanged();
    // Breaks between the pieces of a long paragraph moved over these blocks, whose look is to be
    // made again (emitted within the document's edit, before it is laid out).
    void piecesChanged(NoteMarkdown::Range range);
    // These blocks of a large insertion are shown now, their look is to be made (emitted within
    // the document's edit, before they are laid out).
    void pendingShown(NoteMarkdown::Range range);
    // The last blocks of a large insertion are laid out.
    void laidOutWhole();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    class Step;
    void contentsChanged(int position, int removed, int added);
    // Settles the pieces over range, those shown up to upTo at least (NotePieces::settle).
    void settlePiecesOver(NoteMarkdown::Range range, const std::function<qsizetype()> &upTo);
    void settleRestInView();
    qsizetype seenUpTo() const;
    void changePieces(const std::function<bool(const std::function<void(NoteMarkdown::Range)> &)> &change);
    // Runs a change of the document's breaks, which are no edit: the selection stays on the same
    // characters (change says whether it changed anything).
    void keepingSelection(const std::function<bool()> &change);
    // Inserts text at the cursor as typed text goes in; a large text goes in with its long
    // paragraphs in pieces already, laid out at once only at its end.
    void insertLarge(QTextCursor &cursor, const QString &text);
    // Lays out the next slice of a large insertion, keeping what the view shows where it is.
    void showPendingSlice();
    void replace(qsizetype start, qsizetype length, const QString &text, NoteMarkdown::Range selection);
    void cursorMoved();
    void updateInsets();
    void placeAccessory();
    void applyPalette();
    void paintDecorations(QPainter &painter, const QTextBlock &first, bool marks) const;
    QRectF blockRect(const QTextBlock &block) const;
    QTextBlock firstVisibleBlock() const;
    // The last block starting at or above the height (in the document).
    QTextBlock blockAt(qreal y) const;
    bool handleListKey(QKeyEvent *event);
    // Word keys over the break between two pieces of a long paragraph, as over the space it is.
    bool stepWordAcrossPieces(QKeyEvent *event);
    void selectWholeParagraphs();

    NoteEditorFocus &m_focus;
    QUndoStack *m_undo;
    QString m_text;
    TextSize m_textSize = TextSize::Standard;
    qreal m_horizontalInset = -1;
    qreal m_verticalInset = -1;
    QPointer<QWidget> m_accessory;
    qreal m_titleInset = 0;
    bool m_accessoryAbove = false;
    qreal m_accessoryRoom = 0; // above the text while the accessory is
    std::shared_ptr<const TextMenuProvider> m_sendTo;
    UrlOpener *m_urls = nullptr;
    std::optional<QUrl> m_pressedLink;
    bool m_cursorPlaced = false;
    bool m_focused = false;
    int m_quiet = 0;          // format changes under way: not edits
    bool m_replaying = false; // undo or redo under way: not a new step
    bool m_applying = false;  // a NoteEdit under way: its own step
    StepName m_applyingName;
    bool m_adjusting = false;
    quint64 m_generation = 0; // typing of one generation forms one step
    qsizetype m_expectedCaret = -1;
    qsizetype m_caret = 0; // the caret before the last move
    bool m_caretEmpty = true;
    std::optional<NoteMarkdown::Range> m_unsettled; // changed since the pieces were last settled
    bool m_settling = false;
    qreal m_pieceWidth = -1;   // the width the pieces were last put at lines' ends for
    QList<QTextCursor> m_rest; // where pieces' breaks may still be out of place
    QBasicTimer m_restTimer;
    NotePendingLayout m_pending;
    QBasicTimer m_pendingTimer;
    // The text going in, while its document form holds breaks between pieces.
    std::optional<QString> m_insertion;
    QBasicTimer m_tripleClick;
    QPointF m_tripleClickAt;
    bool m_selectingParagraphs = false; // a triple click's drag
};

} // namespace velmora
