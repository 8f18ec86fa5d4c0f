/*
 * Paints a seasonal landscape in layers and shows it as a widget that fades from one scene to the
 * next. A Pass draws all layers from one seeded random sequence, so the same size and scene give
 * the same picture, and the order of the random calls is part of that picture. The static render
 * splits the work into bands of rows that run the same pass. setScene only puts pictures aside and
 * asks for a repaint; paintEvent renders when neither its own picture nor the shared last one
 * fits.
 */
#include "home/seasonalartwork.h"

#include "home/seasonalpalette.h"
#include "home/softellipse.h"
#include "home/splitmix64.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSemaphore>
#include <QThreadPool>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velmora {

namespace {

using Time = HomeMoment::TimeOfDay;
using Season = HomeMoment::Season;

constexpr double kPi = 3.14159265358979323846;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Filling a path takes the colour directly, so the painter's pen and brush play no part and stay
// as they are.
void fillEllipse(QPainter &p, const QRectF &rect, const QColor &color) {
    QPainterPath path;
    path.addEllipse(rect);
    p.fillPath(path, color);
}

// One drawing of the whole scene. It holds references, so it must not outlive the draw call that
// makes it. The random sequence starts from the same seed each time, and whatever takes a number
// from it shifts all that is drawn at random afterwards.
struct Pass {
    QPainter &p;
    double w, h;
    const HomeMoment &moment;
    const SeasonalPalette &palette;
    QRectF grown;
    SeasonalArtwork::Trace *trace;
    SplitMix64 random{SeasonalArtwork::kSeed};

    bool inKeepClear(double x, double y) const {
        // The left and top edges count as inside, the right and bottom edges as outside.
        return x >= grown.left() && x < grown.right() && y >= grown.top() && y < grown.bottom();
    }

    // A point outside the keep-clear rectangle, or none after the bounded tries (2 draws each).
    std::optional<QPointF> randomPoint() {
        // Each rejected try still uses up its numbers, so moving the keep-clear rectangle can also
        // change the points that come later, not just those it covers.
        for (int attempt = 1; attempt <= SeasonalArtwork::kSamplerAttempts; ++attempt) {
            const double x = w * random.unit();
            const double y = h * random.unit() * 0.95;
            if (!inKeepClear(x, y)) {
                if (trace) {
                    trace->sampled.append({x, y});
                    trace->longestSampling = std::max(trace->longestSampling, attempt);
                }
                return QPointF(x, y);
            }
        }
        if (trace) {
            ++trace->abandoned;
            // Giving up means all tries were used, and no success can have taken more, so no
            // comparison is needed.
            trace->longestSampling = SeasonalArtwork::kSamplerAttempts;
        }
        return std::nullopt;
    }

    void sky() {
        // Below three quarters of the height the gradient keeps its last colour: at a height of
        // 400, everything under 300 is skyBottom.
        QLinearGradient gradient(0, 0, 0, 0.75 * h);
        gradient.setColorAt(0, palette.skyTop);
        gradient.setColorAt(1, palette.skyBottom);
        p.fillRect(QRectF(0, 0, w, h), gradient);
    }

