/*
 * Builds the colours of one moment. The constructor takes the sky from the hour and raw hills,
 * particles and crowns from the season, then passes the raw ones through lit, except particles
 * that keep their own light. Blending runs in OKLab: mix converts both colours, interpolates each
 * coordinate and converts back. Mountain and snowcap are blended again towards the lower sky, so
 * skyBottom has to be set before them.
 */
#include "home/seasonalpalette.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using Time = HomeMoment::TimeOfDay;
using Season = HomeMoment::Season;

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// OKLab coordinates: l is lightness, from 0 for black to 1 for white; a and b carry the hue.
struct Lab {
    double l, a, b;
};

// Undoes the sRGB curve, since the matrices in toLab expect linear light: a channel of 0.5 becomes
// about 0.214.
double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A blend in OKLab can land outside what sRGB can show, so the channel is clamped before the curve
// is put back.
double toGamma(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

Lab toLab(const QColor &color) {
    const double r = toLinear(color.redF());
    const double g = toLinear(color.greenF());
    const double b = toLinear(color.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Runs toLab backwards: cubing undoes its cube roots and keeps the sign of a negative value.
QColor fromLab(const Lab &lab) {
    const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    return rgb(toGamma(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
               toGamma(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
               toGamma(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s));
}

struct Sky {
    QColor top, bottom;
};

Sky skyOf(Time time) {
    switch (time) {
    case Time::Morning: return {rgb(0.62, 0.78, 0.96), rgb(1.0, 0.86, 0.74)};
    case Time::Day: return {rgb(0.36, 0.62, 0.95), rgb(0.76, 0.89, 0.99)};
    case Time::Evening: return {rgb(0.3, 0.25, 0.54), rgb(1.0, 0.66, 0.48)};
    case Time::Night: break;
    }
    return {rgb(0.04, 0.06, 0.17), rgb(0.14, 0.15, 0.34)};
}

struct SeasonColours {
    QList<QColor> hills, particles, canopy;
    // Fireflies and snowflakes keep their own light.
    bool particlesLit = true;
};

SeasonColours coloursOf(std::optional<Season> season) {
    const QColor white = rgb(1, 1, 1);
    // Without a season the particle list stays empty, so code that picks from it must check its
    // size first.
    if (!season) {
        return {{rgb(0.62, 0.74, 0.72), rgb(0.47, 0.64, 0.57), rgb(0.34, 0.53, 0.46)},
                {},
                {rgb(0.26, 0.5, 0.4), rgb(0.32, 0.57, 0.44), rgb(0.22, 0.44, 0.36)}};
    }
    switch (*season) {
    case Season::Spring:
        return {{rgb(0.66, 0.78, 0.64), rgb(0.5, 0.7, 0.46), rgb(0.36, 0.58, 0.36)},
                {rgb(1.0, 0.78, 0.84), rgb(1.0, 0.86, 0.9), rgb(0.98, 0.7, 0.78)},
                {rgb(1.0, 0.76, 0.84), rgb(0.98, 0.66, 0.76), rgb(1.0, 0.86, 0.9)}};
    case Season::Summer:
        return {{rgb(0.44, 0.68, 0.54), rgb(0.26, 0.56, 0.36), rgb(0.15, 0.43, 0.26)},
                {rgb(1.0, 0.95, 0.55), rgb(0.85, 1.0, 0.55)},
                {rgb(0.2, 0.5, 0.28), rgb(0.28, 0.58, 0.32), rgb(0.14, 0.4, 0.22)},
                false};
    case Season::Autumn:
        return {{rgb(0.84, 0.6, 0.44), rgb(0.8, 0.42, 0.24), rgb(0.58, 0.26, 0.16)},
                {rgb(0.92, 0.28, 0.16), rgb(0.98, 0.52, 0.14), rgb(0.96, 0.74, 0.24)},
                {rgb(0.9, 0.3, 0.16), rgb(0.98, 0.5, 0.16), rgb(0.95, 0.68, 0.22)}};
    case Season::Winter: break;
    }
    // Winter has one particle colour and two crown colours, so an index must be bounded by the
    // list's own size.
    return {{rgb(0.8, 0.86, 0.94), rgb(0.89, 0.93, 0.98), rgb(0.97, 0.98, 1.0)},
            {white},
            {rgb(0.2, 0.36, 0.4), rgb(0.16, 0.3, 0.34)},
            false};
}

} // namespace

// A fraction of 0 gives color and 1 gives target; it is not clamped, so other values extrapolate.
QColor SeasonalPalette::mix(const QColor &color, const QColor &target, double fraction) {
    const Lab a = toLab(color);
    const Lab b = toLab(target);
    return fromLab({a.l + (b.l - a.l) * fraction, a.a + (b.a - a.a) * fraction, a.b + (b.b - a.b) * fraction});
}

// By day the colour comes back unchanged. At night it goes 66% of the way to a dark blue of
// lightness about 0.2, so white falls from 1 to about 0.47.
QColor SeasonalPalette::lit(const QColor &color, HomeMoment::TimeOfDay time) {
    switch (time) {
    case Time::Morning: return mix(color, rgb(1.0, 0.84, 0.72), 0.12);
    case Time::Day: return color;
    case Time::Evening: return mix(color, rgb(0.4, 0.22, 0.42), 0.38);
    case Time::Night: break;
    }
    return mix(color, rgb(0.05, 0.07, 0.18), 0.66);
}

SeasonalPalette::SeasonalPalette(const HomeMoment &moment, bool isDark) {
    const Time time = moment.time;
    const Sky sky = skyOf(time);
    skyTop = sky.top;
    skyBottom = sky.bottom;

    const QColor white = rgb(1, 1, 1);
    const QColor navy = rgb(0.08, 0.12, 0.26);
    // In dark appearance the text stays white at any hour, so the veil is strongest, 0.3, over the
    // bright morning and day skies and absent at night.
    if (isDark) {
        veil = rgb(0.05, 0.07, 0.16);
        veilOpacity = time == Time::Evening ? 0.12 : time == Time::Night ? 0.0 : 0.3;
        ink = white;
        skyIsDark = true;
    } else {
        veil = white;
        switch (time) {
        case Time::Morning: veilOpacity = 0.1; break;
        case Time::Day: veilOpacity = 0.18; break;
        case Time::Evening: veilOpacity = 0.05; break;
        case Time::Night: veilOpacity = 0; break;
        }
        skyIsDark = time == Time::Evening || time == Time::Night;
        ink = skyIsDark ? white : navy;
    }

    const SeasonColours colours = coloursOf(moment.season);
    for (const QColor &c : colours.hills)
        hills.append(lit(c, time));
    for (const QColor &c : colours.particles)
        particles.append(colours.particlesLit ? lit(c, time) : c);
    for (const QColor &c : colours.canopy)
        canopy.append(lit(c, time));

    const bool winter = moment.season == Season::Winter;
    // Lit for the hour first, then taken 30% towards the lower sky, as haze does to distant
    // things; the snowcap goes only 15% and keeps more of its white.
    mountain = mix(lit(winter ? rgb(0.55, 0.62, 0.78) : rgb(0.47, 0.54, 0.72), time), skyBottom, 0.3);
    snowcap = mix(lit(rgb(0.97, 0.98, 1.0), time), skyBottom, 0.15);
    trunk = lit(rgb(0.34, 0.22, 0.18), time);
}

} // namespace velmora
