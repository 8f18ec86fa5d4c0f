/*
 * Finds a short title for text whose first line is too long and puts it in front, leaving the
 * trimmed text whole below. The line's recognized language sets both the length limit and the
 * word-breaking rules.
 */
#include "home/notetitle.h"

#include "notes/notesummary.h"
#include "text/characters.h"
#include "text/icubreaking.h"
#include "text/languagerecognizer.h"

#include <unicode/uchar.h>

namespace velmora::NoteTitle {

bool isCJK(const QString &text) {
    const std::optional<QString> language = recognizeLanguage(text);
    // Text whose language is not recognized counts as neither and gets the longer limit.
    return language && (*language == QLatin1String("ja") || language->startsWith(QLatin1String("zh")));
}

std::optional<QString> shortTitle(const QString &line) {
    const qint64 limit = isCJK(line) ? kCJKLimit : kLimit;
    if (countCharacters(line) <= limit)
        return std::nullopt;

    // The end of the last word that fits; what lies between words does not count.
    qsizetype end = 0;
    const std::unique_ptr<icu::BreakIterator> words = wordBreaker(recognizeLanguage(line).value_or(QString()));
    if (words) {
        // The break iterator refers to this string without owning it, so it has to live as long as
        // the loop. Boundaries are UTF-16 offsets, as in QString.
        const icu::UnicodeString view = unicodeView(line);
        words->setText(view);
        for (int32_t boundary = words->next(); boundary != icu::BreakIterator::DONE; boundary = words->next()) {
            // Skips boundaries that end a run of spaces or punctuation. With words ending at
            // characters 36 and 42 and a limit of 40, the title ends at 36.
            if (words->getRuleStatus() < UBRK_WORD_NONE_LIMIT)
                continue;
            if (countCharacters(line.first(boundary)) > limit)
                break;
            end = boundary;
        }
    }
    // No whole word fits, or there is no iterator: cut by characters instead.
    if (end == 0)
        end = firstCharacters(line, limit).size();

    const QString cut = trimmedBy(line.first(end), [](char32_t c) {
        return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR || u_ispunct(UChar32(c));
    });
    return cut + QStringLiteral("…");
}

QString noteText(const QString &text) {
    QString trimmed = text.trimmed();
    const QStringList lines = NoteSummary::leadingLines(trimmed, 1);
    if (lines.isEmpty())
        return trimmed;
    const std::optional<QString> title = shortTitle(lines.first());
    return title ? *title + QStringLiteral("\n\n") + trimmed : trimmed;
}

} // namespace velmora::NoteTitle
