/*
 * Words the short date of a row and measures the column that holds it. label() picks one of three
 * formats by the days between the date and now; columnWidth() runs sample dates through the same
 * three formats and takes the widest, so a change of format must reach both.
 */
#include "quickswitcher/quickswitcherdates.h"

#include "ui/typography.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <memory>

namespace velmora {

QuickSwitcherDates::QuickSwitcherDates(const QLocale &formattingLocale)
    : m_locale(formattingLocale), m_time("jm", formattingLocale), m_weekday("EEE", formattingLocale),
      m_monthDay("MMMd", formattingLocale) {}

QString QuickSwitcherDates::label(const QDateTime &date, const QDateTime &now, const icu::Calendar &calendar) const {
    const std::optional<int> days = DateSkeleton::daysBetween(date, now, calendar);
    if (days == 0)
        return m_time.format(date, calendar);
    // Six days ago still gives the weekday, seven the month and day, as the same weekday would
    // come round again. Later dates and an unknown distance also end here.
    if (!days || *days < 7)
        return m_weekday.format(date, calendar);
    return m_monthDay.format(date, calendar);
}

int QuickSwitcherDates::columnWidth(TextSize textSize, const icu::Calendar &calendar) const {
    // 28 January 2026, 23:58, and 10:58 the same day, in the calendar's own zone.
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    cal->clear();
    cal->set(2026, UCAL_JANUARY, 28, 23, 58, 0);
    const UDate reference = cal->getTime(status);
    if (U_FAILURE(status))
        return 0;
    const auto dateAt = [](UDate at) { return QDateTime::fromMSecsSinceEpoch(qint64(at)); };
    const auto shifted = [&](UCalendarDateFields field, int amount) -> std::optional<QDateTime> {
        UErrorCode shiftStatus = U_ZERO_ERROR;
        // Each shift starts again from the reference, so amounts do not add up. Day 28 exists in
        // every month, so no month step is cut short.
        cal->setTime(reference, shiftStatus);
        cal->add(field, amount, shiftStatus);
        const UDate at = cal->getTime(shiftStatus);
        return U_SUCCESS(shiftStatus) ? std::optional(dateAt(at)) : std::nullopt;
    };
    const std::optional<QDateTime> morning = shifted(UCAL_HOUR_OF_DAY, -13);
    if (!morning)
        return 0;
    QStringList labels{m_time.format(dateAt(reference), calendar), m_time.format(*morning, calendar)};
    for (int day = 0; day < 7; ++day) {
        if (const std::optional<QDateTime> date = shifted(UCAL_DATE, day))
            labels.append(m_weekday.format(*date, calendar));
    }
    for (int month = 0; month < 12; ++month) {
        if (const std::optional<QDateTime> date = shifted(UCAL_MONTH, month))
            labels.append(m_monthDay.format(*date, calendar));
    }
    const QFontMetricsF metrics(fontFor(Typography::Meta, textSize));
    qreal widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Rounded up, since a column of 61 pixels would cut a label 61.2 wide.
    return int(std::ceil(widest));
}

} // namespace velmora
