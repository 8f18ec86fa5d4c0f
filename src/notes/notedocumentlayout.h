#pragma once
// The note editor's document layout: Qt's own, except that a change confined to one paragraph
// whose height comes out as it was lays out that paragraph alone. Qt's layout walks every
// paragraph below a change to set its place again, even when none moves; in a long note that
// walk was most of what a key cost. Whenever the paragraph's height or its place would change,
// or the document holds anything but paragraphs in one column, Qt's layout runs as usual and
// lays the changed paragraph out again itself.

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace velmora {

// A layout for the document, to set as its layout.
QAbstractTextDocumentLayout *makeNoteDocumentLayout(QTextDocument *document);
// How many changes a layout of ours laid out in place (0 for any other layout).
int changesLaidOutInPlace(const QAbstractTextDocumentLayout *layout);

} // namespace velmora
