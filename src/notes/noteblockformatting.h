#pragma once

// The pure rules behind the Format menu of a note: a paragraph style for the selected lines, a
// divider, bold and italic markers, and a pasted address turned into a link.

#include "notes/noteedit.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class NoteBlockFormatting {
public:
    // In the order of the paragraph style menu.
    enum class Block { Title, Heading, Subheading, Body, BulletedList, NumberedList, Checklist, Quote };
    static QList<Block> allBlocks();

    struct Line {
        NoteMarkdown::Range range; // with its terminator
        QString whole;
        QString indent; // only when the line has a marker
        qsizetype markerLength = 0;
        QString content;
        QString ending;
        Block block = Block::Body;

        Line(const QString &text, const NoteLine &line);
    };

    static NoteEdit apply(Block block, const QString &text, NoteMarkdown::Range selection);
    static NoteEdit insertDivider(const QString &text, NoteMarkdown::Range selection);
    static NoteEdit toggleEmphasis(bool italic, const QString &text, NoteMarkdown::Range selection);
    static std::optional<NoteEdit> link(const QString &pasted, const QString &text, NoteMarkdown::Range selection);
    // The range without the spaces and tabs at its ends; all blank: empty at its end.
    static NoteMarkdown::Range trimmedRange(NoteMarkdown::Range range, const QString &text);
};

} // namespace velmora
