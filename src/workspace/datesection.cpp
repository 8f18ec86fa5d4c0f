/*
 * Places dates under headings by counting calendar days between the day of a date and the day of
 * now, both cut to their first instant by an ICU calendar. Lists are walked once in their given
 * order, and a start is recorded where the section changes. Month sections carry their first
 * instant, which titles, equality and hash rely on. The helpers move the calendar they are given,
 * so the class's functions hand them a clone of the caller's.
 */
#include "workspace/datesection.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <optional>

namespace velmora {

namespace {

UDate toUDate(const QDateTime &date) {
    return UDate(date.toMSecsSinceEpoch());
}

QDateTime fromUDate(UDate date) {
    return QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::UTC);
}

enum class Period { Day, Month };

// The first instant of the day or month holding date, in the calendar's time zone.
UDate startOf(Period period, icu::Calendar &calendar, UDate date) {
    // The fields are set first and getTime then works out the instant, with the zone's offset for
    // that day. 17 March 15:20 gives 17 March 00:00 for a day and 1 March 00:00 for a month. When
    // ICU reports a failure, the date comes back unchanged.
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date, status);
    if (period == Period::Month)
        calendar.set(UCAL_DATE, 1);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate start = calendar.getTime(status);
    return U_SUCCESS(status) ? start : date;
}

UDate startOfDay(icu::Calendar &calendar, UDate date) {
    return startOf(Period::Day, calendar, date);
}

// Calendar days from one day start to another; negative for a later day.
int daysBetween(icu::Calendar &calendar, UDate fromDay, UDate toDay) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(fromDay, status);
    // Steps the calendar in calendar days, so a day of 23 hours at a clock change still counts as
    // one; dividing milliseconds by 24 hours would give 0 for it. The calendar is moved by this
    // call.
    const int32_t days = calendar.fieldDifference(toDay, UCAL_DATE, status);
    return U_SUCCESS(status) ? int(days) : 0;
}

QString fromUnicode(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

DateSection DateSection::of(const QDateTime &date, const QDateTime &now, const icu::Calendar &calendar) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    const UDate today = startOfDay(*cal, toUDate(now));
    const UDate day = startOfDay(*cal, toUDate(date));
    const int days = daysBetween(*cal, day, today);
    // Dates later than now land here too, as their count is 0 or negative.
    if (days < 1)
        return DateSection::today();
    if (days == 1)
        return DateSection::yesterday();
    // With now on 10 March, 3 March is 7 days back and stays here; 2 March is 8 back and goes
    // under March, so the current month can have a heading too.
    if (days <= 7)
        return DateSection::previous7Days();
    return DateSection::month(fromUDate(startOf(Period::Month, *cal, day)));
}

template <typename Item, typename DateOf>
QList<DateSectionStart> DateSection::startsBy(const QList<Item> &items, const QDateTime &now,
                                              const icu::Calendar &calendar, DateOf dateOf) {
    QList<DateSectionStart> starts;
    // A section depends on the item's day alone: the calendar is asked once per day, not once per
    // item (a History page may hold tens of thousands of runs of far fewer days).
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    UDate dayStart = 0, dayEnd = 0; // the day of the last section found, end excluded
    std::optional<DateSection> daySection;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QDateTime &date = dateOf(items[i]);
        const UDate at = toUDate(date);
        if (!daySection || !(at >= dayStart && at < dayEnd)) {
            daySection = of(date, now, calendar);
            dayStart = startOfDay(*cal, at);
            UErrorCode status = U_ZERO_ERROR;
            cal->setTime(dayStart, status);
            cal->add(UCAL_DATE, 1, status);
            dayEnd = cal->getTime(status);
            if (U_FAILURE(status))
                dayEnd = dayStart; // nothing is taken as the same day
        }
        // A new day need not open a new run: items from today, today, 2 days ago and 3 days ago
        // give starts at 0 and 2 only, since the last two share Previous 7 Days.
        if (starts.isEmpty() || !(starts.last().section == *daySection))
            starts.append({*daySection, i});
    }
    return starts;
}

namespace {

const QDateTime &noteDate(const LibraryNote &note) {
    return note.updatedAt;
}

} // namespace

QList<DateSectionStart> DateSection::starts(const QList<LibraryNote> &notes, const QDateTime &now,
                                            const icu::Calendar &calendar) {
    return startsBy(notes, now, calendar, noteDate);
}

QList<DateSectionStart> DateSection::starts(const QList<HistoryEntry> &entries, const QDateTime &now,
                                            const icu::Calendar &calendar) {
    return startsBy(entries, now, calendar,
                    [](const HistoryEntry &entry) -> const QDateTime & { return entry.createdAt; });
}

std::unique_ptr<icu::Calendar> DateSection::currentCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || !calendar) {
        // ICU functions do nothing when handed a failed status, so it is cleared before the root
        // locale is tried.
        status = U_ZERO_ERROR;
        calendar.reset(icu::Calendar::createInstance(icu::Locale::getRoot(), status));
    }
    return calendar;
}

QString DateSection::monthTitle(const QDateTime &monthStart, const QDateTime &now, const icu::Calendar &calendar,
                                const QLocale &formattingLocale) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(now), status);
    // The era is compared along with the year because some calendars, such as the Japanese one,
    // restart their year numbers with each era.
    const int32_t nowEra = cal->get(UCAL_ERA, status);
    const int32_t nowYear = cal->get(UCAL_YEAR, status);
    cal->setTime(toUDate(monthStart), status);
    const bool sameYear = cal->get(UCAL_ERA, status) == nowEra && cal->get(UCAL_YEAR, status) == nowYear;

    const icu::Locale locale(formattingLocale.name().toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return monthStart.toString(QStringLiteral("MMMM yyyy"));
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(sameYear ? "MMMM" : "yMMMM"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status))
        return monthStart.toString(QStringLiteral("MMMM yyyy"));
    // The month start is an instant, so it must be read in the calendar's own zone: 1 March 00:00
    // at UTC+1 is 28 February 23:00 in UTC and could otherwise be titled February.
    format.setCalendar(*cal);
    icu::UnicodeString text;
    format.format(toUDate(monthStart), text);
    return fromUnicode(text);
}

QString DateSection::historyTitle(const DateSection &section, const QDateTime &now, const icu::Calendar &calendar,
                                  const QLocale &formattingLocale) {
    switch (section.kind()) {
    case Kind::Today: return QCoreApplication::translate("Workspace", "Today", "History date section");
    case Kind::Yesterday: return QCoreApplication::translate("Workspace", "Yesterday", "History date section");
    case Kind::Previous7Days:
        return QCoreApplication::translate("Workspace", "Previous 7 Days", "History date section");
    case Kind::Month: return monthTitle(section.monthStart(), now, calendar, formattingLocale);
    }
    return {};
}

size_t qHash(const DateSection &section, size_t seed) {
    // Equal sections must hash alike, so the month start is mixed in only for the kind where
    // operator== compares it.
    if (section.kind() == DateSection::Kind::Month)
        return qHashMulti(seed, int(section.kind()), section.monthStart().toMSecsSinceEpoch());
    return qHashMulti(seed, int(section.kind()));
}

} // namespace velmora
