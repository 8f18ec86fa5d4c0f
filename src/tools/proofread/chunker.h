#pragma once

// The pieces of a text that are corrected one request at a time: up to three sentences of one
// block, within the language's target length.

#include "text/textrange.h"
#include "tools/proofread/languageprofile.h"
#include "tools/proofread/markdownscanner.h"

#include <QList>
#include <QString>

namespace velmora {

struct Chunker {
    struct Chunk {
        TextRange range; // first sentence's start to last sentence's end, in the whole text
        QString text;    // the whole text in that range
        MarkdownScanner::BlockKind kind = MarkdownScanner::BlockKind::Paragraph;
        bool isLastInBlock = false;

        bool operator==(const Chunk &) const = default;
    };

    static QList<Chunk> chunks(const QString &text, const QList<MarkdownScanner::Block> &blocks,
                               const LanguageProfile &profile);
    // The block's sentences, trimmed of white space; one longer than the profile's cap comes
    // as pieces of at most the cap.
    static QList<TextRange> sentences(TextRange block, const QString &text, const LanguageProfile &profile);
    // Runs of up to three ranges whose span stays within target (a lone range may be longer).
    static QList<QList<TextRange>> group(const QList<TextRange> &ranges, qsizetype target);
};

} // namespace velmora
