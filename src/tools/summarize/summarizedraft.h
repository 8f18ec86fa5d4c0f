#pragma once

// The Summarize page's unfinished state, kept between launches as the "summarize" draft: the
// text, the chosen style and language, the summary (with the user's edits) and the History task
// the summary belongs to. The detected language is found again from the text.

#include "tools/summarize/summarylanguage.h"
#include "tools/summarize/summarystyle.h"
#include "tools/texttool/texttooldraft.h"

namespace velmora {

struct SummarizeDraft : TextToolDraft {
    SummaryStyle style = SummaryStyle::KeyPoints;
    SummaryLanguage language = SummaryLanguage::SameAsText;

    bool operator==(const SummarizeDraft &) const = default;

    // The kit's keys with "style" and "language".
    QJsonObject toJson() const;
    // Throws LibraryDecodingError as the kit's keys do, and when the style or language is missing
    // or not one of its raw strings.
    static SummarizeDraft fromJson(const QJsonObject &object);
};

} // namespace velmora
