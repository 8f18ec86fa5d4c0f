/*
 * Keeps the focus flag and the editor on screen as two separate states: setFocused never touches
 * the editor, and setCurrent and release never touch the flag.
 */
#include "notes/noteeditorfocus.h"

#include "notes/columntextview.h"

namespace velmora {

NoteEditorFocus::NoteEditorFocus(QObject *parent) : QObject(parent) {}

void NoteEditorFocus::setFocused(bool focused) {
    if (m_focused == focused)
        return;
    m_focused = focused;
    emit focusedChanged(focused);
}

ColumnTextView *NoteEditorFocus::current() const {
    return static_cast<ColumnTextView *>(m_current.data());
}

void NoteEditorFocus::setCurrent(ColumnTextView *editor) {
    m_current = editor;
}

void NoteEditorFocus::release(ColumnTextView *editor) {
    // When another editor has registered already, the old one's late release must leave it in
    // place.
    if (m_current.data() == editor)
        m_current = nullptr;
}

} // namespace velmora