    void sunOrMoon() {
        // The centre is a fraction of the picture's size, but the radius is in points and does not
        // grow with it. A morning sun in 1000 by 400 sits at (560, 192) with radius 30.
        struct Body {
            QColor color;
            double fx, fy, r;
        };
        Body body{};
        switch (moment.time) {
        case Time::Morning: body = {QColor::fromRgbF(1.0f, 0.86f, 0.6f), 0.56, 0.48, 30}; break;
        case Time::Day: body = {QColor::fromRgbF(1.0f, 0.97f, 0.82f), 0.8, 0.24, 28}; break;
        case Time::Evening: body = {QColor::fromRgbF(1.0f, 0.56f, 0.36f), 0.5, 0.56, 44}; break;
        case Time::Night: body = {QColor::fromRgbF(0.98f, 0.96f, 0.86f), 0.82, 0.22, 20}; break;
        }
        const double cx = body.fx * w, cy = body.fy * h, r = body.r;

        // The stars come before the glow and the moon so that both lie over them.
        if (moment.time == Time::Night) {
            for (int i = 0; i < 90; ++i) {
                // One random call per statement fixes their order. C++ leaves the order of
                // evaluating a call's arguments open, so drawing numbers inside the arguments
                // could give another picture with another compiler.
                const double x = w * random.unit();
                const double y = h * random.unit() * 0.6;
                const double d = random.uniform(0.8, 2.2);
                const double opacity = random.uniform(0.35, 0.95);
                fillEllipse(p, QRectF(x, y, d, d), withAlpha(Qt::white, opacity));
            }
        }

        // The glow holds its brightness over the disc, then fades out to four radii.
        QRadialGradient glow(QPointF(cx, cy), 4 * r);
        glow.setColorAt(0, withAlpha(body.color, 0.45));
        // A quarter of 4r is the disc's rim: with r = 30 the glow is level out to 30 and gone at
        // 120.
        glow.setColorAt(0.25, withAlpha(body.color, 0.45));
        glow.setColorAt(1, withAlpha(body.color, 0));
        QPainterPath glowPath;
        glowPath.addEllipse(QRectF(cx - 4 * r, cy - 4 * r, 8 * r, 8 * r));
        p.fillPath(glowPath, glow);

        QPainterPath disc;
        disc.addEllipse(QRectF(cx - r, cy - r, 2 * r, 2 * r));
        if (moment.time == Time::Night) {
            QPainterPath shadow;
            // A circle of the same size, moved right by 0.55 r and up by 0.22 r (11 and 4.4 for r
            // = 20), is cut out of the disc. The crescent left is lit at the lower left, and the
            // sky and glow show through the cut.
            shadow.addEllipse(QRectF(cx - r + 0.55 * r, cy - r - 0.22 * r, 2 * r, 2 * r));
            disc = disc.subtracted(shadow);
        }
        p.fillPath(disc, body.color);

        // Drawn after the disc, so a cloud can pass in front of the sun. Evening and night skip
        // the clouds and their random numbers too.
        if (moment.time == Time::Morning || moment.time == Time::Day)
            clouds();
    }

    void clouds() {
        struct Cloud {
            double fx, fy, s;
        };
        static constexpr Cloud kClouds[] = {{0.42, 0.2, 1.0}, {0.7, 0.4, 0.7}, {0.92, 0.14, 0.85}};
        // Soft-edged puffs, as if blurred by 1.5 points.
        for (const Cloud &cloud : kClouds) {
            for (int i = 0; i < 6; ++i) {
                // Sizes and offsets shrink with the cloud: at scale 0.7 a puff is 25.2 to 49 wide,
                // and 0.6 of that high. The offsets place the puff's top left corner, not its
                // centre.
                const double size = cloud.s * random.uniform(36, 70);
                const double x = w * cloud.fx + cloud.s * random.uniform(-50, 50);
                const double y = h * cloud.fy + cloud.s * random.uniform(-10, 6);
                fillSoftEllipse(p, QRectF(x, y, size, 0.6 * size), withAlpha(Qt::white, 0.75), 1.5);
            }
        }
    }

    struct Peak {
        double p, e, b, t, a;
    };
    // In order: the centre line, half the foot's width, the foot's y, the top's y and half the
    // flat top's width. The mountain and the snowcap both start from these, which keeps them
    // aligned. For 1000 by 400 they are 700, 260, 288, 120 and 30.
    Peak peak() const { return {0.7 * w, 0.26 * w, 0.72 * h, 0.3 * h, 0.03 * w}; }

    void mountain() {
        const auto [px, e, b, t, a] = peak();
        // The height of the curves' control points. In that example it is 195.6, while a straight
        // slope would be at about 165 there; y grows downwards, so the sides sag inwards.
        const double k = b - 0.55 * (b - t);
        QPainterPath path;
        path.moveTo(px - e, b);
        path.quadTo(px - 0.35 * e, k, px - a, t);
        path.lineTo(px + a, t);
        path.quadTo(px + 0.35 * e, k, px + e, b);
        path.closeSubpath();
        p.fillPath(path, palette.mountain);
    }

