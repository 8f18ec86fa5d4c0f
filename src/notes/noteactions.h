#pragma once
// The open note's buttons at the end of its title line: the Format menu of paragraph styles,
// Copy, Send to and the "⋯" menu with "Delete Note…". None of them changes the note: the styles
// go to the editor, deleting only asks the page to confirm.
#include <QString>
#include <QWidget>

namespace velmora {

class Button;
class CopyButton;
class NoteEditorFocus;
class SendToButton;
class ToolHandoff;

class NoteActions : public QWidget {
    Q_OBJECT
public:
    NoteActions(ToolHandoff &handoff, NoteEditorFocus &focus, QWidget *parent = nullptr);

    void setNoteText(const QString &text);
    // Narrow: Copy and Send to show their symbols alone.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    Button *formatButton() const { return m_format; }
    CopyButton *copyButton() const { return m_copy; }
    SendToButton *sendToButton() const { return m_sendTo; }
    Button *moreButton() const { return m_more; }
    // The menus as a click shows them, built anew so their titles follow the language.
    QMenu *createFormatMenu(QWidget *parent) const;
    QMenu *createMoreMenu(QWidget *parent);

signals:
    void deleteRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    NoteEditorFocus &m_focus;
    Button *m_format;
    CopyButton *m_copy;
    SendToButton *m_sendTo;
    Button *m_more;
    bool m_compact = false;
};

} // namespace velmora
