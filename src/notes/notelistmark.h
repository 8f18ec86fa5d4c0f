#pragma once

#include "notes/notemarkdown.h"

#include <QFont>
#include <QMetaType>

namespace velmora {

// What the editor draws in the margin of a list item: the marker's kind and level, the font the
// mark is measured in and the width of one indent step. Stored on the hidden marker's characters.
struct NoteListMark {
    NoteMarkdown::ListMarker marker;
    QFont font;
    qreal gutter = 0;
    bool operator==(const NoteListMark &) const = default;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::NoteListMark)
