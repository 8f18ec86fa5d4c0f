#pragma once

// Dates written from Unicode CLDR date-field skeletons ("jm", "EEE", "MMMd"): only the named
// fields, in the order and punctuation the locale's data gives them.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>

#include <memory>
#include <optional>

namespace velmora {

class DateSkeleton {
public:
    // Falls back to the locale's short date and time when ICU has no pattern for the skeleton.
    DateSkeleton(const char *skeleton, const QLocale &locale);
    ~DateSkeleton();
    DateSkeleton(DateSkeleton &&) noexcept;
    DateSkeleton &operator=(DateSkeleton &&) noexcept;

    // The date in the calendar's time zone and system.
    QString format(const QDateTime &date, const icu::Calendar &calendar) const;

    // Whole days from the start of date's day to the start of now's day in the calendar (negative
    // for a later date); none when the calendar cannot tell.
    static std::optional<int> daysBetween(const QDateTime &date, const QDateTime &now, const icu::Calendar &calendar);

private:
    std::unique_ptr<icu::SimpleDateFormat> m_format;
    QLocale m_locale;
};

} // namespace velmora
