/*
 * Shows one reusable floating panel for a run, a brief message or a preview. show() picks the
 * screen, installs the content and places the panel; hide() waits on the overlay clock and then
 * lets fade() call itself until the panel is gone. A run brings a view that follows the
 * coordinator and announces its own changes, while messages are announced here. m_showsRun decides
 * whether new content may replace what is on screen, and m_hiding holds the pending hide or fade
 * step.
 */
#include "dictation/dictationoverlay.h"

#include "core/defaults.h"
#include "dictation/dictationcoordinator.h"
#include "dictation/dictationoverlayview.h"
#include "dictation/dictationpanel.h"
#include "dictation/dictationpill.h"
#include "dictation/dictationsettings.h"
#include "recording/overlayclock.h"
#include "ui/textsizeenvironment.h"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr std::chrono::milliseconds kMessageTime{2500};
// A fade of 0.2 s in steps of 16 ms gives about 13 steps.
constexpr std::chrono::milliseconds kFadeFrame{16};
constexpr double kFadeSeconds = 0.2;

DictationOverlay::Screen describe(const QScreen *screen) {
    return {screen->name(), screen->geometry(), screen->availableGeometry()};
}

} // namespace

DictationOverlay::Screens DictationOverlay::Screens::system() {
    Screens screens;
    screens.all = [] {
        QList<Screen> all;
        for (const QScreen *screen : QGuiApplication::screens())
            all.append(describe(screen));
        return all;
    };
    screens.primary = []() -> std::optional<Screen> {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return describe(screen);
        return std::nullopt;
    };
    screens.pointer = [] { return QCursor::pos(); };
    return screens;
}

DictationOverlay::DictationOverlay(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    const auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &DictationOverlay::screensChanged);
        connect(screen, &QScreen::availableGeometryChanged, this, &DictationOverlay::screensChanged);
    };
    // Without a GUI application there are no screens to watch. Screens added later are watched as
    // they arrive.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QScreen *screen : QGuiApplication::screens())
            watch(screen);
        connect(app, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
            watch(screen);
            screensChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, &DictationOverlay::screensChanged);
        connect(app, &QGuiApplication::primaryScreenChanged, this, &DictationOverlay::screensChanged);
    }
}

// Defined here because the header only forward-declares DictationPanel, and unique_ptr needs the
// complete type to delete it.
DictationOverlay::~DictationOverlay() = default;

DictationPanel *DictationOverlay::panel() const {
    return m_panel.get();
}

bool DictationOverlay::isVisible() const {
    return m_panel && m_panel->isVisible();
}

void DictationOverlay::update(bool active) {
    if (active) {
        QPointer<DictationOverlay> self(this);
        // Nothing is announced here: the view speaks the status itself when it is first shown.
        show(new DictationOverlayView(*m_deps.dictation, *m_deps.clock,
                                      [self](const QString &text) {
                                          if (self)
                                              self->announce(text);
                                      }),
             true);
        return;
    }
    // A run without a failure fades at once, and its last status is announced first, since
    // announce() does nothing when the panel is hidden. A failure stays for the message time.
    if (!m_deps.dictation->failure()) {
        announce(m_deps.dictation->statusText());
        hide(std::chrono::milliseconds{0});
    } else {
        hide(kMessageTime);
    }
}

void DictationOverlay::showMessage(const QString &text) {
    // Any pill on screen wins, including a preview or one that is still fading.
    if (isVisible())
        return;
    show(new DictationPanelRoot(new DictationPill(
             DictationOverlayContent::failure(text), [] { return 0.0; }, *m_deps.clock)),
         false);
    announce(text);
    hide(kMessageTime);
}

void DictationOverlay::showPreviewIfRequested() {
    const QString preview = m_deps.defaults->get(kDictationOverlayPreview);
    std::optional<DictationOverlayContent> content;
    if (preview == QLatin1String("preparing"))
        content = DictationOverlayContent::listening(false);
    else if (preview == QLatin1String("listening"))
        content = DictationOverlayContent::listening(true);
    else if (preview == QLatin1String("transcribing"))
        content = DictationOverlayContent::status(QCoreApplication::translate(
            "Dictation", "Transcribing\u2026", "Dictation status while the recording is transcribed"));
    else if (preview == QLatin1String("failed"))
        content = DictationOverlayContent::failure(QCoreApplication::translate(
            "Dictation", "No speech was heard.", "A dictation finished without any recognized text"));
    else if (preview == QLatin1String("blocked"))
        content = DictationOverlayContent::failure(DictationCoordinator::secureInputMessage());
    // A setting that matches none of the names above shows nothing.
    if (!content)
        return;
    OverlayClock *clock = m_deps.clock;
    const auto level = [clock] {
        const double t = clock->now();
        // The product of the sines lies between 0 and 1 in size, so the made-up level moves
        // between 0.3 and 0.85; at t = 0 it is 0.3.
        return std::abs(std::sin(5.3 * t) * std::sin(1.7 * t)) * 0.55 + 0.3;
    };
    // No hide() follows, so the preview stays. It does not count as a run, and a real run replaces
    // it.
    show(new DictationPanelRoot(new DictationPill(*content, level, *clock)), false);
}

