#pragma once

#include "text/displaycuts.h"

#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class QMimeData;

namespace velmora {

// A text too long to lay out in one turn (a translation of a whole document), read-only in the
// reading style and scrolling inside itself. The text is cut into display blocks no longer than
// kBlockLength (a long paragraph at a line break opportunity, else between characters), and a
// block is laid out only when it comes on screen; the cuts add no line breaks to what is copied.
// Every match of the search terms is marked, in each block as it first comes on screen; new terms
// clear the marks and mark again what is on screen, the rest as it comes. In a page
// that scrolls, the wheel moves the page until the view is wholly in sight before it scrolls the
// text. The context gives the text size and colours until the view has a parent of its own.
class LongTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    // The most characters laid out at once.
    static constexpr qsizetype kBlockLength = DisplayCuts::kBlockLength;

    explicit LongTextView(const QWidget *context = nullptr, QWidget *parent = nullptr);

    void setText(const QString &text, const QStringList &searchTerms = {});
    const QString &text() const { return m_text; }
    // Nothing is cut or laid out again: only the blocks on screen are searched now.
    void setSearchTerms(const QStringList &terms);
    const QStringList &searchTerms() const { return m_terms; }

    // Where a text is cut besides its own line breaks so that no block is longer than bound:
    // offsets into the text, each the start of a block, ascending.
    static QList<qsizetype> cutsOf(QStringView text, qsizetype bound = kBlockLength);
    const QList<qsizetype> &cuts() const { return m_cuts; }

    // The selected part of the text as given.
    QString selectedText() const;
    // The characters of the blocks laid out so far, and the longest of those blocks.
    qsizetype laidOutCharacters() const;
    qsizetype longestLaidOutBlock() const;
    // The marked ranges of the blocks marked so far for the present terms, as offsets into the text.
    QList<std::pair<qsizetype, qsizetype>> markedRanges() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void applyStyle(const QWidget *context);
    // Marks the terms in the blocks on screen that are not marked yet.
    void markShownBlocks();
    void mark(const QTextBlock &block);
    // The offset into the text of a position in the document (the cuts are separators there).
    qsizetype textOffset(int position) const;

    QString m_text;
    QStringList m_terms;
    QList<qsizetype> m_cuts;
    std::vector<bool> m_marked;
    QColor m_highlight;
};

} // namespace velmora
