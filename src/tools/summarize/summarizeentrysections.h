#pragma once

#include "tools/summarize/summarystyle.h"
#include "tools/texttool/texttoolentrysections.h"

#include <QStringList>

#include <optional>
#include <utility>

namespace velmora {

// What a Summarize entry's sections show, derived from the entry.
struct SummarizeEntryContent : TextToolEntrySections::Texts {
    std::optional<SummaryStyle> style;

    static SummarizeEntryContent from(const HistoryEntryDetail &detail);
    // Facts in order; texts and language names in the in-app language.
    QStringList originalFacts() const;
    QStringList summaryFacts() const;
    // "Original" and "Summary".
    std::pair<TextToolEntrySections::Heading, TextToolEntrySections::Heading> headings() const;
};

// The body of a History entry page for a Summarize run: the "Original" section with the text that
// was summarized and the "Summary" section with the summary, each with a line of facts (style,
// language, length), Copy and Send to, and for a run that did not finish a note above the
// summary. Search terms are highlighted in both texts. It only reads.
class SummarizeEntrySections : public TextToolEntrySectionsOf<SummarizeEntryContent, WorkspaceTool::Summarize> {
public:
    using TextToolEntrySectionsOf::TextToolEntrySectionsOf;
    const Section &summary() const { return result(); }
};

} // namespace velmora
