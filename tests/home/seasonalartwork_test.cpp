#include "home/seasonalartwork.h"

#include "home/seasonalpalette.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Time = HomeMoment::TimeOfDay;
using Season = HomeMoment::Season;
using Scene = SeasonalArtwork::Scene;

std::vector<HomeMoment> everyMoment() {
    std::vector<HomeMoment> moments;
    for (const Time time : HomeMoment::kTimes) {
        moments.push_back({time, std::nullopt});
        for (const Season season : HomeMoment::kSeasons)
            moments.push_back({time, season});
    }
    return moments;
}

std::string nameOf(const HomeMoment &moment) {
    return HomeMoment::rawValue(moment.time).toStdString() + "/" +
           (moment.season ? HomeMoment::rawValue(*moment.season).toStdString() : "none");
}

QRectF grownKeepClear() {
    const double m = SeasonalArtwork::kKeepClearMargin;
    return SeasonalArtwork::kBannerKeepClear.adjusted(-m, -m, m, m);
}

TEST(SeasonalArtwork, OneMomentAndSizeAlwaysGiveTheSamePixels) {
    for (const HomeMoment &moment : everyMoment()) {
        SCOPED_TRACE(nameOf(moment));
        // The dark appearance changes only colours; one time of day in it is enough.
        std::vector<bool> appearances{false};
        if (moment.time == Time::Evening)
            appearances.push_back(true);
        for (const bool dark : appearances) {
            const Scene scene{moment, dark};
            const QImage first = SeasonalArtwork::render(QSize(560, 380), 1, scene);
            const QImage second = SeasonalArtwork::render(QSize(560, 380), 1, scene);
            ASSERT_FALSE(first.isNull());
            EXPECT_EQ(first, second);
        }
    }
}

TEST(SeasonalArtwork, EachMomentLooksDifferent) {
    std::vector<QImage> pictures;
    for (const HomeMoment &moment : everyMoment())
        pictures.push_back(SeasonalArtwork::render(QSize(480, 380), 1, Scene{moment}));
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << nameOf(everyMoment()[i]) << " and " << nameOf(everyMoment()[j]);
}

struct ParticleCase {
    std::optional<Season> season;
    Time time;
    int particles;
};

TEST(SeasonalArtwork, ParticlesKeepOutOfTheTextsRectangle) {
    const ParticleCase cases[] = {
        {Season::Spring, Time::Morning, 44},
        {Season::Spring, Time::Night, 44},
        {Season::Autumn, Time::Day, 26},
        {Season::Autumn, Time::Evening, 26},
        {Season::Winter, Time::Day, 140},
        {Season::Winter, Time::Night, 140},
        // Fireflies go anywhere and skip the sampler; summer days have none.
        {Season::Summer, Time::Night, 0},
        {Season::Summer, Time::Day, 0},
        {std::nullopt, Time::Day, 0},
    };
    const QSize sizes[] = {{1920, 380}, {1280, 380}, {700, 380}, {500, 380}, {900, 600}, {480, 380}};
    for (const ParticleCase &c : cases) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(nameOf({c.time, c.season}) + " " + std::to_string(size.width()));
            SeasonalArtwork::Trace trace;
            // Positions are in points: a coarse image serves as well and costs less.
            SeasonalArtwork::render(size, 0.25, Scene{{c.time, c.season}}, &trace);
            EXPECT_EQ(trace.sampled.size(), c.particles);
            EXPECT_EQ(trace.abandoned, 0);
            // At the banner's sizes the sampler's bound is never what ends it.
            EXPECT_LT(trace.longestSampling, SeasonalArtwork::kSamplerAttempts / 4);
            const QRectF grown = grownKeepClear();
            for (const QPointF &p : trace.sampled) {
                ASSERT_FALSE(p.x() >= grown.left() && p.x() < grown.right() && p.y() >= grown.top() &&
                             p.y() < grown.bottom())
                    << p.x() << "," << p.y();
                ASSERT_GE(p.x(), 0);
                ASSERT_LT(p.x(), size.width());
                ASSERT_GE(p.y(), 0);
                ASSERT_LT(p.y(), size.height() * 0.95);
            }
        }
    }
}

TEST(SeasonalArtwork, ASmallCanvasStillFinishes) {
    // A keep-clear rectangle over the whole canvas leaves no room for any particle: the pass
    // still ends, and draws none.
    const QSize sizes[] = {{480, 200}, {100, 60}, {1, 1}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        SeasonalArtwork::Trace trace;
        const Scene scene{{Time::Day, Season::Winter}, false, QRectF(QPointF(0, 0), QSizeF(size))};
        const QImage picture = SeasonalArtwork::render(size, 2, scene, &trace);
        EXPECT_EQ(picture.size(), size * 2);
        EXPECT_TRUE(trace.sampled.isEmpty());
        EXPECT_EQ(trace.abandoned, 140);
    }
    // With the banner's rectangle a short canvas has only a strip above the text free: the
    // particles that found room are all in it.
    SeasonalArtwork::Trace trace;
    SeasonalArtwork::render(QSize(400, 200), 1, Scene{{Time::Day, Season::Spring}}, &trace);
    EXPECT_EQ(trace.sampled.size() + trace.abandoned, 44);
    EXPECT_GT(trace.sampled.size(), 0);
    for (const QPointF &p : trace.sampled)
        EXPECT_LT(p.y(), grownKeepClear().top());
}

