// The pill's parts on their own: the level history's cadence, the status dots, the waveform and
// the capsule's content changes.

#include "dictation/dictationpanel.h"
#include "dictation/dictationpill.h"
#include "platform/fakefloatingwindows.h"
#include "platform/fakeframestrip.h"
#include "platform/floatingwindows.h"
#include "recording/dictationprogresstext.h"
#include "recording/dictationwaveform.h"
#include "recording/fakeoverlayclock.h"
#include "recording/levelhistory.h"
#include "recording/overlayclock.h"
#include "support/testsupport.h"
#include "ui/environment.h"
#include "ui/typography.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <cmath>
#include <limits>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

TEST(LevelHistory, LevelsMapToBarHeights) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> cases[] = {{0.0, 0.0},   {0.25, 0.0}, {0.525, 0.5}, {0.8, 1.0}, {1.0, 1.0},
                                               {1e300, 1.0}, {-5.0, 0.0}, {nan, 0.0},   {inf, 1.0}, {-inf, 0.0}};
    for (const auto &[level, target] : cases)
        EXPECT_NEAR(LevelHistory::target(level), target, 1e-12) << level;
}

TEST(LevelHistory, SamplesEveryPeriodAndRestartsAfterAStall) {
    LevelHistory history;
    EXPECT_EQ(history.values(), (std::array<double, LevelHistory::kCount>{}));
    const double start = 1000.0;
    int samples = 0;
    double last = history.lastStep();
    // A steady 60 frames per second for half a second.
    for (int frame = 0; frame < 30; ++frame) {
        history.step(start + frame / 60.0, 1.0);
        if (history.lastStep() != last)
            ++samples;
        last = history.lastStep();
    }
    EXPECT_EQ(samples, 7);
    EXPECT_EQ(history.values()[LevelHistory::kCount - 7], 1.0);
    EXPECT_EQ(history.values()[LevelHistory::kCount - 8], 0.0);

    // A one-second stall adds one sample and restarts the cadence from that frame.
    const double after = start + 29 / 60.0 + 1.0;
    const double progress = history.step(after, 0.5);
    EXPECT_EQ(history.lastStep(), after);
    EXPECT_EQ(progress, 0.0);
    EXPECT_EQ(history.values().back(), 0.5);
    EXPECT_EQ(history.values()[LevelHistory::kCount - 2], 1.0);
    EXPECT_NEAR(history.step(after + 0.04, 0.0), 0.5, 1e-9);
    EXPECT_EQ(history.values().back(), 0.5);
}

TEST(DictationProgressText, DotsPulseOneAfterAnother) {
    struct Case {
        double t;
        int k;
        double opacity;
    };
    const Case cases[] = {{0.0, 0, 0.3},  {0.24, 0, 1.0}, {0.48, 0, 0.3}, {0.9, 0, 0.3},
                          {1.44, 0, 1.0}, {0.44, 1, 1.0}, {0.64, 2, 1.0}, {-0.96, 0, 1.0}};
    for (const Case &c : cases)
        EXPECT_NEAR(DictationProgressText::dotOpacity(c.t, c.k), c.opacity, 1e-9) << c.t << " " << c.k;
    for (double t = -3; t < 3; t += 0.137)
        EXPECT_NEAR(DictationProgressText::dotOpacity(t + 0.2, 1), DictationProgressText::dotOpacity(t, 0), 1e-9);
}

TEST(DictationProgressText, OnlyAnEllipsisLineAnimatesAndNotUnderReduceMotion) {
    FakeOverlayClock clock;
    QWidget root;
    DictationProgressText line(QStringLiteral("Cleaning up\u2026"), ColorName::TextSecondary, clock, &root);
    EXPECT_TRUE(line.isAnimated());
    EXPECT_EQ(line.accessibleName(), QStringLiteral("Cleaning up\u2026"));
    line.setText(QStringLiteral("Recording"));
    EXPECT_FALSE(line.isAnimated());
    line.setText(QStringLiteral("Transcribing\u2026"));
    Environment::setReduceMotion(&root, true);
    EXPECT_FALSE(line.isAnimated());
    Environment::setReduceMotion(&root, false);
    line.setAnimates(false);
    EXPECT_FALSE(line.isAnimated());

    // Animated and shown, it redraws on the clock; stopped, it sets no timer.
    line.setAnimates(true);
    root.show();
    EXPECT_EQ(clock.pending(), 1);
    line.setText(QStringLiteral("Recording"));
    EXPECT_EQ(clock.pending(), 0);
}

