#pragma once
// The note editor's document layout: Qt's own, except that a change confined to one paragraph
// whose height comes out as it was lays out that paragraph alone, and a column moved down or up
// moves its paragraphs without laying them out again. Qt's layout walks every
// paragraph below a change to set its place again, even when none moves; in a long note that
// walk was most of what a key cost. Whenever the paragraph's height or its place would change,
// or the document holds anything but paragraphs in one column, Qt's layout runs as usual and
// lays the changed paragraph out again itself.

#include <QTextOption>

#include <optional>

class QAbstractTextDocumentLayout;
class QTextBlockFormat;
class QTextDocument;
class QTextLayout;

namespace velmora {

// How the layout breaks a paragraph of a format into lines: the text option and the line width
// Qt gives it. None unless the document is one column wrapped to a width, as the editor's is.
struct NoteLineSetting {
    QTextOption option;
    qreal width = 0;
};
std::optional<NoteLineSetting> lineSetting(const QTextDocument *document, const QTextBlockFormat &format,
                                           Qt::LayoutDirection direction);
// Breaks the layout's text into lines as Qt's document layout breaks a paragraph's, a line too wide
// for its longest word redone the way Qt redoes it, without placing them.
void layoutLines(QTextLayout &layout, const NoteLineSetting &setting);

// A layout for the document, to set as its layout.
QAbstractTextDocumentLayout *makeNoteDocumentLayout(QTextDocument *document);
// How many changes a layout of ours laid out in place (0 for any other layout).
int changesLaidOutInPlace(const QAbstractTextDocumentLayout *layout);
// How many times the column of a layout of ours moved down or up (its top or bottom margin
// changed) with its paragraphs moved, not laid out again.
int columnMoves(const QAbstractTextDocumentLayout *layout);

} // namespace velmora