TEST(SeasonalArtwork, TheSkyShowsThroughTheWash) {
    // The top-left corner of a day without a season holds only the sky's top colour under the
    // white wash.
    for (const bool dark : {false, true}) {
        const HomeMoment moment{Time::Day, std::nullopt};
        const SeasonalPalette palette(moment, dark);
        const QImage picture = SeasonalArtwork::render(QSize(800, 380), 1, Scene{moment, dark});
        const QColor corner = picture.pixelColor(0, 0);
        const auto washed = [&](double sky, double veil) {
            return sky * (1 - palette.veilOpacity) + veil * palette.veilOpacity;
        };
        EXPECT_NEAR(corner.redF(), washed(palette.skyTop.redF(), palette.veil.redF()), 2.0 / 255);
        EXPECT_NEAR(corner.greenF(), washed(palette.skyTop.greenF(), palette.veil.greenF()), 2.0 / 255);
        EXPECT_NEAR(corner.blueF(), washed(palette.skyTop.blueF(), palette.veil.blueF()), 2.0 / 255);
        EXPECT_EQ(corner.alpha(), 255);
    }
}

TEST(SeasonalArtwork, SizesAreInPointsAtAnyPixelRatio) {
    const Scene scene{{Time::Night, Season::Autumn}};
    const QImage single = SeasonalArtwork::render(QSize(600, 380), 1, scene);
    const QImage doubled = SeasonalArtwork::render(QSize(600, 380), 2, scene);
    EXPECT_EQ(doubled.size(), QSize(1200, 760));
    EXPECT_EQ(doubled.deviceIndependentSize(), QSizeF(600, 380));
    // Scaled down, the sharper picture matches the other closely.
    const QImage reduced = doubled.scaled(single.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double difference = 0;
    for (int y = 0; y < single.height(); ++y)
        for (int x = 0; x < single.width(); ++x)
            difference += std::abs(qGray(single.pixel(x, y)) - qGray(reduced.pixel(x, y)));
    EXPECT_LT(difference / (single.width() * single.height()), 4.0);
}

TEST(SeasonalArtwork, TheViewDrawsAgainOnlyWhenItsSceneOrSizeChanges) {
    SeasonalArtwork view;
    view.resize(640, 380);
    view.setScene(Scene{{Time::Day, Season::Spring}});
    const QImage first = view.grab().toImage();
    EXPECT_EQ(view.passes(), 1);
    // A minute later, the same moment.
    view.setScene(Scene{{Time::Day, Season::Spring}});
    EXPECT_EQ(view.grab().toImage(), first);
    EXPECT_EQ(view.passes(), 1);

    view.setScene(Scene{{Time::Evening, Season::Spring}});
    EXPECT_NE(view.grab().toImage(), first);
    EXPECT_EQ(view.passes(), 2);
    view.resize(700, 380);
    view.grab();
    EXPECT_EQ(view.passes(), 3);
}

} // namespace

// The view draws each new picture into the memory of the one before: what was there never shows
// through, and a picture someone still holds (the one fading out) is left as it was.
TEST(SeasonalArtwork, APictureDrawnOverAnOtherIsTheSameAsAFreshOne) {
    const Scene night{{Time::Night, Season::Summer}};
    const Scene day{{Time::Day, Season::Winter}};
    const struct {
        QSize size;
        qreal ratio;
    } cases[] = {{{600, 380}, 1}, {{600, 380}, 2}, {{481, 380}, 1.5}, {{482, 381}, 0.25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " @" + std::to_string(c.ratio));
        QImage image = SeasonalArtwork::render(c.size, c.ratio, night);
        const QImage held = image;
        const QImage nightAlone = SeasonalArtwork::render(c.size, c.ratio, night);
        SeasonalArtwork::render(image, c.size, c.ratio, day);
        EXPECT_EQ(image, SeasonalArtwork::render(c.size, c.ratio, day));
        EXPECT_EQ(image.devicePixelRatio(), c.ratio);
        EXPECT_EQ(held, nightAlone);
        // Drawn over in place once no one else holds it.
        const uchar *memory = image.constBits();
        SeasonalArtwork::render(image, c.size, c.ratio, night);
        EXPECT_EQ(image.constBits(), memory);
        EXPECT_EQ(image, nightAlone);
    }
}

// Home is made anew on each visit: the new page's landscape is the last one drawn, when it is of
// the same scene and size, and is drawn again otherwise.
TEST(SeasonalArtwork, AViewMadeAnewPaintsTheLastPictureOfItsSceneAndSize) {
    SeasonalArtwork::LastPicture last;
    const Scene summer{{Time::Evening, Season::Summer}};
    const QImage drawn = SeasonalArtwork::render(QSize(640, 380), 1, summer);
    {
        SeasonalArtwork first(nullptr, &last);
        first.resize(640, 380);
        first.setScene(summer);
        EXPECT_EQ(first.grab().toImage().convertToFormat(QImage::Format_RGB32),
                  drawn.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(first.passes(), 1);
    }
    EXPECT_EQ(last.scene, summer);
    const struct {
        const char *name;
        Scene scene;
        QSize size;
        int passes;
    } cases[] = {
        {"the same", summer, {640, 380}, 0},
        {"another scene", Scene{{Time::Night, Season::Summer}}, {640, 380}, 1},
        {"back to the first", summer, {640, 380}, 1},
        {"the same again", summer, {640, 380}, 0},
        {"another size", summer, {700, 380}, 1},
        {"in the dark", Scene{{Time::Evening, Season::Summer}, true}, {700, 380}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SeasonalArtwork view(nullptr, &last);
        view.resize(c.size);
        view.setScene(c.scene);
        EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32),
                  SeasonalArtwork::render(c.size, 1, c.scene).convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(view.passes(), c.passes);
        EXPECT_EQ(last.scene, c.scene);
    }
}
