/*
 * Asks NoteEditorFocus for the current editor and hands it a block style, a divider or an
 * emphasis. A missing or read-only editor is left alone, and the false result tells the caller so.
 */
#include "notes/noteblocksender.h"

#include "notes/columntextview.h"
#include "notes/noteeditorfocus.h"

namespace velmora {

bool NoteBlockSender::send(NoteEditorFocus &focus, std::optional<NoteBlockFormatting::Block> block) {
    ColumnTextView *editor = focus.current();
    if (!editor || editor->isReadOnly())
        return false;
    editor->applyBlock(block);
    return true;
}

bool NoteBlockSender::sendEmphasis(NoteEditorFocus &focus, bool italic) {
    ColumnTextView *editor = focus.current();
    if (!editor || editor->isReadOnly())
        return false;
    editor->toggleEmphasis(italic);
    return true;
}

} // namespace velmora