TEST(DictationWaveform, ReadsTheLevelOnlyWhileLiveAndSlidesUnlessMotionIsReduced) {
    FakeOverlayClock clock;
    QWidget root;
    int reads = 0;
    auto *waveform = new DictationWaveform(
        [&] {
            ++reads;
            return 0.8;
        },
        false, clock, &root);
    EXPECT_EQ(waveform->size(), QSize(160, 20));
    root.show();
    waveform->grab();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_EQ(waveform->history().values().back(), 0.0);

    waveform->setLive(true);
    EXPECT_EQ(clock.pending(), 1);
    clock.advance(80ms);
    waveform->grab();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(waveform->history().values().back(), 1.0);
    clock.advance(40ms);
    waveform->grab();
    EXPECT_GT(waveform->offset(), 0.0);
    EXPECT_LE(waveform->offset(), 5.0);

    Environment::setReduceMotion(&root, true);
    clock.advance(20ms);
    waveform->grab();
    EXPECT_EQ(waveform->offset(), 0.0);
}

// Counts the paints a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

// Shows a live pill of a loud level on the panel; its waveform, or null when the panel never
// came on screen.
DictationWaveform *showLoudPill(DictationPanel &panel, OverlayClock &clock) {
    panel.setContent(new DictationPanelRoot(new DictationPill(
        DictationOverlayContent::listening(true), [] { return 1.0; }, clock)));
    panel.orderFront();
    if (!test::waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }))
        return nullptr;
    return panel.content()->pill()->waveform();
}

// The live strip fills itself with the capsule's colour, so its frames leave the capsule (and the
// window under it) unpainted; a waveform on a surface of unknown colour is drawn over it.
TEST(DictationPill, TheWaveformsFramesRepaintOnlyItsStrip) {
    FakeOverlayClock clock;
    QWidget root;
    auto *pill = new DictationPill(
        DictationOverlayContent::listening(true), [] { return 0.8; }, clock, &root);
    auto *bare = new DictationWaveform([] { return 0.8; }, true, clock, &root);
    bare->move(0, 40);
    root.resize(200, 80);
    root.show();
    QApplication::processEvents();
    DictationWaveform *waveform = pill->waveform();
    ASSERT_NE(waveform, nullptr);
    int frames = 0;
    QObject::connect(waveform, &DictationWaveform::framed, [&frames] { ++frames; });
    PaintCount capsule(pill);
    PaintCount under(&root);
    for (int frame = 0; frame < 10; ++frame) {
        clock.advance(17ms);
        QApplication::processEvents();
    }
    EXPECT_GE(frames, 5);
    EXPECT_EQ(capsule.paints, 0);
    // The bare waveform's frames paint the window under it.
    EXPECT_GT(under.paints, 0);

    // The strip is the capsule's colour where no bar lies: above the low bars at its left end.
    const QImage image = pill->grab().toImage();
    EXPECT_EQ(image.pixelColor(DictationWaveform::kInset, waveform->y() + 1),
              Environment::color(pill, ColorName::SurfaceContent));
}