    void snowcap() {
        const auto [px, e, b, t, a] = peak();
        // Spring, autumn and a moment without a season share 0.28.
        const double depth = moment.season == Season::Winter ? 0.42 : moment.season == Season::Summer ? 0.12 : 0.28;
        const double s = t + (b - t) * depth;
        // The 0.62 keeps the cap's lower edge inside the curved slopes. In winter at 1000 by 400
        // it is 89.9 wide on either side, where the mountain reaches about 105.
        const double half = a + (e - a) * depth * 0.62;
        QPainterPath path;
        path.moveTo(px - a, t);
        path.lineTo(px + a, t);
        path.lineTo(px + half, s);
        // Four scallops run from right to left, each half of half wide, so they start at px + half
        // and end exactly at px - half. A curve reaches half its control point's depth: 7 and 2
        // points by turns.
        for (int i = 0; i < 4; ++i) {
            const double from = px + half - i * half / 2;
            const double to = from - half / 2;
            path.quadTo((from + to) / 2, s + (i % 2 == 0 ? 14 : 4), to, s);
        }
        path.closeSubpath();
        p.fillPath(path, palette.snowcap);
    }

    void hill(int index) {
        struct Wave {
            double base, a, phase1, b, phase2;
        };
        static constexpr Wave kHills[] = {
            {0.66, 0.05, 0.6, 0.025, 1.02}, {0.76, 0.045, 2.1, 0.0225, 3.57}, {0.88, 0.035, 4, 0.0175, 6.8}};
        // The index must be 0 to 2, the back hill to the front one. Base and swings are fractions
        // of the height: the first crest stays between 0.585 and 0.735 of it.
        const Wave &wave = kHills[index];
        QPainterPath path;
        path.moveTo(0, h);
        // The path starts at the bottom left and ends at the bottom right, so closing it fills
        // everything under the crest. Phases are fixed, so hills use no random numbers.
        for (int i = 0; i <= 60; ++i) {
            const double tau = i / 60.0;
            const double y =
                wave.base + wave.a * std::sin(5.2 * tau + wave.phase1) + wave.b * std::sin(11 * tau + wave.phase2);
            path.lineTo(w * tau, h * y);
        }
        path.lineTo(w, h);
        path.closeSubpath();
        p.fillPath(path, palette.hills.value(index));
    }

    void trees() {
        struct Tree {
            double fx, scale;
        };
        static constexpr Tree kTrees[] = {{0.86, 1.0}, {0.93, 0.7}, {0.3, 0.6}, {0.38, 0.45}};
        const double ground = 0.84 * h;
        for (const Tree &tree : kTrees) {
            const double x = w * tree.fx;
            // For a height of 400 the four trees measure 120, 84, 72 and 54. Any season but
            // winter, or none, gets a leafy tree.
            const double g = 0.3 * h * tree.scale;
            if (moment.season == Season::Winter)
                evergreen(x, ground, g);
            else
                leafy(x, ground, g);
        }
    }

    void triangle(QPointF a, QPointF b, QPointF c, const QColor &color) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.fillPath(path, color);
    }

    void evergreen(double x, double ground, double g) {
        // Three tiers from the bottom up, each 0.42 g high but only 0.26 g above the last, so they
        // overlap. For g = 120 the half widths are 50.4, 38.4 and 26.4, and the top tip is 122.4
        // above the ground.
        for (int i = 0; i < 3; ++i) {
            const double half = g * (0.42 - 0.1 * i);
            const double y = ground - g * (0.08 + 0.26 * i);
            const QPointF tip(x, y - 0.42 * g);
            triangle({x - half, y}, tip, {x + half, y}, palette.canopy[i % palette.canopy.size()]);
            // At 0.27 g up, a tier has narrowed to about 0.357 of its half width, so a snow
            // triangle of 0.35 just fits inside its edges.
            triangle({x - 0.35 * half, y - 0.27 * g}, tip, {x + 0.35 * half, y - 0.27 * g}, palette.snowcap);
        }
    }

