#include "tools/proofread/proofreadtext.h"

#include <QCoreApplication>
#include <QLocale>

namespace velmora {

namespace {

QString translated(const char *text, const char *comment, int n = -1) {
    return QCoreApplication::translate("Proofread", text, comment, n);
}

} // namespace

QString ProofreadText::check() {
    return translated("Check", "Button that starts proofreading");
}

QString ProofreadText::stop() {
    return translated("Stop", "Button that stops a running check");
}

QString ProofreadText::checking() {
    return translated("Checking…", "Note while the text is being checked");
}

QString ProofreadText::textLabel() {
    return translated("Text", "Pane label: the text to proofread");
}

QString ProofreadText::suggestionsLabel() {
    return translated("Suggestions", "Pane label: the list of fixes");
}

QString ProofreadText::emptyText() {
    return translated("Paste or type the text to proofread.", "Empty text pane");
}

QString ProofreadText::accept() {
    return translated("Accept", "Button that applies one suggestion");
}

QString ProofreadText::ignore() {
    return translated("Ignore", "Button that dismisses one suggestion");
}

QString ProofreadText::select() {
    return translated("Select", "VoiceOver action: selects a suggestion card");
}

QString ProofreadText::clear() {
    return translated("Clear", "Clears the text and its suggestions");
}

QString ProofreadText::emptySuggestions() {
    return translated("Suggestions appear here.", "Empty suggestions pane");
}

QString ProofreadText::whatItDoes() {
    return translated("Fixes typos, grammar, and punctuation without changing your wording.",
                      "What Proofread does, in an empty state");
}

QString ProofreadText::noMistakes() {
    return translated("No mistakes found.", "A check found nothing to fix");
}

QString ProofreadText::checkAgainAnytime() {
    return translated("Edit the text and check again anytime.", "Under No mistakes found");
}

QString ProofreadText::allReviewed() {
    return translated("All suggestions reviewed.", "Every suggestion was accepted or ignored");
}

QString ProofreadText::stoppedEarly() {
    return translated("Check stopped before the end.", "A check was stopped before it reached the end of the text");
}

QString ProofreadText::partsFailed() {
    return translated("Some parts couldn't be checked.", "Some parts of the text failed to check");
}

QString ProofreadText::checkAgainToRetry() {
    return translated("Check again to retry.", "Under Some parts couldn't be checked");
}

QString ProofreadText::partsFailedLine() {
    return translated("Some parts couldn't be checked. Check again to retry.",
                      "Line below the suggestions when some parts failed to check");
}

QString ProofreadText::nothingToCheck() {
    return translated("Nothing here could be checked.",
                      "A check whose text held only code, tables or lines without letters");
}

QString ProofreadText::nothingToCheckDetail() {
    return translated("Code, tables, and lines without words are left as they are.",
                      "Under Nothing here could be checked");
}

QString ProofreadText::original() {
    return translated("Original", "History entry section with the text that was checked");
}

QString ProofreadText::corrected() {
    return translated("Corrected", "History entry section with the text after review");
}

QString ProofreadText::stoppedNote() {
    return translated("The check stopped before the end of the text.",
                      "History entry note above the text of a check that stopped or partly failed");
}

QString ProofreadText::ignoreStep() {
    return translated("Ignore Suggestion", "Edit menu: Undo Ignore Suggestion");
}

QString ProofreadText::acceptStep() {
    return translated("Accept Suggestion", "Edit menu: Undo Accept Suggestion");
}

QString ProofreadText::historyUnavailable() {
    return translated("History can't be opened, so checks aren't saved.",
                      "Note on the Proofread page when the library can't open");
}

QString ProofreadText::draftSaveFailed() {
    return translated("Couldn't save your text. Keep Velmora open so it isn't lost.",
                      "Note on the Proofread page when saving its text failed");
}

QString ProofreadText::historySaveFailed() {
    return translated("Couldn't save this check to History.",
                      "Note on the Proofread page when saving to History failed");
}

QString ProofreadText::bannerMessage() {
    return translated("Proofread needs the writing model.", "Banner on the Proofread page");
}

QString ProofreadText::bannerLink() {
    return translated("Download in Settings", "Banner link to Settings > Models");
}

std::optional<QString> ProofreadText::characterCount(qint64 characters) {
    if (characters <= 0)
        return std::nullopt;
    if (characters < 4500)
        return translated("%Ln characters", "Character count of the text", int(characters));
    return translated("%1 / %2 characters", "Character count near or over the limit; Check is disabled over it")
        .arg(QLocale().toString(characters), QLocale().toString(5000));
}

QString ProofreadText::suggestionCount(qint64 count) {
    return translated("%Ln suggestions", "Number of open suggestions", int(count));
}

} // namespace velmora
