/*
 * Checks the colours a palette derives from a time of day, an optional season and a dark flag. The
 * daylight test pins the base colours untouched by any tint. Later tests start from those same
 * colours and rebuild the expected result with the palette's own mix and lit, so they prove
 * weights and order of steps, while the mixing test holds mix itself to fixed numbers. Each
 * palette is built fresh from its inputs, so no test depends on another having run.
 */
#include "home/seasonalpalette.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Time = HomeMoment::TimeOfDay;
using Season = HomeMoment::Season;

// Encoded sRGB channels from 0 to 1, without alpha, so the tables below can be written as plain
// braces.
struct Rgb {
    double r, g, b;
};

// QColor keeps 16 bits a channel, so a stored value can be off by about 0.000008. The default
// tolerance allows for that, yet stays far below one 8-bit step (1/255, about 0.004). Alpha is
// compared as well, so a colour that came out translucent fails even with the right channels.
void expectColor(const QColor &actual, Rgb expected, double tolerance = 1e-4) {
    EXPECT_NEAR(actual.redF(), expected.r, tolerance);
    EXPECT_NEAR(actual.greenF(), expected.g, tolerance);
    EXPECT_NEAR(actual.blueF(), expected.b, tolerance);
    EXPECT_EQ(actual.alpha(), 255);
}