    void leafy(double x, double ground, double g) {
        QPainterPath trunk;
        trunk.moveTo(x - 0.05 * g, ground);
        trunk.lineTo(x - 0.02 * g, ground - 0.6 * g);
        trunk.lineTo(x + 0.02 * g, ground - 0.6 * g);
        trunk.lineTo(x + 0.05 * g, ground);
        trunk.closeSubpath();
        p.fillPath(trunk, palette.trunk);
        const QPointF crown(x, ground - 0.7 * g);
        // The blobs hide the trunk's top, which ends at 0.6 g. They reach up to 1.25 × 0.28 + 0.22
        // = 0.57 g sideways and 0.444 g up and down from the crown's centre, about 68 and 53 for g
        // = 120. The palette's canopy must not be empty.
        for (int i = 0; i < 26; ++i) {
            const double radius = g * random.uniform(0.12, 0.22);
            const double angle = random.uniform(0, 2 * kPi);
            const double distance = g * random.uniform(0, 0.28);
            const QColor color = palette.canopy[random.pick(palette.canopy.size())];
            const QPointF centre(crown.x() + 1.25 * distance * std::cos(angle),
                                 crown.y() + 0.8 * distance * std::sin(angle));
            fillEllipse(p, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                        withAlpha(color, 0.92));
        }
    }

    // count turned particles at sampled points (4 draws after the point's: size in [low, high),
    // angle, colour), each drawn by paint in a copy of the context turned about its point, so no
    // rotation leaks on.
    void turnedParticles(int count, double low, double high,
                         const std::function<void(double size, const QColor &color)> &paint) {
        for (int i = 0; i < count; ++i) {
            const auto point = randomPoint();
            const double size = random.uniform(low, high);
            const double angle = random.uniform(0, 2 * kPi);
            const QColor color = palette.particles[random.pick(palette.particles.size())];
            // Tested only after the size, angle and colour are drawn, so a particle without a
            // point uses up the same numbers after its search as one that is painted.
            if (!point)
                continue;
            p.save();
            p.translate(*point);
            // QPainter turns in degrees while the angle is in radians: π / 2 becomes 90.
            p.rotate(angle * 180 / kPi);
            paint(size, color);
            p.restore();
        }
    }

    void particles() {
        // A moment without a season has no particles, and neither does a summer morning or day.
        if (!moment.season)
            return;
        switch (*moment.season) {
        case Season::Spring:
            turnedParticles(44, 3, 6, [&](double f, const QColor &color) {
                // The petal is centred on the origin, which turnedParticles has moved to the
                // sampled point, so it turns about its own middle. For f = 5 it measures 10 by
                // 5.5.
                fillEllipse(p, QRectF(-f, -0.55 * f, 2 * f, 1.1 * f), color);
            });
            break;
        case Season::Summer:
            if (moment.time == Time::Evening || moment.time == Time::Night)
                fireflies();
            break;
        case Season::Autumn:
            turnedParticles(26, 7, 15, [&](double size, const QColor &color) { leaf(size, color); });
            break;
        case Season::Winter:
            for (int i = 0; i < 140; ++i) {
                const auto point = randomPoint();
                const double d = random.uniform(1.5, 4.0);
                const double opacity = random.uniform(0.55, 0.95);
                // As in turnedParticles, the random numbers are taken before the point is tested.
                if (point)
                    fillEllipse(p, QRectF(point->x(), point->y(), d, d), withAlpha(Qt::white, opacity));
            }
            break;
        }
    }

    void fireflies() {
        // Glows of six points, as if blurred by two.
        for (int i = 0; i < 30; ++i) {
            // Taking off 3, half of the glow's six points, makes the drawn position its centre
            // rather than its corner.
            const double x = w * random.unit() - 3;
            const double y = h * random.uniform(0.55, 0.95) - 3;
            const QColor color = palette.particles[random.pick(palette.particles.size())];
            fillSoftEllipse(p, QRectF(x, y, 6, 6), color, 2);
        }
    }

