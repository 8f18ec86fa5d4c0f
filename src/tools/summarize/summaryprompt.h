#pragma once

// The one message a summary request sends, always in English: the instruction and the language
// to write in, the rules, the text in a tagged block, then the instruction again.

#include "llm/chatwire.h"
#include "tools/summarize/summarystyle.h"

#include <QString>

#include <optional>

namespace velmora {

struct SummaryPrompt {
    // The most user-perceived characters a run takes.
    static constexpr qint64 kMaxCharacters = 5000;

    // A text of 1 to kMaxCharacters user-perceived characters (white space counts).
    static bool fits(const QString &text);

    // The output language as the prompt names it: the English name of the code's language, the
    // code itself when there is no name, "the same language as the text" without a code.
    static QString languageName(const std::optional<QString> &code);

    // The user message. The text goes in unchanged, except that a closing tag of the block
    // inside it is guarded (PromptBlock).
    static QString build(const QString &text, SummaryStyle style, const std::optional<QString> &languageCode);

    // Key points grow with the text (a quarter token per character, plus 256); a short
    // paragraph always gets 384.
    static qint64 maxTokens(const QString &text, SummaryStyle style);

    // One user message, temperature 0, no stop strings; the streaming call switches streaming on.
    static LLMChatRequest request(const QString &text, SummaryStyle style, const std::optional<QString> &languageCode);
};

} // namespace velmora
