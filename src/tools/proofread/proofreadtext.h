#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The Proofread page's texts, from the table "Proofread", in the in-app language at each call.
struct ProofreadText {
    static QString check();
    static QString stop();
    static QString checking();
    static QString textLabel();
    static QString suggestionsLabel();
    static QString emptyText();
    static QString accept();
    static QString ignore();
    static QString select();
    static QString clear();
    static QString emptySuggestions();
    static QString whatItDoes();
    static QString noMistakes();
    static QString checkAgainAnytime();
    static QString allReviewed();
    static QString stoppedEarly();
    static QString partsFailed();
    static QString checkAgainToRetry();
    static QString partsFailedLine();
    // A check some of whose parts are too long for the writing model.
    static QString partsTooLong();
    static QString splitToRetry();
    static QString partsTooLongLine();
    // A check whose text held only code, tables or lines without letters.
    static QString nothingToCheck();
    static QString nothingToCheckDetail();
    static QString original();
    static QString corrected();
    static QString stoppedNote();
    static QString acceptStep();
    static QString ignoreStep();
    static QString historyUnavailable();
    static QString draftSaveFailed();
    static QString historySaveFailed();
    static QString bannerMessage();
    static QString bannerLink();

    // None for an empty text; the count alone below 4,500 characters, with the limit from there.
    static std::optional<QString> characterCount(qint64 characters);
    static QString suggestionCount(qint64 count);
};

} // namespace velmora