// On the overlay's window the live frames go to a strip of their own, drawn as Qt would draw
// them; while a fade paints the waveform at part opacity, and once it stops being live, Qt
// paints it again.
TEST(DictationPill, LiveFramesOnTheOverlayGoToAStripUnlessAFadeCoversThem) {
    FakeOverlayClock clock;
    FakeFloatingWindows windows;
    windows.makesStrips = true;
    DictationPanel panel(windows);
    DictationWaveform *waveform = showLoudPill(panel, clock);
    ASSERT_NE(waveform, nullptr);
    int frames = 0;
    QObject::connect(waveform, &DictationWaveform::framed, [&frames] { ++frames; });
    const auto run = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            clock.advance(17ms);
            QApplication::processEvents();
        }
    };

    // Two seconds: the loud samples entering at the right reach the middle.
    run(120);
    ASSERT_EQ(windows.strips.size(), 1U);
    const FakeFrameStrip::Record &strip = *windows.strips.front();
    EXPECT_TRUE(strip.open);
    EXPECT_EQ(strip.windowId, panel.winId());
    const qreal ratio = panel.devicePixelRatioF();
    const QPoint at = waveform->mapTo(&panel, QPoint(DictationWaveform::kInset, 0)) * ratio;
    EXPECT_EQ(strip.rect, QRect(at, QSize(DictationWaveform::kCanvasWidth, DictationWaveform::kHeight) * ratio));
    EXPECT_GE(strip.frames, 100);
    EXPECT_GE(frames, strip.frames);
    // The capsule's colour at the faded ends, full-height bars of the loud level in the middle
    // (a silent bar is 3 points high and stays off the top rows).
    const QColor surface = Environment::color(waveform, ColorName::SurfaceContent);
    const QColor accent = Environment::color(waveform, ColorName::Accent);
    EXPECT_EQ(strip.last.pixelColor(0, 0), surface);
    const int middle = strip.last.width() / 2;
    bool tallBar = false;
    for (int x = middle - 10; x < middle + 10; ++x)
        tallBar = tallBar || strip.last.pixelColor(x, qRound(2 * ratio)) == accent;
    EXPECT_TRUE(tallBar);
    // The frame is the one Qt paints of the same moment, but for the antialiased edges.
    const QImage painted =
        waveform->grab(QRect(DictationWaveform::kInset, 0, DictationWaveform::kCanvasWidth, DictationWaveform::kHeight))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(painted.size(), strip.last.size());
    int same = 0;
    int largest = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb p = painted.pixel(x, y), q = strip.last.pixel(x, y);
            const int difference =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, difference);
            same += difference <= 1;
        }
    EXPECT_LE(largest, 36);
    EXPECT_GE(same, painted.width() * painted.height() * 3 / 4);

    panel.setAlpha(0.5);
    run(3);
    EXPECT_FALSE(strip.open);
    const int qtFrames = frames;
    run(5);
    EXPECT_GE(frames, qtFrames + 4) << "Qt paints the frames while the fade lasts";
    EXPECT_EQ(windows.strips.size(), 1U);

    panel.setAlpha(1.0);
    run(3);
    ASSERT_EQ(windows.strips.size(), 2U);
    EXPECT_TRUE(windows.strips.back()->open);

    panel.content()->pill()->setContent(DictationOverlayContent::listening(false));
    EXPECT_FALSE(windows.strips.back()->open);
    run(5);
    EXPECT_EQ(windows.strips.size(), 2U);
}

// A strip the display paces is handed every refresh's frame once, in order, a few refreshes at a
// time, each drawn for the moment its refresh is shown; a fade takes the frames back to Qt, which
// goes on from the last frame handed over instead of sliding back.
TEST(DictationPill, APacedStripIsHandedEachRefreshsFrameAheadAFewAtATime) {
    FakeOverlayClock clock;
    FakeFloatingWindows windows;
    windows.makesStrips = true;
    windows.pacedBy = [&clock] { return clock.now(); };
    DictationPanel panel(windows);
    DictationWaveform *waveform = showLoudPill(panel, clock);
    ASSERT_NE(waveform, nullptr);
    QList<double> wakes;
    QObject::connect(waveform, &DictationWaveform::framed, [&] {
        if (wakes.isEmpty() || wakes.last() != clock.now())
            wakes.append(clock.now());
    });
    const auto run = [&](std::chrono::milliseconds span) {
        for (auto passed = 0ms; passed < span; passed += 5ms) {
            clock.advance(5ms);
            QApplication::processEvents();
        }
    };

    run(2000ms);
    ASSERT_EQ(windows.strips.size(), 1U);
    const FakeFrameStrip::Record &strip = *windows.strips.front();
    ASSERT_GE(strip.refreshes.size(), 100);
    for (qsizetype i = 1; i < strip.refreshes.size(); ++i)
        ASSERT_EQ(strip.refreshes[i], strip.refreshes[i - 1] + 1) << "refresh " << i;
    const auto current = static_cast<quint64>(std::floor(clock.now() / windows.refreshSeconds));
    EXPECT_GT(strip.refreshes.last(), current) << "frames are handed over ahead";
    EXPECT_LE(strip.refreshes.last(), current + FakeFrameStrip::kAhead);
    EXPECT_GE(strip.refreshes.size(), 110) << "about 60 frames a second";
    // A wake-up every four refreshes, not one a frame.
    EXPECT_LE(wakes.size(), 2 * 60 / 4 + 4);
    // The last frame was drawn for its refresh's moment, ahead of the clock.
    const double lastShown = static_cast<double>(strip.refreshes.last()) * windows.refreshSeconds;
    EXPECT_GT(waveform->history().lastStep(), clock.now());
    EXPECT_LE(waveform->history().lastStep(), lastShown + 1e-9);
    EXPECT_GT(waveform->history().lastStep(), lastShown - LevelHistory::kPeriod - 1e-9);

    panel.setAlpha(0.5);
    const double stepBefore = waveform->history().lastStep();
    run(50ms);
    EXPECT_FALSE(strip.open);
    EXPECT_GE(waveform->history().lastStep(), stepBefore);
    EXPECT_GE(waveform->offset(), 0.0);
}

