#include "home/homenote.h"

#include "home/homehistorycard.h"
#include "notes/notesummary.h"
#include "text/characters.h"
#include "text/dateskeleton.h"
#include "workspace/datesection.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace velmora {

namespace {

// White space other than line breaks at both ends.
QString trimmedSpaces(const QString &piece) {
    qsizetype from = 0;
    qsizetype to = piece.size();
    while (from < to && piece[from].isSpace())
        ++from;
    while (to > from && piece[to - 1].isSpace())
        --to;
    return piece.sliced(from, to - from);
}

} // namespace

HomeNote::HomeNote(const LibraryNote &note, const QDateTime &now, const QLocale &locale)
    : id(note.id), text(note.text), excerpt(excerptOf(note.text, HomeHistoryCard::kShownCharacters)),
      date(dateLabel(note.updatedAt, now, locale)), updatedAt(note.updatedAt) {
    const QStringList lines = NoteSummary::leadingLines(note.text, 1);
    title = lines.isEmpty()
                ? QCoreApplication::translate(
                      "Notes", "New Note", "Menu item and button that create a note; also the title of an empty note")
                : lines.first();
}

QString HomeNote::excerptOf(const QString &text, qsizetype enough) {
    static const QRegularExpression emphasis(QStringLiteral("(\\*|_)([^*_\\n]+)\\1"));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]\\n]*)\\]\\([^)\\n]*\\)"));
    // Neither pattern reaches past a line break: the preview is cleaned a line at a time, and
    // only as far as the excerpt needs. A line longer than that is cleaned as far as its start
    // and a long line's worth more, the most that a link or emphasis could reach back over.
    const qsizetype longest =
        enough > std::numeric_limits<qsizetype>::max() / 2 ? enough : enough + NoteSummary::kLongestLine;
    QStringList kept;
    qsizetype size = 0;
    NoteSummary::previewLines(text, [&](const QString &line) {
        QString cleaned = line.size() > longest ? line.first(longest) : line;
        cleaned.replace(emphasis, QStringLiteral("\\2"));
        cleaned.replace(link, QStringLiteral("\\1"));
        qsizetype start = 0;
        for (qsizetype i = 0; i <= cleaned.size(); ++i) {
            if (i < cleaned.size() && !isLineBreak(cleaned[i].unicode()))
                continue;
            const QString piece = trimmedSpaces(cleaned.sliced(start, i - start));
            if (!piece.isEmpty() && piece != QLatin1String("---")) {
                size += (kept.isEmpty() ? 0 : 1) + piece.size();
                kept.append(piece);
            }
            start = i + 1;
        }
        return size < enough;
    });
    return kept.join(u'\n');
}

QString HomeNote::dateLabel(const QDateTime &date, const QDateTime &now, const QLocale &locale) {
    const std::unique_ptr<icu::Calendar> calendar = DateSection::currentCalendar();
    const std::optional<int> days = DateSkeleton::daysBetween(date, now, *calendar);
    if (days && *days == 0)
        return DateSkeleton("jm", locale).format(date, *calendar);
    if (!days || *days < 7)
        return DateSkeleton("EEE", locale).format(date, *calendar);
    return DateSkeleton("MMMd", locale).format(date, *calendar);
}

} // namespace velmora
