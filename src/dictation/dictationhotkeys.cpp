/*
 * Turns registry chords and key taps into toggle, cancel and blocked signals. The shortcut
 * preferences, the Accessibility state, the run state and the suspension flag feed refresh(),
 * which works out afresh which chords are enabled and which taps exist; code that changes one of
 * these flags calls it afterwards. Tap events come in through handle(), chord releases through
 * handleReleased(). Two delayed tasks, one removing the Escape tap and one remaking taps after a
 * time-out, are each held by a cancellation source.
 */
#include "dictation/dictationhotkeys.h"

#include "core/continuousclock.h"
#include "core/error.h"
#include "core/log.h"
#include "dictation/speechshortcuts.h"
#include "platform/accessibilitytrust.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keyeventtap.h"
#include "platform/secureinput.h"
#include "recording/dictationlog.h"

#include <QPointer>

namespace velmora {

const QString DictationHotkeys::toggleName = QStringLiteral("dictation.toggle");
const QString DictationHotkeys::cancelName = QStringLiteral("dictation.cancel");

DictationHotkeys::DictationHotkeys(Dependencies dependencies, QObject *parent) : QObject(parent), m_deps(dependencies) {
    m_deps.registry->disable({toggleName, cancelName});
    connect(m_deps.registry, &GlobalShortcutRegistry::released, this, &DictationHotkeys::handleReleased);
    connect(m_deps.registry, &GlobalShortcutRegistry::statusChanged, this, &DictationHotkeys::shortcutStatusChanged);
    connect(m_deps.shortcuts, &SpeechShortcuts::changed, this, &DictationHotkeys::refresh);
    // Accessibility counts as not granted at this point, so this first call sets the chords but
    // enables none and makes no tap.
    refresh();
}

DictationHotkeys::~DictationHotkeys() {
    removeTaps();
}

void DictationHotkeys::setOperationActive(bool active) {
    // Compared before the flag is overwritten. The signal goes out after refresh(), so its
    // receivers find the keys already in their new state.
    const bool changed = m_operationActive != active;
    m_operationActive = active;
    refresh();
    if (changed)
        emit operationActiveChanged(active);
}

void DictationHotkeys::setAccessibilityGranted(bool granted) {
    if (granted != m_accessibilityGranted) {
        m_accessibilityGranted = granted;
        // Losing the permission ends a suspension, so the next grant makes the taps again without
        // a Retry.
        if (!granted)
            m_tapSuspended = false;
        refresh();
        return;
    }
    // With the 2 s poll this retries a tap that could not be made.
    if (granted && !m_tapSuspended && !m_deps.shortcuts->isEditing() && !m_nativeTapAvailable)
        refresh();
}

void DictationHotkeys::retryTaps() {
    if (!m_deps.trust->isTrusted(false))
        return;
    // The flags are set directly because setAccessibilityGranted(true) does not lift a suspension
    // when the permission was granted all along.
    m_tapSuspended = false;
    m_accessibilityGranted = true;
    refresh();
}

void DictationHotkeys::refresh() {
    SpeechShortcuts &shortcuts = *m_deps.shortcuts;
    GlobalShortcutRegistry &registry = *m_deps.registry;
    // Both names start disabled and are enabled again below only where the state allows it, so an
    // early state or an open shortcut editor leaves no chord on. A key served by a tap gets no
    // chord, which keeps one press from arriving by both routes.
    registry.disable({toggleName, cancelName});
    registry.setChord(toggleName, shortcuts.toggleUsesGlobe() ? std::nullopt : shortcuts.toggleChord());
    registry.setChord(cancelName, shortcuts.cancelUsesEscape() ? std::nullopt : shortcuts.cancelChord());

    const bool active = m_accessibilityGranted && !shortcuts.isEditing();
    bool failed = false;
    bool keepEscape = false;
    if (active) {
        registry.enable({toggleName});
        if (m_operationActive)
            registry.enable({cancelName});
        if (m_tapSuspended) {
            m_globeTap = {};
        } else {
            if (shortcuts.toggleUsesGlobe()) {
                // An existing tap is kept, so repeated refreshes neither replace it nor change its
                // id.
                if (!m_globeTap.tap)
                    m_globeTap = makeTap(HotkeyEventTap::Kind::Globe);
                failed = !m_globeTap.tap;
            } else {
                m_globeTap = {};
            }
            if (shortcuts.cancelUsesEscape() && m_operationActive) {
                // A new run can start while the Escape tap of the last one lingers. With the
                // default 500 ms, a run that starts 300 ms after the previous end calls off the
                // removal and goes on with the same tap.
                cancel(m_escapeRemoval);
                if (!m_escapeTap.tap)
                    m_escapeTap = makeTap(HotkeyEventTap::Kind::Escape);
                failed = failed || !m_escapeTap.tap;
                keepEscape = true;
            }
        }
    } else {
        m_globeTap = {};
    }
    // A removal already waiting is left alone; otherwise each refresh would start the delay anew.
    // The source is stored before the task starts, since the task later compares itself with the
    // member.
    if (!keepEscape && m_escapeTap.tap && !m_escapeRemoval) {
        m_escapeRemoval = std::make_shared<CancellationSource>();
        removeEscapeTapLater(m_escapeTap.id, m_escapeRemoval);
    }
    // No tap was tried while suspended, so the result comes from the preferences. Escape counts
    // here even without a run: a chord for toggle with Escape for cancel reports unavailable.
    if (active && m_tapSuspended)
        failed = shortcuts.toggleUsesGlobe() || shortcuts.cancelUsesEscape();
    // Without permission, or while a shortcut is edited, nothing was attempted and the taps are
    // reported as available.
    setNativeTapAvailable(!failed);
}

DictationHotkeys::Tap DictationHotkeys::makeTap(HotkeyEventTap::Kind kind) {
    // Ids start at 1 and an empty Tap has id 0, so a late report cannot match an empty slot. A
    // failed attempt uses up its id as well.
    const quint64 id = ++m_nextTapId;
    std::unique_ptr<HotkeyEventTap> tap = HotkeyEventTap::create(
        kind, *m_deps.taps, *m_deps.secureInput, this, [this, id](HotkeyEventTap::Event event) { handle(id, event); });
    // One flag per kind, so a failing fn tap does not silence the first failure of the Escape tap.
    // A success clears the flag and lets a later failure be logged again.
    bool &failedBefore = kind == HotkeyEventTap::Kind::Globe ? m_globeFailed : m_escapeFailed;
    if (!tap && !failedBefore)
        Log::dictation().notice("Hotkey tap unavailable: %{public}s",
                                {kind == HotkeyEventTap::Kind::Globe ? "fn key" : "Escape"});
    failedBefore = !tap;
    if (!tap)
        return {};
    // The Escape tap comes and goes with every run; the dictation key's is made once, and the
    // line says from when on the key is heard.
    if (kind == HotkeyEventTap::Kind::Globe)
        Log::dictation().notice("Hotkey tap ready: fn key");
    return {std::move(tap), id};
}

void DictationHotkeys::handle(quint64 tapId, HotkeyEventTap::Event event) {
    // A report still on its way from a tap that has since been removed.
    if (tapId != m_globeTap.id && tapId != m_escapeTap.id)
        return;
    if (m_deps.shortcuts->isEditing())
        return;
    switch (event.type) {
    case HotkeyEventTap::Event::Type::Toggle: emit toggleRequested(); break;
    case HotkeyEventTap::Event::Type::Cancel:
        // The Escape tap outlives the run for a short time, so a cancel can arrive with nothing to
        // cancel.
        if (m_operationActive)
            emit cancelRequested();
        break;
    case HotkeyEventTap::Event::Type::Blocked: emit blocked(); break;
    case HotkeyEventTap::Event::Type::Disabled: tapDisabled(event.byUser); break;
    }
}

void DictationHotkeys::handleReleased(const QString &name) {
    if (name == toggleName)
        handleToggleChord();
    else if (name == cancelName)
        handleCancelChord();
}

void DictationHotkeys::handleToggleChord() {
    if (m_deps.shortcuts->isEditing())
        return;
    // A tap is given the secure input object when it is made and reports Blocked itself; a chord
    // has no such step, so the question is asked here.
    if (m_deps.secureInput->isEnabled())
        emit blocked();
    else
        emit toggleRequested();
}

void DictationHotkeys::handleCancelChord() {
    if (m_operationActive && !m_deps.shortcuts->isEditing())
        emit cancelRequested();
}

void DictationHotkeys::tapDisabled(bool byUser) {
    if (!m_globeTap.tap && !m_escapeTap.tap)
        return;
    // Both taps go, even if one alone was switched off, along with waiting tasks. The refresh that
    // follows makes again whatever is still wanted.
    removeTaps();
    if (m_deps.trust->isTrusted(false)) {
        // Three outcomes follow: disabled by user input suspends the taps, a time-out remakes them
        // after tapRetryDelay, and lost trust is handled as a revoked permission.
        if (byUser) {
            m_tapSuspended = true;
            Log::dictation().notice(
                "Hotkey tap disabled by the system; suspended until Accessibility is granted again");
            // At once, not at some later refresh: the key has stopped working now.
            refresh();
        } else {
            Log::dictation().notice("Hotkey tap timed out; recreating");
            // removeTaps() has cancelled an earlier retry, so one at most is waiting. If another
            // refresh makes the taps first, the retry finds them in place and keeps them.
            m_tapRetry = std::make_shared<CancellationSource>();
            retryTapsLater(m_tapRetry);
        }
        return;
    }
    Log::dictation().notice("Hotkey tap disabled: Accessibility revoked");
    if (m_accessibilityGranted) {
        m_accessibilityGranted = false;
        m_tapSuspended = false;
        refresh();
    }
}

void DictationHotkeys::removeTaps() {
    // The destructor relies on this too: QPointer is cleared only in ~QObject, so during
    // destruction it is the cancellation that stops the tasks.
    cancel(m_tapRetry);
    cancel(m_escapeRemoval);
    m_globeTap = {};
    m_escapeTap = {};
}

void DictationHotkeys::setNativeTapAvailable(bool available) {
    if (m_nativeTapAvailable == available)
        return;
    m_nativeTapAvailable = available;
    emit nativeTapAvailableChanged(available);
}

void DictationHotkeys::shortcutStatusChanged(const QString &name) {
    if (name != toggleName && name != cancelName)
        return;
    const std::optional<KeyChord> chord = m_deps.registry->chord(name);
    // A name without a chord, such as one served by a tap, has nothing to report.
    if (!chord)
        return;
    switch (m_deps.registry->status(name)) {
    case GlobalShortcutRegistry::Status::Taken:
        Log::dictation().notice("Shortcut %{public}s (%{public}s) is already used by another program",
                                {name, m_deps.registry->displayText(*chord)});
        break;
    case GlobalShortcutRegistry::Status::Unsupported:
        Log::dictation().notice("Shortcut %{public}s (%{public}s) cannot be used here",
                                {name, m_deps.registry->displayText(*chord)});
        break;
    default: break;
    }
}

namespace {

// Waits out the delay; false when the wait was cancelled or the hotkeys went meanwhile.
QCoro::Task<bool> waitedOut(QPointer<DictationHotkeys> self, std::chrono::nanoseconds delay,
                            std::shared_ptr<CancellationSource> source) {
    auto waiting = sleepFor(delay, source->token());
    try {
        co_await std::move(waiting);
    } catch (const CancelledError &) {
        co_return false;
    }
    // Both are checked after the wait, because the object may be gone or the source cancelled
    // between the wake-up and this line.
    co_return self && !source->isCancelled();
}

} // namespace

QCoro::Task<> DictationHotkeys::removeEscapeTapLater(quint64 tapId, std::shared_ptr<CancellationSource> source) {
    auto waiting = waitedOut(QPointer<DictationHotkeys>(this), m_deps.escapeLinger, source);
    // False can mean that the object no longer exists, so no member may be touched before this
    // check.
    if (!co_await std::move(waiting))
        co_return;
    // The id makes sure that a tap made during the wait is not removed in place of the old one.
    if (m_escapeTap.tap && m_escapeTap.id == tapId)
        m_escapeTap = {};
    // Cleared only if still this task's own source. While the member is set, refresh() schedules
    // no further removal.
    if (m_escapeRemoval == source)
        m_escapeRemoval.reset();
}

QCoro::Task<> DictationHotkeys::retryTapsLater(std::shared_ptr<CancellationSource> source) {
    auto waiting = waitedOut(QPointer<DictationHotkeys>(this), m_deps.tapRetryDelay, source);
    // Trust is asked again since it can be withdrawn during the wait.
    if (!co_await std::move(waiting) || !m_deps.trust->isTrusted(false))
        co_return;
    if (m_tapRetry == source)
        m_tapRetry.reset();
    refresh();
}

void DictationHotkeys::cancel(std::shared_ptr<CancellationSource> &pending) {
    // Dropped first: the cancelled task finishes at once, inside cancel().
    if (std::shared_ptr<CancellationSource> source = std::exchange(pending, nullptr))
        source->cancel();
}

} // namespace velmora
