#include "tools/translate/translateentrysections.h"

#include "text/countlabel.h"
#include "tools/translate/translatelanguage.h"
#include "tools/translate/translatemeasurements.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// Translates with the "Translate" table; being a class, it lets lupdate see which table.
struct TranslateTr {
    Q_DECLARE_TR_FUNCTIONS(Translate)
};

QString originalTitle() {
    return TranslateTr::tr("Original", "History entry section with the text that was translated");
}

QString translationTitle() {
    return TranslateTr::tr("Translation", "History entry section with the translated text");
}

} // namespace

TranslateEntrySections::Content TranslateEntrySections::Content::from(const HistoryEntryDetail &detail) {
    Content content;
    Texts &texts = content;
    texts = Texts::from(detail);
    if (content.unfinished) {
        content.note = content.outputText
                           ? TranslateTr::tr("The translation stopped partway through.",
                                             "History entry note above an incomplete translation")
                           : TranslateTr::tr("Translation failed.", "History entry note for a run without text");
    }
    // Measurements that do not decode count as none.
    if (detail.measurements) {
        if (const std::optional<TranslateMeasurements> measurements =
                TranslateMeasurements::decode(*detail.measurements))
            content.tone = measurements->tone;
    }
    return content;
}

QStringList TranslateEntrySections::Content::originalFacts() const {
    QStringList facts;
    if (const std::optional<QString> name = languageName(inputLanguage))
        facts.append(*name);
    if (inputText)
        facts.append(countLabel(*inputText, inputLanguage));
    return facts;
}

QStringList TranslateEntrySections::Content::translationFacts() const {
    QStringList facts;
    if (outputText) {
        if (const std::optional<QString> name = languageName(outputLanguage))
            facts.append(*name);
    }
    if (tone)
        facts.append(noteTitle(*tone));
    if (outputText)
        facts.append(countLabel(*outputText, outputLanguage));
    return facts;
}

std::optional<QString> TranslateEntrySections::languageName(const std::optional<QString> &code) {
    if (!code)
        return std::nullopt;
    const std::optional<TranslateLanguage> language = translateLanguageFromString(*code);
    if (!language)
        return std::nullopt;
    return interfaceName(*language);
}

TranslateEntrySections::TranslateEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms,
                                               ToolHandoff &handoff, QWidget *parent)
    : TextToolEntrySections(detail, searchTerms, handoff, WorkspaceTool::Translate, parent),
      m_content(Content::from(detail)) {
    build(m_content);
}

void TranslateEntrySections::derive() {
    // Notes and tone labels are texts of the in-app language.
    m_content = Content::from(detail());
}

TextToolEntrySections::Heading TranslateEntrySections::originalHeading() const {
    return {originalTitle(), m_content.originalFacts(), std::nullopt};
}

TextToolEntrySections::Heading TranslateEntrySections::resultHeading() const {
    return {translationTitle(), m_content.translationFacts(), m_content.note};
}

} // namespace velmora
