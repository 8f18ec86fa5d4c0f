#pragma once
// How the menus reach the note editor: a paragraph style goes to the focused note editor, or
// when none has focus (the list or a menu button had it) to the one on screen, which then takes
// focus. Nothing happens without an editor.
#include "notes/noteblockformatting.h"

#include <optional>

namespace velmora {

class NoteEditorFocus;

class NoteBlockSender {
public:
    // A style, or none for a divider. False when no editor took it.
    static bool send(NoteEditorFocus &focus, std::optional<NoteBlockFormatting::Block> block);
    // Bold (italic false) or italic for the editor's selection.
    static bool sendEmphasis(NoteEditorFocus &focus, bool italic);
};

} // namespace velmora