TEST(DictationPill, KeepsItsWaveformWhileListeningAndWidensForLongLines) {
    FakeOverlayClock clock;
    QWidget root;
    auto *pill = new DictationPill(
        DictationOverlayContent::listening(false), [] { return 0.0; }, clock, &root);
    root.show();
    EXPECT_EQ(pill->sizeHint(), QSize(160, 36));
    DictationWaveform *waveform = pill->waveform();
    ASSERT_NE(waveform, nullptr);
    pill->setContent(DictationOverlayContent::listening(true));
    EXPECT_EQ(pill->waveform(), waveform);
    EXPECT_TRUE(waveform->isLive());

    pill->setContent(DictationOverlayContent::status(QString()));
    EXPECT_EQ(pill->waveform(), nullptr);
    ASSERT_NE(pill->line(), nullptr);
    // An empty line leaves a bare capsule of the minimum size.
    EXPECT_EQ(pill->sizeHint(), QSize(160, 36));

    // Long, but within the widest pill (a longer one wraps; see below).
    const QString longText(QStringLiteral("Couldn't paste. The text is on the Dictation page."));
    pill->setContent(DictationOverlayContent::failure(longText));
    EXPECT_FALSE(pill->line()->isAnimated());
    EXPECT_GT(pill->sizeHint().width(), 300);
    EXPECT_EQ(pill->sizeHint().width(), pill->line()->sizeHint().width() + 40);
    EXPECT_EQ(pill->sizeHint().height(), 36);

    pill->setContent(DictationOverlayContent::listening(true));
    EXPECT_NE(pill->waveform(), nullptr);
    EXPECT_EQ(pill->waveform()->history().values().back(), 0.0);
}

// A message wider than the pill may be wraps, and the pill grows taller: the pill stays inside the
// overlay's window (which grows with it, its bottom edge kept) and the whole sentence is laid out
// within the line's room, in English and Japanese.
TEST(DictationPill, ALongMessageWrapsInsideTheWindow) {
    FakeOverlayClock clock;
    FakeFloatingWindows windows;
    const auto messages = [] {
        return QStringList{
            QCoreApplication::translate("Dictation", "The speech model can't be loaded. Reinstall the %1 package.",
                                        "Dictation failure when the speech engine cannot load its model; placeholder "
                                        "is a Debian package name")
                .arg(QStringLiteral("pocketsphinx-en-us")),
            QCoreApplication::translate("Dictation",
                                        "The speech engine on this computer understands English only. Choose English "
                                        "as the spoken language in Settings.",
                                        "Dictation failure before recording: the spoken language chosen is one the "
                                        "speech engine cannot hear"),
            QCoreApplication::translate("Dictation", "No speech was heard.",
                                        "A dictation finished without any recognized text")};
    };
    std::optional<test::JapaneseTranslators> japanese;
    for (const bool inJapanese : {false, true}) {
        if (inJapanese)
            japanese.emplace();
        for (const QString &message : messages()) {
            SCOPED_TRACE(message.toStdString());
            DictationPanel panel(windows);
            panel.move(100, 500);
            const int bottom = panel.geometry().bottom();
            panel.setContent(new DictationPanelRoot(new DictationPill(
                DictationOverlayContent::failure(message), [] { return 0.0; }, clock)));
            panel.orderFront();
            ASSERT_TRUE(test::waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
            DictationPill *pill = panel.content()->pill();
            QApplication::processEvents();
            DictationProgressText *line = pill->line();
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(panel.geometry().bottom(), bottom);
            EXPECT_EQ(panel.width(), DictationPanel::kSize.width());
            EXPECT_TRUE(panel.rect().contains(pill->geometry())) << pill->geometry().width();
            EXPECT_GE(pill->geometry().top(), DictationPanelRoot::kTopInset);
            EXPECT_TRUE(pill->rect().adjusted(16, 4, -16, -4).contains(line->geometry()));
            const QRectF needed = QFontMetricsF(fontFor(Typography::Body, TextSize::Standard))
                                      .boundingRect(QRectF(0, 0, line->width(), 1e6), Qt::TextWordWrap, message);
            EXPECT_LE(needed.width(), line->width() + 0.5);
            EXPECT_LE(needed.height(), line->height() + 0.5);
            // One line keeps the capsule's height; a wrapped message shows every line.
            EXPECT_EQ(pill->height() == DictationPill::kHeight, !line->wraps());
        }
    }
}

} // namespace
