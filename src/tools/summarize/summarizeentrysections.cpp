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

QString originalTitle() {
    return SummarizeTr::tr("Original", "History entry section with the text that was summarized");
}

QString summaryTitle() {
    return SummarizeTr::tr("Summary", "History entry section with the summary");
}

// The language's name in the in-app language (the default locale follows it).
std::optional<QString> interfaceLanguageName(const std::optional<QString> &code) {
    if (!code)
        return std::nullopt;
    return languageDisplayName(*code, QLocale().name());
}

} // namespace

SummarizeEntrySections::Content SummarizeEntrySections::Content::from(const HistoryEntryDetail &detail) {
    Content content;
    Texts &texts = content;
    texts = Texts::from(detail);
    if (content.unfinished) {
        content.note = content.outputText
                           ? SummarizeTr::tr("The summary stopped partway through.",
                                             "History entry note above an incomplete summary")
                           : SummarizeTr::tr("Summary failed.", "History entry note for a run without text");
    }
    // Measurements that do not decode only lose the style.
    if (detail.measurements) {
        if (const std::optional<SummarizeMeasurements> measurements =
                SummarizeMeasurements::decode(*detail.measurements))
            content.style = measurements->style;
    }
    return content;
}

QStringList SummarizeEntrySections::Content::originalFacts() const {
    QStringList facts;
    if (const std::optional<QString> name = interfaceLanguageName(inputLanguage))
        facts.append(*name);
    if (inputText)
        facts.append(countLabel(*inputText, inputLanguage));
    return facts;
}

QStringList SummarizeEntrySections::Content::summaryFacts() const {
    QStringList facts;
    if (style)
        facts.append(title(*style));
    if (outputText) {
        if (const std::optional<QString> name = interfaceLanguageName(outputLanguage))
            facts.append(*name);
        facts.append(countLabel(*outputText, outputLanguage));
    }
    return facts;
}

SummarizeEntrySections::SummarizeEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms,
                                               ToolHandoff &handoff, QWidget *parent)
    : TextToolEntrySections(detail, searchTerms, handoff, WorkspaceTool::Summarize, parent),
      m_content(Content::from(detail)) {
    build(m_content);
}

void SummarizeEntrySections::derive() {
    // Notes, style and language names are texts of the in-app language.
    m_content = Content::from(detail());
}

TextToolEntrySections::Heading SummarizeEntrySections::originalHeading() const {
    return {originalTitle(), m_content.originalFacts(), std::nullopt};
}

TextToolEntrySections::Heading SummarizeEntrySections::resultHeading() const {
    return {summaryTitle(), m_content.summaryFacts(), m_content.note};
}

} // namespace velmora
