#pragma once

// The Translate page's unfinished state, kept between launches as the "translate" draft: the
// source text, the source-language choice, target, tone, the result (with the user's edits)
// and the History task the result belongs to.

#include "tools/texttool/texttooldraft.h"
#include "tools/translate/translatelanguage.h"
#include "tools/translate/translatetone.h"

#include <optional>

namespace velmora {

struct TranslateDraft : TextToolDraft {
    // "auto", "ja" or "en" as written; any other string reads as "auto".
    QString sourceMode = QStringLiteral("auto");
    TranslateLanguage target = TranslateLanguage::English;
    TranslateTone tone = TranslateTone::Natural;

    bool operator==(const TranslateDraft &) const = default;

    // The chosen source language the mode names; none (automatic) for "auto" and anything else.
    std::optional<TranslateLanguage> chosenSource() const;
    // "auto" for none, else the language's code.
    static QString sourceModeFor(std::optional<TranslateLanguage> chosen);

    // The kit's keys with "sourceMode", "target" and "tone".
    QJsonObject toJson() const;
    // Throws LibraryDecodingError as the kit's keys do, and when the source mode is missing or not
    // a string, or the target or tone is missing or not one of its raw strings.
    static TranslateDraft fromJson(const QJsonObject &object);
};

} // namespace velmora
