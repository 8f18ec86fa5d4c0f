/*
 * Steers where a short text may wrap by putting no-break or joining characters into it. Text
 * without kana only has its last space replaced. Text with kana is walked character by character,
 * and word starts and the neighbouring characters decide where a joiner goes.
 */
#include "tools/proofread/phrasewrapped.h"

#include "text/icubreaking.h"
#include "text/texttoken.h"

#include <QSet>

namespace velmora {

namespace {

bool hasKana(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x30FF; });
}

bool isBreakAfter(QStringView character) {
    return character == u"、" || character == u"。";
}

// Every hiragana character counts, which covers particles without parsing; katakana letters are
// left out, so a katakana word can begin a line.
bool mayNotBeginLine(QStringView character) {
    const char32_t first = character.toUcs4().value(0);
    return (first >= 0x3041 && first <= 0x30A0) || (first >= 0x30FB && first <= 0x30FF) || first == U'、' ||
           first == U'。' || first == U'」' || first == 0xFF09;
}

} // namespace

QString phraseWrapped(const QString &text) {
    if (!hasKana(text)) {
        const qsizetype space = text.lastIndexOf(u' ');
        if (space < 0)
            return text;
        QString result = text;
        result[space] = QChar(0x00A0);
        return result;
    }
    const QList<qsizetype> starts = wordStarts(text, QStringLiteral("ja"));
    const QSet<qsizetype> wordStart(starts.cbegin(), starts.cend());
    const std::unique_ptr<icu::BreakIterator> characters = characterBreaker();
    // Without a breaker the text goes back unchanged and wraps as usual.
    if (!characters)
        return text;
    const icu::UnicodeString unicode = unicodeView(text);
    characters->setText(unicode);
    QString result;
    result.reserve(text.size() * 2);
    QStringView previous;
    qsizetype start = characters->first();
    for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; start = end, end = characters->next()) {
        const QStringView character = QStringView(text).sliced(start, end - start);
        // With word starts at 資, を and 送, "資料を送る" gets joiners before 料, を and る, so it can break
        // only before 送.
        if (!previous.isEmpty() && !isBreakAfter(previous) &&
            (!wordStart.contains(start) || mayNotBeginLine(character)))
            result += QChar(0x2060);
        result += character;
        previous = character;
    }
    return result;
}

} // namespace velmora
