#pragma once

#include "tools/texttool/texttoolentrysections.h"
#include "tools/translate/translatetone.h"

#include <optional>
#include <utility>

namespace velmora {

// What a Translate entry's sections show, derived from the entry.
struct TranslateEntryContent : TextToolEntrySections::Texts {
    std::optional<TranslateTone> tone;

    static TranslateEntryContent from(const HistoryEntryDetail &detail);
    // "Original" and "Translation", their facts in order; texts in the in-app language.
    std::pair<TextToolEntrySections::Heading, TextToolEntrySections::Heading> headings() const;
    // The language's own name for "ja" and "en"; none for any other code.
    static std::optional<QString> languageName(const std::optional<QString> &code);
};

// The body of a History entry page for a Translate run: the "Original" section with the text
// that was translated and the "Translation" section with the result, each with a line of facts
// (language, tone, length), Copy and Send to, and for a run that did not finish a note above the
// translation. Search terms are highlighted in both texts. It only reads.
class TranslateEntrySections : public TextToolEntrySectionsOf<TranslateEntryContent, WorkspaceTool::Translate> {
public:
    using TextToolEntrySectionsOf::TextToolEntrySectionsOf;
    const Section &translation() const { return result(); }
};

} // namespace velmora
