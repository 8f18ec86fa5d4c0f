#pragma once
// Whether a note editor has keyboard focus, and which editor is on screen: the Format menu is
// enabled only while one is focused, and its items and the note list reach the editor here.
// Built once by the composition root; editors register themselves while they are shown.
#include <QObject>
#include <QPointer>

namespace velmora {

class ColumnTextView;

class NoteEditorFocus : public QObject {
    Q_OBJECT
public:
    explicit NoteEditorFocus(QObject *parent = nullptr);

    bool isFocused() const { return m_focused; }
    // The note editor in a window, if any; it is not kept alive by this.
    ColumnTextView *current() const;

    void setFocused(bool focused);
    void setCurrent(ColumnTextView *editor);
    // Forgets the editor if it is the current one.
    void release(ColumnTextView *editor);

signals:
    // Only when the value really changes.
    void focusedChanged(bool focused);

private:
    bool m_focused = false;
    QPointer<QObject> m_current;
};

} // namespace velmora
