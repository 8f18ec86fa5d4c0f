#pragma once

// Drops the edits of a correction that a proofreader should not offer: rewrites, long
// rephrasings, changes of protected syntax, line-break and quote-style changes, swaps between
// US and British spelling, and words run on past the end of a heading or list item. A swap
// inside a longer edit ("colour colour" into "color") is taken back and the rest kept.

#include "tools/proofread/editextractor.h"
#include "tools/proofread/languageprofile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

struct EditFilter {
    // Whether the word is spelled correctly in "en_US" or "en_GB"; none when it cannot tell.
    using Spelling = std::function<std::optional<bool>(const QString &word, const QString &language)>;

    struct Result {
        // In input order; a kept edit's replacement keeps the original's US or British spellings.
        QList<EditExtractor::Edit> kept;
        qsizetype dropped = 0;
    };

    // offset places the chunk in the whole text, where the protected ranges are. endRule is set
    // for the last chunk of a heading or list item.
    static Result filter(const QList<EditExtractor::Edit> &edits, const QString &chunk, qsizetype offset, bool endRule,
                         const QList<TextRange> &protectedRanges, const LanguageProfile &profile,
                         const Spelling &spelling);

    // Whether the edits together change more than half the chunk's words (and more than 3).
    static bool isRewrite(const QList<EditExtractor::Edit> &edits, const QString &chunk,
                          const LanguageProfile &profile);
    // Whether the edit only trades one quote mark for another of a different kind.
    static bool isQuoteSwap(const QString &original, const QString &replacement, const LanguageProfile &profile);
    // Tokens holding anything but white space, punctuation included.
    static qsizetype wordCount(const QString &text, const LanguageProfile &profile);
    // The words the spelling rule will ask about for these edits, each once.
    static QStringList spellingWords(const QList<EditExtractor::Edit> &edits, const LanguageProfile &profile);
};

} // namespace velmora
