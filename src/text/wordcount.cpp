#include "text/wordcount.h"

#include "text/icubreaking.h"

namespace velmora {

qint64 countWords(const QString &text, const std::optional<QString> &language) {
    if (text.isEmpty())
        return 0;
    const std::unique_ptr<icu::BreakIterator> words = wordBreaker(language.value_or(QString()));
    if (!words)
        return 0;
    const icu::UnicodeString unicode = unicodeView(text);
    words->setText(unicode);
    qint64 count = 0;
    words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; end = words->next()) {
        // Segments of spaces and punctuation carry the "none" status; numbers, letters, kana
        // and ideographs have their own.
        if (words->getRuleStatus() >= UBRK_WORD_NONE_LIMIT)
            ++count;
    }
    return count;
}

} // namespace velmora
