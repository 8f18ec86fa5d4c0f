#pragma once

#include "home/homemoment.h"

#include <QColor>
#include <QList>

namespace velmora {

// Every colour of the Home banner's landscape and of the text over it, for one moment and
// appearance. The sky and the text follow the time of day; the hills, particles and crowns
// follow the season and are then tinted towards the light of the hour, so one set of seasonal
// colours serves the whole day.
struct SeasonalPalette {
    QColor skyTop;
    QColor skyBottom;
    QColor ink;
    bool skyIsDark = false;
    QColor veil;
    double veilOpacity = 0;
    QColor mountain;
    QColor snowcap;
    QList<QColor> hills;
    QList<QColor> particles;
    QList<QColor> canopy;
    QColor trunk;

    SeasonalPalette(const HomeMoment &moment, bool isDark);

    // color mixed a fraction of the way towards target, in OKLab; opaque.
    static QColor mix(const QColor &color, const QColor &target, double fraction);
    // color tinted for the light of a time of day.
    static QColor lit(const QColor &color, HomeMoment::TimeOfDay time);
};

} // namespace velmora
