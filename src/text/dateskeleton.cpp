#include "text/dateskeleton.h"

#include <unicode/dtptngen.h>

namespace velmora {

namespace {

UDate toUDate(const QDateTime &date) {
    return UDate(date.toMSecsSinceEpoch());
}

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

} // namespace

DateSkeleton::DateSkeleton(const char *skeleton, const QLocale &locale) : m_locale(locale) {
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_SUCCESS(status))
        m_format = std::move(format);
}

DateSkeleton::~DateSkeleton() = default;
DateSkeleton::DateSkeleton(DateSkeleton &&) noexcept = default;
DateSkeleton &DateSkeleton::operator=(DateSkeleton &&) noexcept = default;

QString DateSkeleton::format(const QDateTime &date, const icu::Calendar &calendar) const {
    if (!m_format)
        return m_locale.toString(date.toLocalTime(), QLocale::ShortFormat);
    m_format->setCalendar(calendar);
    icu::UnicodeString text;
    m_format->format(toUDate(date), text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

std::optional<int> DateSkeleton::daysBetween(const QDateTime &date, const QDateTime &now,
                                             const icu::Calendar &calendar) {
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal)
        return std::nullopt;
    const std::optional<UDate> day = startOfDay(*cal, toUDate(date));
    const std::optional<UDate> today = startOfDay(*cal, toUDate(now));
    if (!day || !today)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(*day, status);
    const int32_t days = cal->fieldDifference(*today, UCAL_DATE, status);
    return U_SUCCESS(status) ? std::optional(int(days)) : std::nullopt;
}

} // namespace velmora