    void leaf(double size, const QColor &color) {
        QPolygonF outline;
        outline.reserve(141);
        for (int j = 0; j <= 140; ++j) {
            const double theta = 2 * kPi * j / 140;
            // The radius for one direction: a cosine that peaks five times a turn makes the lobes,
            // a faster one makes 35 small teeth of 0.06, and the last factor shortens the lower
            // side by up to 0.3. For size 10 the leaf reaches 10.6 straight up but only 3.5
            // straight down, where the stem is.
            const double r = size * (0.06 * std::abs(std::cos(17.5 * (theta + kPi / 2))) +
                                     (0.5 * std::pow(std::abs(std::cos(2.5 * (theta + kPi / 2))), 1.1) + 0.5) *
                                         (1 - 0.3 * std::max(std::sin(theta), 0.0)));
            outline.append(QPointF(r * std::cos(theta), r * std::sin(theta)));
        }
        QPainterPath path;
        path.addPolygon(outline);
        path.closeSubpath();
        p.fillPath(path, color);
        // draw turns the pen off for the whole pass, but a line needs one. It is turned off again
        // below.
        p.setPen(QPen(color, 1));
        p.drawLine(QPointF(0, 0), QPointF(0, 1.3 * size));
        p.setPen(Qt::NoPen);
    }

    void veil() {
        if (palette.veilOpacity > 0)
            p.fillRect(QRectF(0, 0, w, h), withAlpha(palette.veil, palette.veilOpacity));
    }

    // Runs from back to front, since later layers cover earlier ones: the trees stand between the
    // second and third hill, and the veil tints everything. The order also fixes who takes which
    // random numbers, so moving the trees, for one, would move the particles.
    void run() {
        sky();
        sunOrMoon();
        mountain();
        snowcap();
        hill(0);
        hill(1);
        trees();
        hill(2);
        particles();
        veil();
    }
};

} // namespace

void SeasonalArtwork::draw(QPainter &painter, QSizeF size, const Scene &scene, Trace *trace) {
    const SeasonalPalette palette(scene.moment, scene.isDark);
    const QRectF grown =
        scene.keepClear.adjusted(-kKeepClearMargin, -kKeepClearMargin, kKeepClearMargin, kKeepClearMargin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fields are filled in declaration order. The random generator is left out and so starts
    // from its seed, which makes each call repeat the same sequence.
    Pass{painter, size.width(), size.height(), scene.moment, palette, grown, trace}.run();
    painter.restore();
}

QImage SeasonalArtwork::render(QSize size, qreal devicePixelRatio, const Scene &scene, Trace *trace) {
    QImage image;
    render(image, size, devicePixelRatio, scene, trace);
    return image;
}

void SeasonalArtwork::render(QImage &image, QSize size, qreal devicePixelRatio, const Scene &scene, Trace *trace) {
    // This may be a fraction: 101 points at a ratio of 1.5 make 151.5 pixels, held in a buffer of
    // 152 whose last column the sky covers only in part.
    const QSizeF exact = QSizeF(size) * devicePixelRatio;
    const QSize pixels = exact.toSize();
    // A buffer of the right size that no one else holds is drawn over again.
    if (image.size() != pixels || image.format() != QImage::Format_ARGB32_Premultiplied || !image.isDetached())
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // An empty size or a failed allocation leaves a null image, with no rows to divide.
    if (image.isNull())
        return;
    // The opaque sky covers every pixel, unless the size in pixels was rounded up from a part of
    // one.
    if (QSizeF(pixels) != exact)
        image.fill(Qt::transparent);
    // Qt's raster engine hands each fill taller than about a hundred pixel rows to the global
    // thread pool and waits for it, unless it runs in that pool already. A pass makes over a
    // hundred such fills (the crowns' blobs above all), and on a busy machine the waiting took
    // more than the drawing. So the picture is cut into bands of rows, each drawn whole by a
    // thread of the pool into its own rows, every fill running where it is: the pass from the
    // same seed places everything alike in every band. A band no thread is free for is drawn
    // here.
    const int bands = std::clamp(QThreadPool::globalInstance()->maxThreadCount(), 1, kBands);
    // Rounded up so that no more than the chosen number of bands is needed: 400 rows in 3 bands
    // make 134, 134 and 132. The lower limit of 1 above rules out a division by zero.
    const int rowsPerBand = (pixels.height() + bands - 1) / bands;
    // Taken once, before any band starts, because bits() on a shared image would move the pixels.
    // The bands write to separate rows through this pointer and need no lock.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    QSemaphore done;
    int started = 0;
    for (int top = 0, band = 0; top < pixels.height(); top += rowsPerBand, ++band) {
        const int rows = std::min(rowsPerBand, pixels.height() - top);
        // The trace of one band is the pass's.
        Trace *const traced = band == 0 ? trace : nullptr;
        const auto paint = [=, &scene] {
            // Wraps the band's rows without copying or owning them, so painting lands straight in
            // the picture.
            QImage rowsImage(bits + top * stride, pixels.width(), rows, stride, QImage::Format_ARGB32_Premultiplied);
            rowsImage.setDevicePixelRatio(devicePixelRatio);
            QPainter painter(&rowsImage);
            // Moves the band's first row to the top, in points: row 134 at a ratio of 2 is 67
            // points. The pass keeps the whole picture's coordinates, and what falls outside the
            // band is clipped.
            painter.translate(0, -top / devicePixelRatio);
            draw(painter, size, scene, traced);
        };
        // tryStart does not queue: it returns false when no thread is free, and the band is then
        // painted on this thread.
        if (QThreadPool::globalInstance()->tryStart([&done, paint] {
                paint();
                done.release();
            })) {
            ++started;
        } else {
            paint();
        }
    }
    // Waits for exactly the bands handed to the pool. They use the semaphore, the scene and the
    // pixels of this call, so returning earlier would leave them with dangling references; the
    // trace is complete only from here on too.
    done.acquire(started);
}

SeasonalArtwork::SeasonalArtwork(QWidget *parent, LastPicture *last)
    : QWidget(parent), m_last(last), m_fade(new QVariantAnimation(this)) {
    // Mouse events pass through to whatever lies behind the artwork.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(kFadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Letting the old picture go frees its memory and takes paintEvent back to drawing a single
    // image.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_previous = {};
        update();
    });
}

