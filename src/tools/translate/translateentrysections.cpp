/*
 * Derives the texts and facts of a Translate entry's two History sections. from() copies the
 * entry's content, choosing the notes for a stopped and a failed run, and takes the tone from the
 * stored measurements; headings() then turns that into the two headings.
 */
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

} // namespace

TranslateEntryContent TranslateEntryContent::from(const HistoryEntryDetail &detail) {
    auto content =
        of<TranslateEntryContent>(detail,
                                  TranslateTr::tr("The translation stopped partway through.",
                                                  "History entry note above an incomplete translation"),
                                  TranslateTr::tr("Translation failed.", "History entry note for a run without text"));
    // Measurements that do not decode count as none.
    if (const auto measurements = TextToolEntrySections::measurements<TranslateMeasurements>(detail))
        content.tone = measurements->tone;
    return content;
}

std::pair<TextToolEntrySections::Heading, TextToolEntrySections::Heading> TranslateEntryContent::headings() const {
    QStringList facts;
    // Without output text the translation's heading names no language, even if the entry carries a
    // language code. With text, the facts read language, tone, length, and a missing one is left
    // out without a gap.
    if (outputText) {
        if (const std::optional<QString> name = languageName(outputLanguage))
            facts.append(*name);
    }
    if (tone)
        facts.append(noteTitle(*tone));
    if (outputLength)
        facts.append(countLabel(*outputLength));
    // The note goes with the translation's heading only; the original's gets none.
    return {{TranslateTr::tr("Original", "History entry section with the text that was translated"),
             inputFacts(languageName(inputLanguage)), std::nullopt},
            {TranslateTr::tr("Translation", "History entry section with the translated text"), facts, note}};
}

std::optional<QString> TranslateEntryContent::languageName(const std::optional<QString> &code) {
    if (!code)
        return std::nullopt;
    // A code other than "ja" or "en" drops the fact instead of showing the raw code.
    const std::optional<TranslateLanguage> language = translateLanguageFromString(*code);
    if (!language)
        return std::nullopt;
    return interfaceName(*language);
}

} // namespace velmora
