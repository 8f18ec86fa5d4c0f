/*
 * Writes dates from field skeletons and counts the calendar days between two dates. The
 * constructor turns a skeleton into the locale's pattern through a process-wide table, then builds
 * a formatter from it. If either step fails the object stays usable: it holds no formatter, and
 * format falls back to the locale's short form. format can switch the held formatter's calendar
 * although it is const, so one object must not be used from two threads at once.
 */
#include "text/dateskeleton.h"

#include <QHash>

#include <unicode/dtptngen.h>

#include <mutex>

namespace velmora {

namespace {

UDate toUDate(const QDateTime &date) {
    return UDate(date.toMSecsSinceEpoch());
}

// Leaves the calendar standing at the day's start. The set calls only mark fields; getTime works
// out the new instant, and a failure in setTime carries through status to the final check.
std::optional<UDate> startOfDay(icu::Calendar &calendar, UDate date) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate start = calendar.getTime(status);
    return U_SUCCESS(status) ? std::optional(start) : std::nullopt;
}

// A pattern generator loads the locale's date data (about a millisecond) and a page writes
// dozens of dates at once, so each locale's best pattern for a skeleton is worked out once.
std::optional<icu::UnicodeString> bestPattern(const QString &localeName, const icu::Locale &locale,
                                              const char *skeleton) {
    static std::mutex mutex;
    static QHash<QString, std::optional<icu::UnicodeString>> patterns;
    const QString key = localeName + u'\n' + QLatin1String(skeleton);
    // Held while the pattern is worked out too, so two threads asking for the same key never do
    // the work twice.
    const std::lock_guard lock(mutex);
    if (const auto found = patterns.constFind(key); found != patterns.cend())
        return *found;
    std::optional<icu::UnicodeString> pattern;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
        icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_SUCCESS(status))
            pattern = std::move(best);
    }
    // A failure is stored as an empty entry, so a skeleton without a pattern is not tried again.
    patterns.insert(key, pattern);
    return pattern;
}

} // namespace

DateSkeleton::DateSkeleton(const char *skeleton, const QLocale &locale) : m_locale(locale) {
    const QString name = locale.name();
    const icu::Locale icuLocale(name.toUtf8().constData());
    const std::optional<icu::UnicodeString> pattern = bestPattern(name, icuLocale, skeleton);
    if (!pattern)
        return;
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(*pattern, icuLocale, status);
    if (U_SUCCESS(status))
        m_format = std::move(format);
}

DateSkeleton::~DateSkeleton() = default;
DateSkeleton::DateSkeleton(DateSkeleton &&) noexcept = default;
DateSkeleton &DateSkeleton::operator=(DateSkeleton &&) noexcept = default;

QString DateSkeleton::format(const QDateTime &date, const icu::Calendar &calendar) const {
    if (!m_format)
        return m_locale.toString(date.toLocalTime(), QLocale::ShortFormat);
    // Setting a calendar makes ICU load the locale's date names again, which cost more than the
    // formatting itself on a page of thousands of rows; the calendar is nearly always the same.
    const icu::Calendar *current = m_format->getCalendar();
    // isEquivalentTo compares the calendars' settings, not the moment each is set to, so a
    // calendar that has merely moved on causes no reload.
    if (!current || !current->isEquivalentTo(calendar) || current->getTimeZone() != calendar.getTimeZone())
        m_format->setCalendar(calendar);
    icu::UnicodeString text;
    m_format->format(toUDate(date), text);
    // The length is passed because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

std::optional<int> DateSkeleton::daysBetween(const QDateTime &date, const QDateTime &now,
                                             const icu::Calendar &calendar) {
    // Works on a clone, since finding a day's start moves the calendar and the caller's must stay
    // as it was.
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal)
        return std::nullopt;
    const std::optional<UDate> day = startOfDay(*cal, toUDate(date));
    const std::optional<UDate> today = startOfDay(*cal, toUDate(now));
    if (!day || !today)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // fieldDifference counts from the calendar's current time, which the second startOfDay left at
    // today. From Monday 23:50 to Tuesday 00:10 the starts are one date apart, giving 1 although
    // only 20 minutes passed.
    cal->setTime(*day, status);
    const int32_t days = cal->fieldDifference(*today, UCAL_DATE, status);
    return U_SUCCESS(status) ? std::optional(int(days)) : std::nullopt;
}

} // namespace velmora