// Alpha is left at its default of 1, so colours mixed from these can pass the opacity check in
// expectColor.
QColor rgb(Rgb c) {
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

TEST(SeasonalPalette, MixingIsPerceptual) {
    const Rgb black{0, 0, 0}, white{1, 1, 1};
    // Weights 0 and 1 must give back the two inputs at the default tolerance, so the way into
    // OKLab and back may lose no more than 1e-4 a channel.
    expectColor(SeasonalPalette::mix(rgb(black), rgb(white), 0), black);
    expectColor(SeasonalPalette::mix(rgb(black), rgb(white), 1), white);
    // Halfway in OKLab is a lightness of 0.5: 0.125 in linear light, 0.3885 once encoded, darker
    // than the 0.5 a mix of the encoded values would give.
    expectColor(SeasonalPalette::mix(rgb(black), rgb(white), 0.5), {0.3885, 0.3885, 0.3885}, 1e-3);
    const Rgb red{1, 0, 0}, blue{0, 0, 1};
    // Averaging the encoded channels would give (0.5, 0, 0.5). Its green of 0 is far from 0.318,
    // so the wide tolerance of 0.02 still tells the two ways of mixing apart.
    const QColor middle = SeasonalPalette::mix(rgb(red), rgb(blue), 0.5);
    // OKLab's red-blue midpoint is a purple near (0.55, 0.32, 0.64) in sRGB.
    expectColor(middle, {0.549, 0.318, 0.639}, 0.02);
}

TEST(SeasonalPalette, DaylightLeavesTheSeasonalColoursAsTheyAre) {
    struct Case {
        std::optional<Season> season;
        std::vector<Rgb> hills, particles, canopy;
    };
    // The row without a season expects landscape colours of its own and an empty particle list:
    // nothing falls or flies then.
    const Case cases[] = {
        {Season::Spring,
         {{0.66, 0.78, 0.64}, {0.5, 0.7, 0.46}, {0.36, 0.58, 0.36}},
         {{1.0, 0.78, 0.84}, {1.0, 0.86, 0.9}, {0.98, 0.7, 0.78}},
         {{1.0, 0.76, 0.84}, {0.98, 0.66, 0.76}, {1.0, 0.86, 0.9}}},
        {Season::Summer,
         {{0.44, 0.68, 0.54}, {0.26, 0.56, 0.36}, {0.15, 0.43, 0.26}},
         {{1.0, 0.95, 0.55}, {0.85, 1.0, 0.55}},
         {{0.2, 0.5, 0.28}, {0.28, 0.58, 0.32}, {0.14, 0.4, 0.22}}},
        {Season::Autumn,
         {{0.84, 0.6, 0.44}, {0.8, 0.42, 0.24}, {0.58, 0.26, 0.16}},
         {{0.92, 0.28, 0.16}, {0.98, 0.52, 0.14}, {0.96, 0.74, 0.24}},
         {{0.9, 0.3, 0.16}, {0.98, 0.5, 0.16}, {0.95, 0.68, 0.22}}},
        {Season::Winter,
         {{0.8, 0.86, 0.94}, {0.89, 0.93, 0.98}, {0.97, 0.98, 1.0}},
         {{1, 1, 1}},
         {{0.2, 0.36, 0.4}, {0.16, 0.3, 0.34}}},
        {std::nullopt,
         {{0.62, 0.74, 0.72}, {0.47, 0.64, 0.57}, {0.34, 0.53, 0.46}},
         {},
         {{0.26, 0.5, 0.4}, {0.32, 0.57, 0.44}, {0.22, 0.44, 0.36}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.season ? HomeMoment::rawValue(*c.season).toStdString() : "none");
        const SeasonalPalette palette({Time::Day, c.season}, false);
        // The sizes are compared first because the loop indexes the actual list by the expected
        // count. A failed ASSERT returns from this lambda only, so the remaining lists of the same
        // season are still checked.
        const auto check = [](const QList<QColor> &actual, const std::vector<Rgb> &expected) {
            ASSERT_EQ(size_t(actual.size()), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                expectColor(actual[qsizetype(i)], expected[i]);
        };
        check(palette.hills, c.hills);
        check(palette.particles, c.particles);
        check(palette.canopy, c.canopy);
        // Trunk and sky stand outside the table because they are the same for all five cases.
        expectColor(palette.trunk, {0.34, 0.22, 0.18});
        expectColor(palette.skyTop, {0.36, 0.62, 0.95});
        expectColor(palette.skyBottom, {0.76, 0.89, 0.99});
    }
}

TEST(SeasonalPalette, TheAppearanceAndTheHourChooseTheTextAndTheWash) {
    struct Case {
        bool dark;
        Time time;
        Rgb veil;
        double veilOpacity;
        Rgb ink;
        bool skyIsDark;
    };
    const Rgb navyVeil{0.05, 0.07, 0.16}, white{1, 1, 1}, navyInk{0.08, 0.12, 0.26};
    // A dark appearance gives white ink and a dark sky flag at each hour, even by day. A light one
    // switches between day and evening. The flag goes with the ink: it is true in exactly the rows
    // whose ink is white. At night the veil has no opacity, but its colour is still checked.
    const Case cases[] = {
        {true, Time::Morning, navyVeil, 0.3, white, true},  {true, Time::Day, navyVeil, 0.3, white, true},
        {true, Time::Evening, navyVeil, 0.12, white, true}, {true, Time::Night, navyVeil, 0, white, true},
        {false, Time::Morning, white, 0.1, navyInk, false}, {false, Time::Day, white, 0.18, navyInk, false},
        {false, Time::Evening, white, 0.05, white, true},   {false, Time::Night, white, 0, white, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.dark ? "dark " : "light ") + HomeMoment::rawValue(c.time).toStdString());
        // No season and winter must give the same result, which shows that the season has no say
        // in veil or ink.
        for (const auto season : {std::optional<Season>(), std::optional(Season::Winter)}) {
            const SeasonalPalette palette({c.time, season}, c.dark);
            expectColor(palette.veil, c.veil);
            // This allows only a few units in the last place, so an opacity that passed through
            // float would fail: 0.3f differs from 0.3 by about 1e-8.
            EXPECT_DOUBLE_EQ(palette.veilOpacity, c.veilOpacity);
            expectColor(palette.ink, c.ink);
            EXPECT_EQ(palette.skyIsDark, c.skyIsDark);
        }
    }
}

TEST(SeasonalPalette, TheSkyFollowsOnlyTheHour) {
    const std::pair<Time, std::pair<Rgb, Rgb>> cases[] = {
        {Time::Morning, {{0.62, 0.78, 0.96}, {1.0, 0.86, 0.74}}},
        {Time::Day, {{0.36, 0.62, 0.95}, {0.76, 0.89, 0.99}}},
        {Time::Evening, {{0.3, 0.25, 0.54}, {1.0, 0.66, 0.48}}},
        {Time::Night, {{0.04, 0.06, 0.17}, {0.14, 0.15, 0.34}}},
    };
    for (const auto &[time, sky] : cases) {
        // Each hour is tried with three seasons and both appearances, six palettes that must share
        // one sky.
        for (const auto season :
             {std::optional<Season>(), std::optional(Season::Winter), std::optional(Season::Summer)}) {
            for (const bool dark : {false, true}) {
                const SeasonalPalette palette({time, season}, dark);
                expectColor(palette.skyTop, sky.first);
                expectColor(palette.skyBottom, sky.second);
            }
        }
    }
}

TEST(SeasonalPalette, TheHourTintsTheLandscapeButNotTheLights) {
    // Summer's first hill as the daylight test pins it, the starting point for each tint below.
    const Rgb hill{0.44, 0.68, 0.54};
    // Each hour has a tint colour and the weight it is mixed in with. Day is absent because it
    // leaves the colours alone.
    const std::pair<Time, std::pair<Rgb, double>> tints[] = {
        {Time::Morning, {{1.0, 0.84, 0.72}, 0.12}},
        {Time::Evening, {{0.4, 0.22, 0.42}, 0.38}},
        {Time::Night, {{0.05, 0.07, 0.18}, 0.66}},
    };
    for (const auto &[time, tint] : tints) {
        SCOPED_TRACE(HomeMoment::rawValue(time).toStdString());
        const SeasonalPalette summer({time, Season::Summer}, false);
        const QColor expected = SeasonalPalette::mix(rgb(hill), rgb(tint.first), tint.second);
        expectColor(summer.hills[0], {expected.redF(), expected.greenF(), expected.blueF()});
        // Fireflies keep their own light at any hour.
        expectColor(summer.particles[0], {1.0, 0.95, 0.55});
        expectColor(summer.particles[1], {0.85, 1.0, 0.55});
        // Winter's white particles are exempt too, here with the dark appearance.
        expectColor(SeasonalPalette({time, Season::Winter}, true).particles[0], {1, 1, 1});
        // Petals are lit like the rest.
        EXPECT_NE(SeasonalPalette({time, Season::Spring}, false).particles[0], rgb({1.0, 0.78, 0.84}));
    }
    // At night the hills darken two thirds of the way to the night's navy.
    const QColor nightHill = SeasonalPalette({Time::Night, Season::Summer}, false).hills[0];
    // HSL lightness is the mean of the largest and smallest channel: (0.68 + 0.44) / 2 = 0.56 for
    // the hill by day, so the night hill must fall below 0.28.
    EXPECT_LT(nightHill.lightnessF(), rgb(hill).lightnessF() / 2);
}

TEST(SeasonalPalette, TheMountainLeansTowardsTheHorizon) {
    const SeasonalPalette winter({Time::Day, Season::Winter}, false);
    const SeasonalPalette none({Time::Day, std::nullopt}, false);
    const SeasonalPalette spring({Time::Day, Season::Spring}, false);
    // The bottom sky colour by day. Daylight adds no tint, so the lean towards this colour is the
    // only step between the base colour and the result.
    const QColor horizon = rgb({0.76, 0.89, 0.99});
    const QColor expectedWinter = SeasonalPalette::mix(rgb({0.55, 0.62, 0.78}), horizon, 0.3);
    expectColor(winter.mountain, {expectedWinter.redF(), expectedWinter.greenF(), expectedWinter.blueF()});
    // Without a season the mountain has spring's colour, compared exactly; winter has a base
    // colour of its own.
    EXPECT_EQ(none.mountain, spring.mountain);
    EXPECT_NE(none.mountain, winter.mountain);
    // The snowcap leans half as far as the rock, 0.15 against 0.3.
    const QColor expectedSnow = SeasonalPalette::mix(rgb({0.97, 0.98, 1.0}), horizon, 0.15);
    expectColor(none.snowcap, {expectedSnow.redF(), expectedSnow.greenF(), expectedSnow.blueF()});
    // In the evening both lean towards the orange horizon after the tint.
    const SeasonalPalette evening({Time::Evening, std::nullopt}, false);
    // The order matters: tinting after the lean would tint the horizon's share of the colour as
    // well and give another result.
    const QColor tinted = SeasonalPalette::lit(rgb({0.47, 0.54, 0.72}), Time::Evening);
    const QColor expectedEvening = SeasonalPalette::mix(tinted, rgb({1.0, 0.66, 0.48}), 0.3);
    expectColor(evening.mountain, {expectedEvening.redF(), expectedEvening.greenF(), expectedEvening.blueF()});
}

} // namespace