void SeasonalArtwork::setScene(const Scene &scene, bool fade) {
    // Setting the same scene again leaves a running fade alone.
    if (scene == m_scene)
        return;
    m_scene = scene;
    m_fade->stop();
    // If no picture has been painted yet, this stays null and no fade starts. A fade cut short is
    // not continued: the next one starts from the last full picture, not from the blend on screen.
    m_previous = fade ? m_picture : QImage();
    // Without a fade the old picture's memory takes the next pass.
    m_spare = fade ? QImage() : std::move(m_picture);
    // An empty picture is what makes the next paintEvent look for a new one.
    m_picture = {};
    if (!m_previous.isNull())
        m_fade->start();
    update();
}

bool SeasonalArtwork::isFading() const {
    return m_fade->state() == QAbstractAnimation::Running;
}

void SeasonalArtwork::paintEvent(QPaintEvent *) {
    const qreal dpr = devicePixelRatioF();
    // Compares both the size in points and the pixel ratio, so a resize or a move to a screen with
    // another ratio asks for a new picture.
    const auto fits = [&](const QImage &picture) {
        return !picture.isNull() && picture.deviceIndependentSize().toSize() == size() &&
               picture.devicePixelRatio() == dpr;
    };
    if (!fits(m_picture)) {
        if (m_last && m_last->scene == m_scene && fits(m_last->picture)) {
            // QImage shares its pixels, so taking over the last picture costs neither a pass nor a
            // copy.
            m_picture = m_last->picture;
        } else {
            // After a resize the outdated picture itself becomes the buffer; render replaces it if
            // its size in pixels is wrong.
            if (m_spare.isNull())
                m_spare = std::move(m_picture);
            // The last picture is about to be this one: holding the old one would keep its
            // memory from being drawn over.
            if (m_last)
                m_last->picture = {};
            render(m_spare, size(), dpr, m_scene);
            m_picture = std::move(m_spare);
            m_spare = {};
            ++m_passes;
            if (m_last)
                *m_last = {m_scene, m_picture};
        }
    }
    QPainter painter(this);
    if (m_previous.isNull()) {
        painter.drawImage(QPoint(0, 0), m_picture);
        return;
    }
    // The old picture is drawn first and the new one over it: at 0.25, the old at 0.75 opacity and
    // then the new at 0.25.
    const double progress = m_fade->currentValue().toDouble();
    painter.setOpacity(1 - progress);
    painter.drawImage(QPoint(0, 0), m_previous);
    painter.setOpacity(progress);
    painter.drawImage(QPoint(0, 0), m_picture);
}

} // namespace velmora
