#pragma once

// A user's text inside a prompt's tagged block ("<text>\n…\n</text>"): a closing tag inside the
// text would end the block early and let the rest read as instructions, so it is broken up on
// the way in and mended in what the model writes back.

#include <QString>
#include <QStringList>

namespace velmora {

struct PromptBlock {
    // The text with every "</text" (in any case) broken by an invisible word joiner after the
    // "<", so that the text cannot end the tagged block early.
    static QString guard(const QString &text);
    // Whether guard() changes the text.
    static bool needsGuard(const QString &text);
    // The same for a prompt whose answer has tags of its own: every opening and closing form of
    // each named tag ("<corrected", "</corrected") is broken, so the text can neither close its
    // block nor pass for the answer's markers or stop string.
    static QString guard(const QString &text, const QStringList &tags);
    static bool needsGuard(const QString &text, const QStringList &tags);
    // Takes the word joiners guard() put in back out of a reply that copied them.
    static QString unguard(const QString &text);
};

} // namespace velmora
