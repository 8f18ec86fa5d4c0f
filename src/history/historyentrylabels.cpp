/*
 * Turns an entry's outcome, text and dates into the short strings shown for it. Dates are
 * formatted with a calendar that decides the days and the time zone, while the locale decides how
 * the fields are written. Where no ICU formatter or calendar can be had, Qt's own locale
 * formatting in local time stands in.
 */
#include "history/historyentrylabels.h"

#include "text/dateskeleton.h"
#include "ui/resulttextview.h"
#include "workspace/workspacetool.h"

#include <QCoreApplication>

#include <unicode/datefmt.h>

#include <memory>

namespace velmora::HistoryEntryLabels {

namespace {

// Both sides count milliseconds from the start of 1970 UTC, so one second past it is 1000 in
// either and nothing is scaled.
UDate toUDate(const QDateTime &date) {
    return UDate(date.toMSecsSinceEpoch());
}

// Both string types hold UTF-16, so the units are copied as they are. The length is passed because
// ICU's buffer need not end in a null.
QString fromUnicode(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString format(icu::DateFormat *formatter, const icu::Calendar &calendar, const QDateTime &date) {
    if (!formatter)
        return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
    // Replaces the calendar the formatter got from its locale, so that the time is written in the
    // caller's time zone.
    formatter->setCalendar(calendar);
    icu::UnicodeString text;
    formatter->format(toUDate(date), text);
    return fromUnicode(text);
}

} // namespace

QString placeholderText(const HistoryEntry &entry) {
    const bool kept = entry.audioPath.has_value();
    // An entry without an outcome is treated as completed. A partial run that gets here has no
    // text to show, so it reads as failed.
    switch (entry.outcome.value_or(ActivityEvent::Outcome::Completed)) {
    case ActivityEvent::Outcome::Completed:
        return QCoreApplication::translate("Workspace", "No text.", "History preview of an entry without text");
    case ActivityEvent::Outcome::Partial:
    case ActivityEvent::Outcome::Failed:
        return kept ? QCoreApplication::translate("Workspace", "Transcription failed. The audio was kept.",
                                                  "History preview of an entry without text")
                    : QCoreApplication::translate("Workspace", "Transcription failed.",
                                                  "History preview of an entry without text");
    case ActivityEvent::Outcome::Interrupted:
        return kept ? QCoreApplication::translate("Workspace", "Recording interrupted. The audio was kept.",
                                                  "History preview of an entry without text")
                    : QCoreApplication::translate("Workspace", "Recording interrupted.",
                                                  "History preview of an entry without text");
    }
    return QCoreApplication::translate("Workspace", "No text.", "History preview of an entry without text");
}

QString previewText(const HistoryEntry &entry, QString text, bool bullets) {
    // The sharing test is cheap and settles the common case of a plain copy; the contents are
    // compared only when the storage differs.
    if (!bullets || !entry.text || (!text.isSharedWith(*entry.text) && text != *entry.text))
        return text;
    return ResultTextView::withDrawnBullets(std::move(text));
}

QString shortTimeLabel(const QDateTime &createdAt, const QDateTime &now, const icu::Calendar &calendar,
                       const QLocale &formattingLocale) {
    const icu::Locale locale(formattingLocale.name().toUtf8().constData());
    // A clone, because the year comparison below moves the calendar's time and the caller's
    // calendar is const.
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    std::unique_ptr<icu::DateFormat> timeFormat(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    QString time = format(timeFormat.get(), *cal, createdAt);

    const std::optional<int> days = DateSkeleton::daysBetween(createdAt, now, *cal);
    if (days == 0)
        return time;
    if (days == 1)
        return QCoreApplication::translate("Workspace", "Yesterday %1",
                                           "History time of an entry from yesterday; placeholder is the time")
            .arg(time);
    // Six days back still names a weekday; seven would name today's own, so it falls through to a
    // date. An unknown or negative count lands here too.
    if (!days || *days <= 6)
        return DateSkeleton("EEEjmm", formattingLocale).format(createdAt, *cal);

    // ICU calls do nothing once the status holds an error, so one check at the end covers them
    // all, and a failure shows the year. The era is compared because year numbers restart with it:
    // in the Japanese calendar Heisei 1 and Reiwa 1 are both year 1. An entry of 31 December seen
    // on 10 January is ten days old but gets its year.
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(now), status);
    const int32_t nowEra = cal->get(UCAL_ERA, status);
    const int32_t nowYear = cal->get(UCAL_YEAR, status);
    cal->setTime(toUDate(createdAt), status);
    const bool sameYear =
        U_SUCCESS(status) && cal->get(UCAL_ERA, status) == nowEra && cal->get(UCAL_YEAR, status) == nowYear;
    return DateSkeleton(sameYear ? "MMMdjmm" : "yMMMdjmm", formattingLocale).format(createdAt, *cal);
}

QString dateTime(const QDateTime &date, DateStyle style, const QLocale &formattingLocale) {
    const icu::Locale locale(formattingLocale.name().toUtf8().constData());
    std::unique_ptr<icu::Calendar> calendar = DateSection::currentCalendar();
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
        style == DateStyle::Full ? icu::DateFormat::kFull : icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    // Without a calendar both styles come out in Qt's long format; without a formatter format()
    // falls back to the short one.
    return calendar ? format(formatter.get(), *calendar, date)
                    : formattingLocale.toString(date.toLocalTime(), QLocale::LongFormat);
}

// In an ICU skeleton j asks for the locale's usual hour cycle, so "jmm" can give 2:05 PM or 14:05.
const char *rowTimeSkeleton(const DateSection &section) {
    switch (section.kind()) {
    case DateSection::Kind::Today:
    case DateSection::Kind::Yesterday: return "jmm";
    case DateSection::Kind::Previous7Days: return "EEEjmm";
    case DateSection::Kind::Month: return "MMMdjmm";
    }
    return "jmm";
}

QString rowTime(const QDateTime &createdAt, const DateSection &section, const icu::Calendar &calendar,
                const QLocale &formattingLocale) {
    return DateSkeleton(rowTimeSkeleton(section), formattingLocale).format(createdAt, calendar);
}

} // namespace velmora::HistoryEntryLabels
