#include "tools/proofread/proofreadtext.h"

#include <QCoreApplication>
#include <QLocale>

namespace velmora {

namespace {

// Translates with the "Proofread" table; being a class, it lets lupdate see which table.
struct ProofreadTr {
    Q_DECLARE_TR_FUNCTIONS(Proofread)
};

} // namespace

QString ProofreadText::check() {
    return ProofreadTr::tr("Check", "Button that starts proofreading");
}

QString ProofreadText::stop() {
    return ProofreadTr::tr("Stop", "Button that stops a running check");
}

QString ProofreadText::checking() {
    return ProofreadTr::tr("Checking…", "Note while the text is being checked");
}

QString ProofreadText::textLabel() {
    return ProofreadTr::tr("Text", "Pane label: the text to proofread");
}

QString ProofreadText::suggestionsLabel() {
    return ProofreadTr::tr("Suggestions", "Pane label: the list of fixes");
}

QString ProofreadText::emptyText() {
    return ProofreadTr::tr("Paste or type the text to proofread.", "Empty text pane");
}

QString ProofreadText::accept() {
    return ProofreadTr::tr("Accept", "Button that applies one suggestion");
}

QString ProofreadText::ignore() {
    return ProofreadTr::tr("Ignore", "Button that dismisses one suggestion");
}

QString ProofreadText::select() {
    return ProofreadTr::tr("Select", "VoiceOver action: selects a suggestion card");
}

QString ProofreadText::clear() {
    return ProofreadTr::tr("Clear", "Clears the text and its suggestions");
}

QString ProofreadText::emptySuggestions() {
    return ProofreadTr::tr("Suggestions appear here.", "Empty suggestions pane");
}

QString ProofreadText::whatItDoes() {
    return ProofreadTr::tr("Fixes typos, grammar, and punctuation without changing your wording.",
                           "What Proofread does, in an empty state");
}

QString ProofreadText::noMistakes() {
    return ProofreadTr::tr("No mistakes found.", "A check found nothing to fix");
}

QString ProofreadText::checkAgainAnytime() {
    return ProofreadTr::tr("Edit the text and check again anytime.", "Under No mistakes found");
}

QString ProofreadText::allReviewed() {
    return ProofreadTr::tr("All suggestions reviewed.", "Every suggestion was accepted or ignored");
}

QString ProofreadText::stoppedEarly() {
    return ProofreadTr::tr("Check stopped before the end.",
                           "A check was stopped before it reached the end of the text");
}

QString ProofreadText::partsFailed() {
    return ProofreadTr::tr("Some parts couldn't be checked.", "Some parts of the text failed to check");
}

QString ProofreadText::checkAgainToRetry() {
    return ProofreadTr::tr("Check again to retry.", "Under Some parts couldn't be checked");
}

QString ProofreadText::partsFailedLine() {
    return ProofreadTr::tr("Some parts couldn't be checked. Check again to retry.",
                           "Line below the suggestions when some parts failed to check");
}

QString ProofreadText::partsTooLong() {
    return ProofreadTr::tr("Some parts are too long for the writing model.",
                           "Some parts of the text failed to check because the writing model cannot take them");
}

QString ProofreadText::splitToRetry() {
    return ProofreadTr::tr("Split long sentences or paragraphs, then check again.",
                           "Under Some parts are too long for the writing model");
}

QString ProofreadText::partsTooLongLine() {
    return ProofreadTr::tr("Some parts are too long for the writing model. Split them, then check again.",
                           "Line below the suggestions when some parts were too long to check");
}

QString ProofreadText::nothingToCheck() {
    return ProofreadTr::tr("Nothing here could be checked.",
                           "A check whose text held only code, tables or lines without letters");
}

QString ProofreadText::nothingToCheckDetail() {
    return ProofreadTr::tr("Code, tables, and lines without words are left as they are.",
                           "Under Nothing here could be checked");
}

QString ProofreadText::original() {
    return ProofreadTr::tr("Original", "History entry section with the text that was checked");
}

QString ProofreadText::corrected() {
    return ProofreadTr::tr("Corrected", "History entry section with the text after review");
}

QString ProofreadText::stoppedNote() {
    return ProofreadTr::tr("The check stopped before the end of the text.",
                           "History entry note above the text of a check that stopped or partly failed");
}

QString ProofreadText::ignoreStep() {
    return ProofreadTr::tr("Ignore Suggestion", "Edit menu: Undo Ignore Suggestion");
}

QString ProofreadText::acceptStep() {
    return ProofreadTr::tr("Accept Suggestion", "Edit menu: Undo Accept Suggestion");
}

QString ProofreadText::historyUnavailable() {
    return ProofreadTr::tr("History can't be opened, so checks aren't saved.",
                           "Note on the Proofread page when the library can't open");
}

QString ProofreadText::draftSaveFailed() {
    return ProofreadTr::tr("Couldn't save your text. Keep Velmora open so it isn't lost.",
                           "Note on the Proofread page when saving its text failed");
}

QString ProofreadText::historySaveFailed() {
    return ProofreadTr::tr("Couldn't save this check to History.",
                           "Note on the Proofread page when saving to History failed");
}

QString ProofreadText::bannerMessage() {
    return ProofreadTr::tr("Proofread needs the writing model.", "Banner on the Proofread page");
}

QString ProofreadText::bannerLink() {
    return ProofreadTr::tr("Download in Settings", "Banner link to Settings > Models");
}

std::optional<QString> ProofreadText::characterCount(qint64 characters) {
    if (characters <= 0)
        return std::nullopt;
    if (characters < 4500)
        return ProofreadTr::tr("%Ln characters", "Character count of the text", int(characters));
    return ProofreadTr::tr("%1 / %2 characters", "Character count near or over the limit; Check is disabled over it")
        .arg(QLocale().toString(characters), QLocale().toString(5000));
}

QString ProofreadText::suggestionCount(qint64 count) {
    return ProofreadTr::tr("%Ln suggestions", "Number of open suggestions", int(count));
}

} // namespace velmora
