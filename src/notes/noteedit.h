#pragma once

#include "notes/notemarkdown.h"

#include <QString>

namespace velmora {

// One programmatic change of a note's text: the editor applies it as one undoable change, the
// same path typing takes. Offsets are UTF-16 code units.
struct NoteEdit {
    NoteMarkdown::Range range;
    QString replacement;
    // The selection afterwards, in the new text.
    NoteMarkdown::Range selection;
    bool operator==(const NoteEdit &) const = default;
};

// The lines of a note as the editor's text system sees them: a line ends after LF, CR, CR LF,
// U+2028 or U+2029.
struct NoteLine {
    qsizetype start = 0;
    qsizetype contentsEnd = 0;
    qsizetype end = 0; // after the terminator

    // The line holding position.
    static NoteLine at(const QString &text, qsizetype position);
    // From the start of the selection's first line to the end of its last line.
    static NoteMarkdown::Range linesOf(const QString &text, NoteMarkdown::Range selection);
};

} // namespace velmora
