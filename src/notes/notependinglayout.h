#pragma once
// The part of a large insertion that is not laid out yet. Qt lays out every paragraph a change
// brings before the next frame, and makes a block for each: seconds for a few megabytes. So an
// insertion of many thousand characters is laid out at once only at its end, where a paste leaves
// the caret; the blocks before it are hidden, which Qt's layout passes over, and are shown a slice
// at a time on later turns of the event loop, each slice styled and broken into pieces just before
// it is laid out. While hidden, a run of short paragraphs is one block whose line feeds are line
// separators, made into paragraph breaks as its slice is taken. A hidden block holds its text as
// any other: the note's text, saving, copying and finding never wait for it.
#include "notes/notemarkdown.h"

#include <QTextCursor>

#include <optional>

class QTextDocument;

namespace velmora {

class NotePendingLayout {
public:
    // An insertion this long or longer is laid out in slices.
    static constexpr qsizetype kLarge = 65536;
    // What is laid out of it at once: about this many characters at its end.
    static constexpr qsizetype kShownAtOnce = 16384;
    // What a slice shows: about this many characters.
    static constexpr qsizetype kSlice = 8192;
    // Short paragraphs are joined into blocks of at most about this many characters.
    static constexpr qsizetype kJoined = 4096;

    // The form an inserted text goes into the document in: its long paragraphs in pieces
    // (NotePieces::provisional) and, over the stretch to be laid out later, the line feeds between
    // short paragraphs as line separators. The stretch is whole blocks of it; none for a short text.
    struct Form {
        QString document;
        std::optional<NoteMarkdown::Range> later;
    };
    static Form form(const QString &text);

    explicit NotePendingLayout(QTextDocument *document);

    // Within the edit that inserted a form, before it ends (so that none of it is laid out when
    // it ends): hides the blocks of its later stretch, at its place in the document. A stretch
    // that meets the one still hidden joins it.
    void defer(NoteMarkdown::Range later);
    // From the first block still to be shown to the end of the last one, whole blocks; none when
    // every block is laid out.
    std::optional<NoteMarkdown::Range> range() const;
    bool contains(qsizetype position) const;

    // Takes the next slice out of the range, whole blocks of about kSlice characters from its
    // start, its line separators made paragraph breaks. Its blocks stay hidden while it is styled
    // and broken into pieces, and are laid out once, when shown.
    NoteMarkdown::Range takeSlice();
    void show(NoteMarkdown::Range slice);
    // Hides again every block of the range: a block a break split off is shown by Qt.
    void keepHidden();
    void clear();

private:
    QTextDocument *m_document;
    QTextCursor m_start;
    QTextCursor m_end; // stays before what is typed at the range's end
};

} // namespace velmora
