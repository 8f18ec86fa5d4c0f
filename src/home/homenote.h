#pragma once

#include "library/records.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <limits>

namespace velmora {

// A note as its Home card shows it: title, a few cleaned lines from the rest, and when it last
// changed.
struct HomeNote {
    QUuid id;
    QString title;
    QString text;
    QString excerpt;
    QString date;
    // The note's time of last change that date was written from.
    QDateTime updatedAt;

    // now: what the date label is relative to.
    HomeNote(const LibraryNote &note, const QDateTime &now, const QLocale &locale);

    // The lines after the first, without Markdown's markers, emphasis, links or rules; of a long
    // note only its start, at least its first `enough` characters (a card shows a few lines).
    static QString excerptOf(const QString &text, qsizetype enough = std::numeric_limits<qsizetype>::max());
    // The time for a change today, the weekday within a week, else month and day.
    static QString dateLabel(const QDateTime &date, const QDateTime &now, const QLocale &locale);
};

} // namespace velmora
