#pragma once

// What Voice Compose writes from speech. The raw values ("cleanText", "email", "bulletPoints",
// "japaneseBusinessMail") are the stored form in settings and measurements.

#include "llm/chatwire.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

// Gives the enumerators their stored and logged names (core/enumname.h).
struct ComposeFormatNames {
    Q_GADGET
public:
    enum class ComposeFormat { CleanText, Email, BulletPoints, JapaneseBusinessMail };
    Q_ENUM(ComposeFormat)
};
using ComposeFormat = ComposeFormatNames::ComposeFormat;

// Clean text, email, bullet points, Japanese business email: the order of the format pills.
QList<ComposeFormat> allComposeFormats();
QString toString(ComposeFormat format);
// Exactly the raw values, case-sensitive; none for anything else.
std::optional<ComposeFormat> composeFormatFromString(const QString &raw);

// The pill's name and what the format makes, in the in-app language.
QString title(ComposeFormat format);
QString summary(ComposeFormat format);

// The written request for a format. Clean text is never sent to the writing model; its numbers
// exist so that every format has them.
struct ComposePrompt {
    // Grows with the user-perceived characters of the cleaned text.
    static qint64 maxTokens(ComposeFormat format, const QString &cleanedText);
    // 15 s plus one second for every 20 tokens allowed, fraction kept.
    static std::chrono::nanoseconds timeBudget(ComposeFormat format, const QString &cleanedText);

    // The language the result is written in: always "ja" for a Japanese business email, else the
    // spoken language.
    static QString outputLanguage(ComposeFormat format, const QString &spokenLanguage);

    // The user message of an email, bullet-point or Japanese business email request, in English.
    // The cleaned text goes in as it is, except that a closing tag of its block is guarded
    // (PromptBlock), so the text cannot end the block early.
    static QString prompt(ComposeFormat format, const QString &cleanedText, const QString &languageCode);

    // One user message, temperature 0, no stop strings; the streaming call switches streaming on.
    static LLMChatRequest request(ComposeFormat format, const QString &cleanedText, const QString &languageCode);
};

} // namespace velmora
