#pragma once

// A chunk and the model's correction of it, turned into small edits positioned in the chunk.

#include "text/texttoken.h"
#include "tools/proofread/languageprofile.h"

#include <QList>
#include <QString>

namespace velmora {

struct EditExtractor {
    using Token = TextToken;

    struct Edit {
        TextRange range;     // in the chunk; empty for an insertion
        QString original;    // the chunk's own characters in the range
        QString replacement; // the correction's tokens in its place

        bool operator==(const Edit &) const = default;
    };

    // The edits in text order; none when the correction only differs from the chunk in what
    // the profile's normalisation unifies (quote or width style), which the model is not asked
    // to change. Every unchanged span keeps the chunk's own characters, and a replacement takes
    // the quote and width forms the chunk writes.
    static QList<Edit> edits(const QString &chunk, const QString &correction, const LanguageProfile &profile);
};

} // namespace velmora
