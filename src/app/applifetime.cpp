/*
 * Runs the program's launch step, its reaction to session interruptions and its ordered shutdown.
 * A quit goes from requestQuit to finishQuitting, which builds one list of steps from the
 * features, the prelude, the language model and the final steps, and hands it to runSteps. The
 * steps run one at a time against a single shared deadline, and quitConfirmed follows even when
 * some were cut short. The terminating flag is never reset, so a quit once begun is not taken
 * back.
 */
#include "app/applifetime.h"

#include "app/appsettings.h"
#include "core/defaults.h"
#include "core/guarded.h"
#include "core/log.h"
#include "llm/llmruntime.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {
// Runs one step to its end and reports it; failures are the step's own to log.
QCoro::Task<> runStep(std::function<QCoro::Task<>()> run, Promise<bool> done) {
    // The callable is a by-value parameter, so it lives in this coroutine's frame until the task
    // ends. A coroutine lambda reads its captures through that object and would be left dangling
    // without it.
    auto task = run();
    try {
        co_await std::move(task);
    } catch (...) {
    }
    // Reached after an exception too, so a step that failed counts as finished and is not listed
    // as cut short.
    done.resolve(true);
}
} // namespace

AppLifetime::AppLifetime(LifetimeRegistry &registry, Defaults &defaults, QObject *parent)
    : QObject(parent), m_registry(registry), m_defaults(defaults), m_trayAvailable([] { return true; }) {}

void AppLifetime::didFinishLaunching(SessionEvents &events, const QString &version, const QString &build) {
    if (m_launched)
        return;
    m_launched = true;
    Log::app().notice("Launched %{public}s (%{public}s)", {version.isEmpty() ? QStringLiteral("?") : version,
                                                           build.isEmpty() ? QStringLiteral("?") : build});
    QPointer<AppLifetime> self(this);
    connect(&events, &SessionEvents::interrupted, this, [self](SessionEvents::Kind kind) {
        if (self)
            self->interruptDictation(kind);
    });
    events.start();
}

void AppLifetime::interruptDictation(SessionEvents::Kind) {
    for (const QPointer<Feature> &feature : m_registry.features()) {
        if (feature)
            feature->interrupt();
    }
}

bool AppLifetime::shouldQuitAfterLastWindowClosed() const {
    // Only a stored "off" quits here. When nothing is stored, or "on" is, the tray's availability
    // decides.
    if (m_defaults.isStored(kShowInMenuBar) && !m_defaults.get(kShowInMenuBar))
        return true;
    // Without a tray there is no way back to a closed window: closing it quits.
    return !m_trayAvailable();
}

void AppLifetime::requestQuit() {
    if (m_terminating)
        return;
    // Set before the commit and the signal below, so a quit requested again from either returns at
    // once.
    m_terminating = true;
    Log::app().notice("Quitting");
    // Text an input method is still composing belongs to what gets saved.
    if (auto *im = QGuiApplication::inputMethod())
        im->commit();
    emit terminationStarted();
    finishQuitting();
}

std::vector<QuitStep> AppLifetime::quitSteps(LifetimeRegistry &registry) {
    std::vector<QuitStep> steps;
    // The features in their order: the recorders stop, then the drafts, notes and History
    // edits are written while the server still runs.
    for (const QPointer<Feature> &feature : registry.features()) {
        if (!feature->flushesAtQuit())
            continue;
        // The closures hold a QPointer and test it when they run, since a feature may be gone by
        // the time its turn comes.
        steps.push_back({feature->id(),
                         [feature]() -> QCoro::Task<> {
                             if (feature)
                                 co_await feature->flush();
                         },
                         false, feature->libraryAttach() == Feature::LibraryAttach::First,
                         [feature] {
                             if (feature)
                                 feature->hurryFlush();
                         }});
    }
    if (QPointer<LLMRuntime> llm = registry.llm) {
        steps.push_back({QStringLiteral("llm"),
                         [llm]() -> QCoro::Task<> {
                             if (llm)
                                 co_await llm->prepareToQuit();
                         },
                         true});
    }
    return steps;
}

QCoro::Task<QStringList> AppLifetime::runSteps(std::vector<QuitStep> steps, std::chrono::milliseconds deadline) {
    QElapsedTimer elapsed;
    elapsed.start();
    // The moment, counted from the start of all steps, when a running step is told to hurry. With
    // a deadline of 8000 ms and a share of 0.25 it would be 6000 ms: a step begun at 5000 is
    // hurried after 1000 ms, one begun at 7000 at once, as the wait is clamped to 0.
    const auto hurryAt = std::chrono::milliseconds(qint64(double(deadline.count()) * (1 - kLaterStepsShare)));
    QStringList cutShort;
    // Once a step was cut short the deadline has passed, whatever the clock's rounding says.
    bool expired = false;
    for (QuitStep &step : steps) {
        // Steps share the deadline: what an early one uses up is missing for those after it. Once
        // it has passed, ordinary steps are named without being started, while final ones still
        // run.
        const qint64 remaining = deadline.count() - elapsed.elapsed();
        if ((expired || remaining <= 0) && !step.final) {
            cutShort.append(step.name);
            continue;
        }
        Promise<bool> done;
        runStep(step.run, done);
        if (step.final) {
            // Stopping child processes has its own bounds (SIGKILL after a grace).
            co_await done;
            continue;
        }
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Running out of time ends only the wait. The step itself is not cancelled and may go on
        // while later steps run.
        QObject::connect(timer.get(), &QTimer::timeout, [done]() mutable { done.resolve(false); });
        timer->start(std::chrono::milliseconds(remaining));
        auto hurry = std::make_shared<QTimer>();
        if (step.hurry) {
            hurry->setSingleShot(true);
            hurry->setTimerType(Qt::PreciseTimer);
            QObject::connect(hurry.get(), &QTimer::timeout, [done, run = step.hurry] {
                if (!done.isDone())
                    run();
            });
            hurry->start(
                std::max(hurryAt - std::chrono::milliseconds(elapsed.elapsed()), std::chrono::milliseconds(0)));
        }
        const bool finished = co_await done;
        timer->stop();
        hurry->stop();
        if (!finished) {
            cutShort.append(step.name);
            expired = true;
        }
    }
    co_return cutShort;
}

QCoro::Task<> AppLifetime::finishQuitting() {
    QPointer<AppLifetime> self(this);
    std::vector<QuitStep> steps;
    bool waited = false;
    // Puts the prelude in once, ahead of the first step that does not ask to run before the
    // Library. Steps A (before the Library), B and C become A, prelude, B, C, then the final
    // steps.
    const auto waitForLibrary = [&] {
        if (!std::exchange(waited, true))
            steps.insert(steps.end(), m_prelude.begin(), m_prelude.end());
    };
    for (QuitStep &step : quitSteps(m_registry)) {
        if (!step.beforeLibrary)
            waitForLibrary();
        steps.push_back(std::move(step));
    }
    // Covers the case where no step triggered it above, as with an empty list, so the prelude
    // still precedes the final steps.
    waitForLibrary();
    for (const QuitStep &step : m_final)
        steps.push_back(step);
    auto running = runSteps(std::move(steps), m_deadline);
    const QStringList cutShort = co_await guarded(self, std::move(running));
    if (!cutShort.isEmpty()) {
        m_cutShort = true;
        Log::app().error("Quit deadline passed; cut short: %{public}s", {cutShort.join(QStringLiteral(", "))});
    }
    emit quitConfirmed();
}

} // namespace velmora
