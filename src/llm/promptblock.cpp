#include "llm/promptblock.h"

namespace velmora {

namespace {

constexpr QStringView kClosingTag = u"</text";
constexpr QStringView kGuardedClosing = u"<\u2060/";
constexpr QStringView kClosing = u"</";

} // namespace

bool PromptBlock::needsGuard(const QString &text) {
    return text.contains(kClosingTag, Qt::CaseInsensitive);
}

QString PromptBlock::guard(const QString &text) {
    if (!needsGuard(text))
        return text;
    QString guarded;
    guarded.reserve(text.size() + 8);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(kClosingTag, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(kClosingTag, from, Qt::CaseInsensitive)) {
        guarded += QStringView(text).sliced(from, at - from);
        guarded += kGuardedClosing;
        from = at + kClosing.size();
    }
    guarded += QStringView(text).sliced(from);
    return guarded;
}

QString PromptBlock::unguard(const QString &text) {
    if (!text.contains(kGuardedClosing))
        return text;
    QString plain = text;
    plain.replace(kGuardedClosing.toString(), kClosing.toString());
    return plain;
}

} // namespace velmora
