#pragma once

// Markdown seen by the proofreader: the prose it may correct, cut into blocks that are never
// sent together, and the syntax and machine text that no suggestion may touch.

#include "text/textrange.h"

#include <QList>
#include <QString>

namespace velmora {

struct MarkdownScanner {
    enum class BlockKind { Paragraph, Heading, ListItem };

    // From the start of its first line's content to the end of its last line (terminator left
    // out); the prefixes of its later lines lie inside it and are protected.
    struct Block {
        TextRange range;
        BlockKind kind = BlockKind::Paragraph;

        bool operator==(const Block &) const = default;
    };

    struct Scan {
        QList<Block> blocks; // in text order, never overlapping, each with a letter
        // Line prefixes, then inline syntax, then addresses; may overlap, never empty.
        QList<TextRange> protectedRanges;
    };

    // Pure: fenced code and table rows are neither blocks nor protected, so they are never
    // checked at all.
    static Scan scan(const QString &text);

    // The web and e-mail addresses of the text ("https://…", "www.…", "example.com/…",
    // "name@example.com"), without the punctuation that ends the sentence around them.
    static QList<TextRange> addresses(const QString &text);
};

} // namespace velmora
