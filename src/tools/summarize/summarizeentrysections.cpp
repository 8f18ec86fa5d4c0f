/*
 * Turns a stored History entry into what its two sections show. from() builds the content once;
 * headings() then derives both lines of facts from it and places the note. Language names are
 * looked up when the facts are asked for, so they follow the default locale of that moment.
 */
#include "tools/summarize/summarizeentrysections.h"

#include "text/countlabel.h"
#include "tools/summarize/summarizemeasurements.h"
#include "tools/summarize/summarylanguage.h"

#include <QCoreApplication>
#include <QLocale>

namespace velmora {

namespace {

// Translates with the "Summarize" table; being a class, it lets lupdate see which table.
struct SummarizeTr {
    Q_DECLARE_TR_FUNCTIONS(Summarize)
};

// The language's name in the in-app language (the default locale follows it).
std::optional<QString> interfaceLanguageName(const std::optional<QString> &code) {
    // An unknown language stays without a name, so the callers can leave the fact out instead of
    // showing a blank one.
    if (!code)
        return std::nullopt;
    return languageDisplayName(*code, QLocale().name());
}

} // namespace

SummarizeEntryContent SummarizeEntryContent::from(const HistoryEntryDetail &detail) {
    auto content = of<SummarizeEntryContent>(
        detail,
        SummarizeTr::tr("The summary stopped partway through.", "History entry note above an incomplete summary"),
        SummarizeTr::tr("Summary failed.", "History entry note for a run without text"));
    // Measurements that do not decode only lose the style.
    if (const auto measurements = TextToolEntrySections::measurements<SummarizeMeasurements>(detail))
        content.style = measurements->style;
    return content;
}

QStringList SummarizeEntryContent::originalFacts() const {
    return inputFacts(interfaceLanguageName(inputLanguage));
}

QStringList SummarizeEntryContent::summaryFacts() const {
    QStringList facts;
    if (style)
        facts.append(title(*style));
    // Language and length describe the output text, so without that text both are skipped even if
    // the entry holds them. A run with a style and no text lists just the style; one with
    // everything lists style, language, length, in that order.
    if (outputText) {
        if (const std::optional<QString> name = interfaceLanguageName(outputLanguage))
            facts.append(*name);
        if (outputLength)
            facts.append(countLabel(*outputLength));
    }
    return facts;
}

std::pair<TextToolEntrySections::Heading, TextToolEntrySections::Heading> SummarizeEntryContent::headings() const {
    // The note goes to the second heading alone, since it speaks of the summary; the original
    // never carries one.
    return {{SummarizeTr::tr("Original", "History entry section with the text that was summarized"), originalFacts(),
             std::nullopt},
            {SummarizeTr::tr("Summary", "History entry section with the summary"), summaryFacts(), note}};
}

} // namespace velmora
