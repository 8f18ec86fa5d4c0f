#include "notes/notestyler.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Range = NoteMarkdown::Range;

// A note's text and a document holding it, the long paragraph's spaces at every `piece` characters
// being breaks of the document, as the editor shows it in pieces.
struct Pieces {
    QString text;
    QTextDocument document;

    explicit Pieces(const QString &note) : text(note) {
        QString held = note;
        for (qsizetype start = 0; start < held.size();) {
            qsizetype end = held.indexOf(u'\n', start);
            if (end < 0)
                end = held.size();
            if (end - start >= NoteStyler::kLongParagraph)
                for (qsizetype at = held.indexOf(u' ', start + 2000); at >= 0 && at < end - 2000;
                     at = held.indexOf(u' ', at + 2000))
                    held[at] = u'\n';
            start = end + 1;
        }
        QTextCursor(&document).insertText(held);
    }
    // Inserts the same into both.
    void insert(qsizetype at, const QString &inserted) {
        text.insert(at, inserted);
        QTextCursor c(&document);
        c.setPosition(int(at));
        c.insertText(inserted);
    }
    // The direction each piece of the paragraph starting at from is laid out in.
    QList<Qt::LayoutDirection> directions(qsizetype from) const {
        QList<Qt::LayoutDirection> out;
        for (QTextBlock b = document.findBlock(int(from)); b.isValid(); b = b.next()) {
            if (b.position() > from && text.at(b.position() - 1) == u'\n')
                break;
            out.append(b.textDirection());
        }
        return out;
    }
    // The font of each piece of the paragraph starting at from.
    QStringList fonts(qsizetype from) const {
        QStringList out;
        for (QTextBlock b = document.findBlock(int(from)); b.isValid(); b = b.next()) {
            if (b.position() > from && text.at(b.position() - 1) == u'\n')
                break;
            out.append(b.layout()->formats().value(0).format.font().toString());
        }
        return out;
    }
};

bool bold(const QString &font) {
    QFont f;
    return f.fromString(font) && f.weight() == QFont::Bold;
}

NoteStyler::Look look() {
    NoteStyler::Look l;
    l.primary = Qt::black;
    l.tertiary = Qt::gray;
    return l;
}

} // namespace

// Styling some pieces of a long paragraph styles them as the whole; when the look of the whole
// changed (its direction turned), every piece follows. Too long to be a title, it stays body text
// as the note's first paragraph.
TEST(NoteStylerPieces, APieceStyledAloneCarriesALookOfTheWholeParagraphToAllItsPieces) {
    QString paragraph;
    while (paragraph.size() < 3 * NoteStyler::kLongParagraph)
        paragraph += QStringLiteral("Plain words with **markers** shown as they are. ");
    Pieces note(QStringLiteral("Title\n") + paragraph);
    NoteStyler::style(&note.document, note.text, {0, note.text.size()}, look());
    const qsizetype body = 6;
    QStringList fonts = note.fonts(body);
    ASSERT_GE(fonts.size(), 3) << "shown in pieces";
    const QString bodyFont = fonts.constFirst();
    EXPECT_FALSE(bold(bodyFont));
    EXPECT_EQ(fonts, QStringList(fonts.size(), bodyFont));
    EXPECT_TRUE(bold(note.fonts(0).constFirst())) << "the short first line is the title";

    // One piece in the middle, restyled: as before.
    const QTextBlock middle = note.document.findBlock(int(body)).next();
    NoteStyler::style(&note.document, note.text, {middle.position(), 1}, look());
    EXPECT_EQ(note.fonts(body), fonts);

    // A right-to-left word put at its start: restyling the first piece turns every piece.
    note.insert(body, QStringLiteral("\u05e9\u05dc\u05d5\u05dd "));
    NoteStyler::style(&note.document, note.text, {body, 1}, look());
    EXPECT_EQ(note.directions(body), QList<Qt::LayoutDirection>(fonts.size(), Qt::RightToLeft));

    // The title's line taken out: the paragraph, first now, is still body text in every piece.
    QTextCursor c(&note.document);
    c.setPosition(0);
    c.setPosition(int(body), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    note.text.remove(0, body);
    NoteStyler::style(&note.document, note.text, {0, 1}, look());
    EXPECT_EQ(note.fonts(0), QStringList(fonts.size(), bodyFont));
    EXPECT_EQ(note.directions(0), QList<Qt::LayoutDirection>(fonts.size(), Qt::RightToLeft));
}
