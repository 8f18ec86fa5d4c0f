#pragma once

#include "home/homemoment.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace velmora {

class SplitMix64;
struct SeasonalPalette;

// The landscape behind the Home banner: sky, sun or moon, clouds, a mountain, three hills, four
// trees and the season's petals, fireflies, leaves or snow. Drawn from a generator restarted from
// the same seed on every pass, so one moment at one size always gives the same pixels. Petals,
// leaves and snowflakes keep out of a rectangle where the banner's text sits.
class SeasonalArtwork : public QWidget {
    Q_OBJECT
public:
    // Where the banner's greeting sits, in the artwork's own coordinates.
    static constexpr QRectF kBannerKeepClear{0, 40, 480, 200};
    // How far particles stay from the keep-clear rectangle.
    static constexpr double kKeepClearMargin = 12;
    // Tries of the point sampler before it gives a particle up. At the banner's sizes (380
    // points high and more) it never needs nearly so many; a canvas that lies almost wholly in
    // the keep-clear rectangle, as a banner laid out small for a moment may, would otherwise
    // never finish.
    static constexpr int kSamplerAttempts = 256;
    static constexpr std::uint64_t kSeed = 7;
    // The most bands of rows a picture is drawn in at once, each by a thread of its own.
    static constexpr int kBands = 4;

    struct Scene {
        HomeMoment moment;
        bool isDark = false;
        QRectF keepClear = kBannerKeepClear;
        friend bool operator==(const Scene &, const Scene &) = default;
    };

    // What a pass placed, for checking a picture without reading its pixels.
    struct Trace {
        // The centres of the petals, leaves and snowflakes drawn.
        QList<QPointF> sampled;
        // The particles given up because the sampler found no free point.
        int abandoned = 0;
        // The most tries one particle took.
        int longestSampling = 0;
    };

    // One drawing pass for a canvas of size points.
    static void draw(QPainter &painter, QSizeF size, const Scene &scene, Trace *trace = nullptr);
    // The picture at a size in points and a device pixel ratio.
    static QImage render(QSize size, qreal devicePixelRatio, const Scene &scene, Trace *trace = nullptr);
    // The same into image, whose memory is drawn over when it has the size and no one shares it.
    static void render(QImage &image, QSize size, qreal devicePixelRatio, const Scene &scene, Trace *trace = nullptr);

    // The last picture a view drew, kept apart from the views: a view made anew for a scene and
    // size it holds paints it at once instead of drawing it again.
    struct LastPicture {
        Scene scene;
        QImage picture;
    };

    // last: where views share their last picture; may be null.
    explicit SeasonalArtwork(QWidget *parent = nullptr, LastPicture *last = nullptr);

    // How long a new scene takes to fade in over the old one, whatever the Reduce Motion setting.
    static constexpr int kFadeMilliseconds = 220;

    const Scene &scene() const { return m_scene; }
    // Shows a scene; with fade the old picture fades out as the new one fades in (ease-out).
    void setScene(const Scene &scene, bool fade = false);
    bool isFading() const;
    // How many times the picture has been drawn; a paint that finds the same scene and size,
    // here or in the last picture, reuses it.
    int passes() const { return m_passes; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Scene m_scene;
    LastPicture *m_last;
    QImage m_picture;
    QImage m_previous;
    QImage m_spare;
    QVariantAnimation *m_fade;
    int m_passes = 0;
};

} // namespace velmora
