#pragma once

#include "text/dateskeleton.h"
#include "ui/textsize.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <unicode/calendar.h>

#include <optional>

namespace velmora {

// The short date beside a quick switcher row and the width of the column that holds it: the
// time today, the weekday within the last six days (and for any later date), else the month and
// day, never the year; fields and their order from the formatting locale. Built once per locale,
// since ICU's pattern lookup is the costly part.
class QuickSwitcherDates {
public:
    explicit QuickSwitcherDates(const QLocale &formattingLocale);

    const QLocale &locale() const { return m_locale; }

    QString label(const QDateTime &date, const QDateTime &now, const icu::Calendar &calendar) const;
    // The widest label of the reference dates (two times, seven weekdays, twelve months) in the
    // meta style at the text size, rounded up to a whole pixel; 0 when the calendar cannot build
    // them.
    int columnWidth(TextSize textSize, const icu::Calendar &calendar) const;

private:
    QLocale m_locale;
    DateSkeleton m_time;
    DateSkeleton m_weekday;
    DateSkeleton m_monthDay;
};

} // namespace velmora
