#pragma once

#include <QList>
#include <QStringView>

namespace velmora {

// Where a long text is cut into display blocks, so that a view lays out a bounded number of
// characters at once: a paragraph longer than the bound at its last line break opportunity in the
// second half of the bound, else between characters. The cuts are no part of the text.
class DisplayCuts {
public:
    // The most characters of a display block.
    static constexpr qsizetype kBlockLength = 2000;

    // Where a text is cut besides its own line breaks so that no block is longer than bound:
    // offsets into the text, each the start of a block, ascending.
    static QList<qsizetype> of(QStringView text, qsizetype bound = kBlockLength);
    // Where the first block of a paragraph longer than bound ends (its length).
    static qsizetype firstCut(QStringView paragraph, qsizetype bound = kBlockLength);
};

} // namespace velmora
