#pragma once
// A paragraph of many thousand characters is shown in pieces, so that a key lays out one piece
// and not the whole paragraph again. The note's text stays as it is; in the editor's document some
// of the paragraph's spaces are paragraph breaks instead, each at a space where a line of the
// paragraph ends, so the pieces wrap into the very lines the paragraph would. The document and
// the text are as long as each other: a break of the document stands for a line feed where the
// text has one and for a space where it has a space.
#include "notes/notemarkdown.h"

#include <QTextBlock>

#include <QList>

#include <functional>
#include <optional>

class QTextDocument;

namespace velmora {

class NotePieces {
public:
    // A paragraph this long or longer is shown in pieces (and as plain text, NoteStyler).
    static constexpr qsizetype kLong = 10000;
    // Pieces are made about this long, and broken again past twice as long.
    static constexpr qsizetype kPiece = 2048;

    // Whether the block goes on with the paragraph of the block before it.
    static bool continues(const QTextBlock &block, const QString &text);
    // The first and the last block of the block's paragraph.
    static QTextBlock paragraphStart(QTextBlock block, const QString &text);
    static QTextBlock paragraphEnd(QTextBlock block, const QString &text);
    // Whether the block's paragraph is shown in more than one block.
    static bool inPieces(const QTextBlock &block, const QString &text);
    // Whether the block's paragraph is a long one: in pieces, or too long a block (a paragraph
    // with no place for a break).
    static bool isLong(const QTextBlock &block, const QString &text);

    // The text a document is given first: a line feed stands for each break between pieces, a
    // space about every piece's length into a long paragraph; realign() puts them at lines' ends.
    static QString provisional(const QString &text);

    using Restyle = std::function<void(NoteMarkdown::Range)>;
    struct Settled {
        bool changed = false;
        // Where breaks may still be out of place, to settle another time: a change can move every
        // line after it to its paragraph's end, and one call does a few pieces' worth past what the
        // view shows. Breaks within each range are out of place for sure (the look of the whole
        // paragraph changed); past it, as far as the lines wrap otherwise than before.
        QList<NoteMarkdown::Range> rest;
    };
    // Once a change of the text over range (offsets after it) is laid out: shows in pieces a
    // paragraph that became long, whole one that became short, and moves breaks that no longer
    // fall where a line of the paragraph ends, as far as the change reaches, but past `upTo` (what
    // the view shows, asked only of a long paragraph whose breaks move) no further than a few
    // pieces. The breaks change in one edit, in which
    // restyle is called over the blocks whose breaks changed.
    // The blocks of `untouched` (not laid out yet) keep their breaks and the breaks around them: the
    // part of a paragraph before them ends where they start, and the part after them starts a line
    // where they end.
    static Settled settle(QTextDocument *document, const QString &text, NoteMarkdown::Range range,
                          const Restyle &restyle, const std::function<qsizetype()> &upTo = {},
                          std::optional<NoteMarkdown::Range> untouched = std::nullopt);
    // The same for every paragraph, once the width or the look of the text changed.
    static bool realign(QTextDocument *document, const QString &text, const Restyle &restyle,
                        std::optional<NoteMarkdown::Range> untouched = std::nullopt);
};

} // namespace velmora
