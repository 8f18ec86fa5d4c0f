#pragma once
// Makes a note's Markdown look like a formatted document without changing a character of it.
// Character looks are format ranges of each paragraph's QTextLayout (never document formats, so
// styling is no edit and no undo step); paragraph geometry (indents, spacing, the title's room
// for its accessory) is the block format of a document that keeps no undo history of its own.
// Markers stay in the text, hidden as clear text at a tiny size, and show dimmed only in the
// revealed paragraph; list marks, quote bars, code bands and dividers are painted by the editor
// from the properties set here.
#include "notes/notelistmark.h"
#include "notes/notemarkdown.h"
#include "notes/notepieces.h"
#include "ui/textsize.h"

#include <QTextFormat>
#include <QTextLayout>

#include <optional>

class QTextBlock;
class QTextDocument;

namespace velmora {

class NoteStyler {
public:
    // Character properties of the styled text.
    enum Property {
        Quote = QTextFormat::UserProperty + 0x4e00, // bool, every character of a quote paragraph
        CodeBlock,                                  // bool, every character of a fenced block
        ListMarker,                                 // NoteListMark, on a list item's hidden marker
        Divider,                                    // bool, every character of a divider
        Hidden,                                     // bool, every hidden marker character
    };

    struct Look {
        TextSize size = TextSize::Standard;
        // The paragraph whose markers show, dimmed; none while the editor has no focus.
        std::optional<NoteMarkdown::Range> revealed;
        // Room the title leaves free at its right end for the note's actions.
        qreal titleInset = 0;
        // The named colours in the editor's scheme.
        QColor primary, secondary, tertiary, accent, chip;
        // Blocks not laid out yet: each is styled as it is shown, none before.
        std::optional<NoteMarkdown::Range> pending;
    };

    // A paragraph of this many characters or more is shown as plain text: no Markdown is read in
    // it, so its markers show and nothing is hidden (inside a fenced block it is code as usual).
    // It is shown in pieces (NotePieces), each styled as the whole.
    static constexpr qsizetype kLongParagraph = NotePieces::kLong;
    // A paragraph longer than this, and every piece, keeps its layout between uses (Qt otherwise
    // makes it again for each drawing of the caret).
    static constexpr qsizetype kKeptLayout = 4096;
    // The first paragraph is the note's title while it is at most this long: a longer one (a
    // pasted text, a note begun without a title) is body text at the column's width, and the
    // note's actions stand above it.
    static constexpr qsizetype kLongestTitle = 300;
    static bool hasTitle(const QString &text);

    // Restyles every paragraph the range touches (of a paragraph in pieces, the pieces it
    // touches). The first paragraph is always the title. text is the note's text: line feeds
    // between paragraphs, where the document has a break for each line feed and for the spaces
    // between the pieces of a long paragraph.
    // Returns the pieces whose lines may break elsewhere now (their font or paragraph geometry
    // changed), empty when none.
    static NoteMarkdown::Range style(QTextDocument *document, const QString &text, NoteMarkdown::Range range,
                                     const Look &look);

    // Keeps in each paragraph's block state whether it is a fence line and whether a fenced
    // block is open after it, for the paragraphs of the range and on below while that changes:
    // a key rescans only until the states settle, not the whole text. Returns the paragraphs
    // below the range whose state changed, which need restyling (empty when none did). The
    // range is whole paragraphs; a load passes the whole text.
    static NoteMarkdown::Range trackFences(QTextDocument *document, const QString &text, NoteMarkdown::Range range);

    // The document's own font and paragraph geometry for plain body text.
    static QFont bodyFont(TextSize size);
    static qreal gutter(TextSize size);

    // The hidden run holding position (in the document), if any.
    static std::optional<NoteMarkdown::Range> hiddenRunAt(const QTextDocument *document, qsizetype position);

    // The list mark of a paragraph and its run within the paragraph (offsets from the block start).
    struct BlockMark {
        NoteListMark mark;
        NoteMarkdown::Range run;
    };
    static std::optional<BlockMark> listMark(const QTextBlock &block);
    // Whether the paragraph's first character carries the property.
    static bool startsWith(const QTextBlock &block, Property property);
};

} // namespace velmora
