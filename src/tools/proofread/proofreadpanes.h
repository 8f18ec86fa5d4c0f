#pragma once

#include <QWidget>

class QVBoxLayout;

namespace velmora {

class Button;
class CopyButton;
class ProofreadSession;
class ProofreadTextView;
class ProofreadUndoStack;
class SendToButton;
class StyledLabel;
class SuggestionsPane;
class TextModelReadiness;
class TextToolRunButton;
class ToolHandoff;
class WorkspacePane;

// The Proofread page's two panes side by side: the text (with Copy, Send to, Clear and Check)
// and the suggestions, which keep 300 to 400 px and leave the rest to the text.
class ProofreadPanes : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;

    ProofreadPanes(ProofreadSession &session, TextModelReadiness &model, ToolHandoff &handoff, bool modelMissing,
                   QWidget *parent = nullptr);
    ~ProofreadPanes() override;

    // The suggestions pane's width for the panes' whole width.
    static int suggestionsWidth(int width);
    // The pane's note when texts or checks are not being saved.
    static QString storageNote(const ProofreadSession &session);

    ProofreadTextView *editor() const { return m_editor; }
    WorkspacePane *textPane() const { return m_textPane; }
    SuggestionsPane *suggestionsPane() const { return m_suggestions; }
    TextToolRunButton *checkButton() const { return m_check; }
    Button *clearButton() const { return m_clear; }
    ProofreadUndoStack *undoStack() const { return m_undo; }
    StyledLabel *placeholder() const { return m_placeholder; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void refreshText();
    void refreshNotes();
    void retranslate();

    ProofreadSession &m_session;
    ProofreadUndoStack *m_undo;
    ProofreadTextView *m_editor;
    StyledLabel *m_label;
    StyledLabel *m_placeholder;
    QVBoxLayout *m_placeholderBox;
    CopyButton *m_copy;
    SendToButton *m_sendTo;
    Button *m_clear;
    TextToolRunButton *m_check;
    WorkspacePane *m_textPane;
    SuggestionsPane *m_suggestions;
};

} // namespace velmora
