#pragma once

#include "library/history.h"
#include "workspace/datesection.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <unicode/calendar.h>

namespace velmora {

// The texts a History row or card shows for an entry beside its own text.
namespace HistoryEntryLabels {

// What stands in for an entry without text of a tool that gives no placeholder of its own
// (HistoryFeed::placeholderText asks the tool first), in the interface language: by the outcome
// and whether a recording was kept.
QString placeholderText(const HistoryEntry &entry);

// A preview of a text of the entry as its tool's page shows it: when the tool's result view
// draws a bullet for each list line's "- " (bullets, HistoryFeed::previewText asks the tool),
// the entry's own text does too. Any other text (an input that matched a search) stays as it is.
QString previewText(const HistoryEntry &entry, QString text, bool bullets);

// When the entry was made, as a card shows it seen at now: the time alone today, "Yesterday"
// with the time, the weekday within six days, then the month and day, with the year only for
// another year. Days are those of the calendar and its time zone; the fields are ordered by the
// formatting locale.
QString shortTimeLabel(const QDateTime &createdAt, const QDateTime &now, const icu::Calendar &calendar,
                       const QLocale &formattingLocale);

// A date with the short time, in the formatting locale's own order: Medium gives the abbreviated
// date (a note's title), Full the whole date with the weekday (an entry page's date line).
enum class DateStyle { Medium, Full };
QString dateTime(const QDateTime &date, DateStyle style, const QLocale &formattingLocale);

// A History row's time, by its date section: the time alone today and yesterday, with the
// weekday in the last seven days, with the month and day before that.
QString rowTime(const QDateTime &createdAt, const DateSection &section, const icu::Calendar &calendar,
                const QLocale &formattingLocale);
// The date-field skeleton of rowTime for a section, for a list that formats its many rows with
// one DateSkeleton per section kind (making one costs far more than formatting with it).
const char *rowTimeSkeleton(const DateSection &section);

} // namespace HistoryEntryLabels
} // namespace velmora
