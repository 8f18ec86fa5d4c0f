#pragma once

#include "text/textrange.h"
#include "tools/proofread/proofreadsuggestion.h"
#include "ui/textsize.h"

#include <QList>
#include <QPointer>
#include <QTextEdit>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmora {

class ProofreadUndoStack;
class TextMenuProvider;

// The Proofread page's text: plain text, every open suggestion underlined in the accent colour and
// the selected one on the highlight. It reports each edit of the user's exactly once with its real
// range, turns a plain click on a mark into a selection, and takes the session's own changes as a
// replacement of only the span that differs. Typing steps go on the page's one undo stack, beside
// the session's Accept and Ignore steps; marks are painted over the text (the selected one's
// background is an extra selection), never formats, so drawing them is no edit.
class ProofreadTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit ProofreadTextView(QWidget *parent = nullptr);
    ~ProofreadTextView() override;

    void setUndoStack(ProofreadUndoStack *stack);
    void setSendTo(std::shared_ptr<const TextMenuProvider> sendTo);

    // What the session holds now; a different text replaces only the differing span.
    void showSession(const QString &text, const QList<ProofreadSuggestion> &suggestions, std::optional<QUuid> selected,
                     int resets);

    // The document's text with paragraph breaks as "\n" (U+00A0 and U+2028 kept as they are).
    QString rawText() const;

    // The range a suggestion underlines: its own, or for an insertion the ASCII word or the one
    // character before it, else the character after it; empty when nothing can show.
    static TextRange markRange(const ProofreadSuggestion &suggestion, const QString &text);
    // The suggestion whose mark holds the point (viewport coordinates), the first in order.
    std::optional<QUuid> suggestionAt(const QPoint &point) const;
    bool isFocusedForEditing() const { return m_focused; }

    // For the Edit menu: whether the page's stack has a step each way, and the step's name
    // (empty for typing).
    Q_INVOKABLE bool canUndo() const;
    Q_INVOKABLE bool canRedo() const;
    Q_INVOKABLE QString undoName() const;
    Q_INVOKABLE QString redoName() const;

public slots:
    // The page's undo stack, for the Edit menu and the keys.
    void undo();
    void redo();

signals:
    // One change of the user's: the range it replaced (in the text before), what it put there,
    // and the whole new text.
    void edited(velmora::TextRange range, const QString &replacement, const QString &newText);
    // A plain click: the suggestion under it, or none.
    void markClicked(std::optional<QUuid> id);
    void focusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct TypingStep;
    void contentsChanged(int position, int removed, int added);
    void registerTyping(TextRange range, const QString &replaced, const QString &replacement);
    void replaceText(const QString &text);
    void restyle(bool force);
    void updateBlocks(TextRange range);
    void paintMarks(const QRect &area);
    void applyLook();

    QString m_shown;
    QList<ProofreadSuggestion> m_suggestions;
    // The underlined ranges, in the shown text.
    QList<TextRange> m_marks;
    std::optional<QUuid> m_selected;
    int m_resets = 0;
    TextSize m_styledSize = TextSize::Standard;
    bool m_styled = false;
    bool m_applying = false;
    bool m_focused = false;
    QPoint m_pressAt;
    QPointer<ProofreadUndoStack> m_undo;
    std::shared_ptr<TypingStep> m_typing;
    quint64 m_typingSerial = 0;
    std::shared_ptr<const TextMenuProvider> m_sendTo;
};

} // namespace velmora
