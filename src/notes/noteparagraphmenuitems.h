#pragma once
// The paragraph styles of a note (Title to Quote) and Divider as menu items, with or without
// their shortcut keys. The items only hand their style on; the editor rewrites the lines.
#include "notes/noteblockformatting.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace velmora {

class NoteParagraphMenuItems {
public:
    // A style, or none for Divider.
    using Send = std::function<void(std::optional<NoteBlockFormatting::Block>)>;

    static QString title(NoteBlockFormatting::Block block);
    static QString dividerTitle();
    // Ctrl+Shift with a letter or digit; Quote Ctrl+' alone.
    static QKeySequence shortcut(NoteBlockFormatting::Block block);
    // The items in menu order: the four text styles, a separator, the four list styles, a
    // separator, Divider.
    static void addTo(QMenu *menu, bool shortcuts, const Send &send);
};

} // namespace velmora
