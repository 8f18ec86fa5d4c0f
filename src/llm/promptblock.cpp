/*
 * Copies a user's text with a joiner added after the "<" of each matching tag, or returns it as it
 * is when needsGuard() finds none; unguard() reverses this in a reply.
 */
#include "llm/promptblock.h"

namespace velmora {

namespace {

constexpr QStringView kJoiner = u"\u2060";
constexpr QStringView kGuarded = u"<\u2060";

// Where a tag of the list opens or closes at the position, as the length of "<" or "</" and
// the name; 0 when none does.
qsizetype tagAt(const QString &text, qsizetype at, const QStringList &tags) {
    if (text[at] != u'<')
        return 0;
    // For the tag name "corrected", the closing form gives an offset of 2 and a result of 2 + 9 =
    // 11, the opening form 10.
    const qsizetype name = at + 1 < text.size() && text[at + 1] == u'/' ? at + 2 : at + 1;
    for (const QString &tag : tags) {
        // Only the beginning is compared, so a longer name that starts with the tag matches too.
        if (QStringView(text).sliced(name).startsWith(tag, Qt::CaseInsensitive))
            return name - at + tag.size();
    }
    return 0;
}

} // namespace

bool PromptBlock::needsGuard(const QString &text) {
    return text.contains(u"</text", Qt::CaseInsensitive);
}

QString PromptBlock::guard(const QString &text) {
    if (!needsGuard(text))
        return text;
    QString guarded;
    guarded.reserve(text.size() + 8);
    for (qsizetype at = 0; at < text.size(); ++at) {
        guarded += text[at];
        // Guarding a text twice adds nothing, since the first joiner already parts the "<" from
        // the slash.
        if (text[at] == u'<' && QStringView(text).sliced(at).startsWith(u"</text", Qt::CaseInsensitive))
            guarded += kJoiner;
    }
    return guarded;
}

bool PromptBlock::needsGuard(const QString &text, const QStringList &tags) {
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (tagAt(text, at, tags) > 0)
            return true;
    }
    return false;
}

QString PromptBlock::guard(const QString &text, const QStringList &tags) {
    if (!needsGuard(text, tags))
        return text;
    QString guarded;
    guarded.reserve(text.size() + 8);
    for (qsizetype at = 0; at < text.size(); ++at) {
        guarded += text[at];
        if (tagAt(text, at, tags) > 0)
            guarded += kJoiner;
    }
    return guarded;
}

QString PromptBlock::unguard(const QString &text) {
    if (!text.contains(kGuarded))
        return text;
    QString plain = text;
    // One joiner right after each "<" goes, even if the text had it before guarding.
    plain.replace(kGuarded.toString(), QStringLiteral("<"));
    return plain;
}

} // namespace velmora