// Takes ownership of root: it goes to the panel or is deleted below, so the caller must not use it
// afterwards.
void DictationOverlay::show(DictationPanelRoot *root, bool run) {
    // Dropped before the panel shows again, so isHiding() turns false; setAlpha(1) below undoes a
    // fade that was half done.
    m_hiding.reset();
    const QPoint pointer = m_deps.screens.pointer();
    m_screen.reset();
    for (const Screen &screen : m_deps.screens.all()) {
        if (screen.geometry.contains(pointer)) {
            m_screen = screen;
            break;
        }
    }
    // The pointer can lie in a gap between screens; the primary screen, if there is one, then
    // serves.
    if (!m_screen)
        m_screen = m_deps.screens.primary();
    if (!m_panel) {
        m_panel = std::make_unique<DictationPanel>(*m_deps.windows);
        // The user's text size and Reduce Motion setting reach the pill.
        new TextSizeEnvironment(m_panel.get(), *m_deps.defaults);
    }
    // A pill still on screen keeps its content, except that a run replaces a message: the run's
    // own pill must show at once.
    if (!m_panel->isVisible() || (run && !m_showsRun)) {
        m_panel->setContent(root);
        m_showsRun = run;
    } else {
        // Also the case of a new run that starts while the last one's pill is fading: the old view
        // follows the same coordinator and can stay.
        delete root;
    }
    // Comes after the content is set, because the position depends on the panel's size.
    reposition();
    m_panel->setAlpha(1);
    m_panel->orderFront();
}

void DictationOverlay::screensChanged() {
    QTimer::singleShot(0, this, &DictationOverlay::reposition);
}

void DictationOverlay::reposition() {
    if (!m_panel)
        return;
    std::optional<Screen> use;
    if (m_screen) {
        // Looked up by name to get the current geometry, as the stored copy may be out of date. If
        // the screen is gone the primary one takes over and is remembered, so the pill does not
        // jump back when the old screen returns.
        for (const Screen &screen : m_deps.screens.all())
            if (screen.name == m_screen->name)
                use = screen;
    }
    if (!use)
        use = m_deps.screens.primary();
    if (!use)
        return;
    m_screen = use;
    const QRect visible = use->available;
    // With an available area of 1920 x 1040 at (0, 0) and a panel of 400 x 100, x is 960 - 200 =
    // 760 and y is 1040 - 100 = 940.
    m_panel->move(visible.x() + visible.width() / 2 - m_panel->width() / 2,
                  visible.y() + visible.height() - m_panel->height());
    emit placed();
}

void DictationOverlay::hide(std::chrono::milliseconds delay) {
    if (!isVisible())
        return;
    // The start time is read when the delay runs out, not now, so the fade gets its full length.
    m_hiding = m_deps.clock->after(delay, [this] { fade(m_deps.clock->now()); });
}

void DictationOverlay::fade(double start) {
    const double elapsed = m_deps.clock->now() - start;
    // The small tolerance treats a remainder of 0.1 ms or less as finished. Opacity follows
    // elapsed time, not the number of steps: after 0.05 s it is 0.75, even if steps came late.
    if (elapsed < kFadeSeconds - 1e-4) {
        m_panel->setAlpha(1.0 - elapsed / kFadeSeconds);
        // Rounded up so that the last wait is not cut to 0 ms. With 7.5 ms left the next step
        // comes after 8 ms instead of 16.
        const auto left = std::chrono::milliseconds(static_cast<qint64>(std::ceil((kFadeSeconds - elapsed) * 1000)));
        m_hiding = m_deps.clock->after(std::min(kFadeFrame, left), [this, start] { fade(start); });
        return;
    }
    m_panel->setAlpha(0);
    m_panel->hide();
    // The content goes with the pill, so a finished run's view does not keep following the
    // coordinator.
    m_panel->setContent(nullptr);
    m_showsRun = false;
    m_hiding.reset();
}

void DictationOverlay::announce(const QString &text) {
    if (!isVisible())
        return;
    // Screen readers read an alert's name; the panel carries the text while it is said.
    m_panel->setAccessibleDescription(text);
    QAccessibleEvent event(m_panel.get(), QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    emit announced(text);
}

} // namespace velmora
