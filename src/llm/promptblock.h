#pragma once

// A user's text inside a prompt's tagged block ("<text>\n…\n</text>"): a closing tag inside the
// text would end the block early and let the rest read as instructions, so it is broken up on
// the way in and mended in what the model writes back.

#include <QString>

namespace velmora {

struct PromptBlock {
    // The text with every "</text" (in any case) broken by an invisible word joiner after the
    // "<", so that the text cannot end the tagged block early.
    static QString guard(const QString &text);
    // Whether guard() changes the text.
    static bool needsGuard(const QString &text);
    // Takes the word joiner guard() put in back out of a reply that copied it.
    static QString unguard(const QString &text);
};

} // namespace velmora
