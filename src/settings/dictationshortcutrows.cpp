/*
 * Runs the rows for the two dictation keys and their two warnings. A recorder hands its chord to
 * commit(), which refuses it or writes it through SpeechShortcuts; signals from the services, and
 * setRejected(), then lead to refresh(), which works out the rows' values, details and visibility
 * afresh. The refused row and the desktop's use of the default key are remembered here between
 * refreshes. Once m_tornDown is set, refresh(), retranslate(), setRejected() and the event filter
 * leave the widgets alone, because those may already be going away.
 */
#include "settings/dictationshortcutrows.h"

#include "dictation/dictationhotkeys.h"
#include "dictation/dictationsettings.h"
#include "dictation/globekeysetting.h"
#include "dictation/speechshortcuts.h"
#include "platform/globalshortcutregistry.h"
#include "platform/keycapture.h"
#include "settings/settingsrow.h"
#include "settings/settingssection.h"
#include "settings/shortcutrecorder.h"
#include "speech/speechpermissions.h"

#include "ui/button.h"
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QShortcut>

namespace velmora {

namespace {

// Translates with the "DictationShortcuts" table; being a class, it lets lupdate see which table.
struct DictationShortcutsTr {
    Q_DECLARE_TR_FUNCTIONS(DictationShortcuts)
};

} // namespace

DictationShortcutRows::DictationShortcutRows(const SettingsServices &services, SettingsSection *section)
    : QObject(section), m_services(services) {
    const SettingsRow::Layout layout{false, true};
    const auto line = [&](Row which) {
        ShortcutButton::Callbacks callbacks;
        // A new recording clears the old refusal first. SpeechShortcuts is told when recording
        // starts and ends, because the app's own keys must be released while commit() probes a
        // chord.
        callbacks.editing = [this](bool editing) {
            if (editing)
                setRejected(std::nullopt);
            m_services.shortcuts->setEditing(editing);
        };
        callbacks.record = [this, which](std::optional<KeyChord> chord) { return commit(which, chord); };
        callbacks.reject = [this, which] { setRejected(which); };
        auto *recorder =
            new ShortcutRecorder(QString(), *m_services.keyCapture, which == Row::Toggle, callbacks, section);
        connect(recorder, &ShortcutRecorder::tearingDown, this, [this] { m_tornDown = true; });
        return Line{new SettingsRow(QString(), recorder, layout, section), recorder};
    };
    m_toggle = line(Row::Toggle);
    m_cancel = line(Row::Cancel);
    m_openKeyboard = new Button(QString(), QString(), SmallButtonStyle{}, section);
    connect(m_openKeyboard, &QAbstractButton::clicked, this, [this] {
        if (m_services.globeKey)
            m_services.globeKey->openKeyboardSettings();
    });
    m_globeRow = new SettingsRow(QString(), m_openKeyboard, layout, section);
    m_retry = new Button(QString(), QString(), SmallButtonStyle{}, section);
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        // Makes the taps again only when the process is trusted.
        m_services.hotkeys->retryTaps();
    });
    m_brokenRow = new SettingsRow(QString(), m_retry, layout, section);
    section->addRow(m_toggle.row);
    section->addRow(m_globeRow);
    section->addRow(m_cancel.row);
    section->addRow(m_brokenRow);

    SpeechShortcuts *shortcuts = m_services.shortcuts;
    connect(shortcuts, &SpeechShortcuts::changed, this, &DictationShortcutRows::refresh);
    connect(shortcuts, &SpeechShortcuts::toggleKeyLostChanged, this, &DictationShortcutRows::refresh);
    connect(m_services.hotkeys, &DictationHotkeys::nativeTapAvailableChanged, this, &DictationShortcutRows::refresh);
    connect(m_services.permissions, &SpeechPermissions::accessibilityChanged, this, &DictationShortcutRows::refresh);
    // The fn warning follows the desktop's setting each time Velmora comes back to the front.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && m_services.globeKey) {
                m_globeHasAction = m_services.globeKey->globeKeyHasAction();
                refresh();
            }
        });
    }
    // One row is enough to watch: both recorders share its section, so its show, hide and language
    // events stand for the whole group.
    m_toggle.row->installEventFilter(this);
    m_offDefault = !(shortcuts->toggleUsesGlobe() && shortcuts->cancelUsesEscape());
    retranslate();
    refresh();
}

DictationShortcutRows::~DictationShortcutRows() {
    // Set first, since ending the recording may raise signals that still reach refresh() while the
    // widgets are going away. Recording has to end here, or the shortcuts would stay in their
    // editing state with no recorder left to finish it.
    m_tornDown = true;
    if (m_services.shortcuts && m_services.shortcuts->isEditing())
        m_services.shortcuts->setEditing(false);
}

QString DictationShortcutRows::refusalMessage() {
    return DictationShortcutsTr::tr(
        "Use Ctrl, Alt, or Meta with another key, and pick a shortcut that isn't already in use.");
}

QString DictationShortcutRows::lostMessage() {
    return DictationShortcutsTr::tr(
        "The saved shortcut couldn't be read, so Right Ctrl starts and stops dictation for now. Record a "
        "new shortcut or use the default.");
}

SettingsRow *DictationShortcutRows::row(Row row) const {
    return row == Row::Toggle ? m_toggle.row : m_cancel.row;
}

ShortcutRecorder *DictationShortcutRows::recorder(Row row) const {
    return row == Row::Toggle ? m_toggle.recorder : m_cancel.recorder;
}

// Serves either key through two small setters that pick by row. Nothing is written before the
// checks have passed, so a refusal leaves the stored values as they were.
bool DictationShortcutRows::commit(Row row, std::optional<KeyChord> chord) {
    SpeechShortcuts &shortcuts = *m_services.shortcuts;
    const SettingKey<QByteArray> &key = row == Row::Toggle ? kToggleChord : kCancelChord;
    const auto useDefault = [&](bool on) {
        if (row == Row::Toggle)
            shortcuts.setToggleUsesGlobe(on);
        else
            shortcuts.setCancelUsesEscape(on);
    };
    const auto setChord = [&](std::optional<KeyChord> value) {
        if (row == Row::Toggle)
            shortcuts.setToggleChord(value);
        else
            shortcuts.setCancelChord(value);
    };
    // No chord means a return to the default key: the recorded chord is dropped in memory and in
    // storage, and the default is switched on. The checks below are for recorded chords and are
    // skipped.
    if (!chord) {
        setChord(std::nullopt);
        shortcuts.storeChord(std::nullopt, key);
        useDefault(true);
        setRejected(std::nullopt);
        return true;
    }
    // partner may be empty; an empty optional never equals chord, which holds a value here. The
    // checks below stop at the first failure, so the registry is probed only for a chord that
    // passed the others.
    const std::optional<KeyChord> &partner = row == Row::Toggle ? shortcuts.cancelChord() : shortcuts.toggleChord();
    // The registry's own rule covers the missing modifiers and Ctrl+V; the probe, a chord another
    // program holds (Velmora's own grabs are released while a recorder records).
    const bool refused =
        !chord->isUsable() || partner == chord || usedInWindow(*chord) ||
        (m_services.registry && m_services.registry->probe(*chord) != GlobalShortcutRegistry::Status::Active);
    if (refused) {
        setRejected(row);
        return false;
    }
    // The chord is in place before the default is switched off, so a refresh() between the steps
    // does not find the default off with an older chord or none.
    setChord(chord);
    shortcuts.storeChord(chord, key);
    useDefault(false);
    setRejected(std::nullopt);
    return true;
}

// Looks for the chord among the actions and shortcuts anywhere below the window that holds the
// rows, enabled or not. A chord without a Qt equivalent cannot match and counts as unused.
bool DictationShortcutRows::usedInWindow(const KeyChord &chord) const {
    const std::optional<QKeyCombination> keys = KeyCapture::qtKeys(chord);
    if (!keys)
        return false;
    const QKeySequence sequence(*keys);
    QWidget *window = m_toggle.row->window();
    // Whole sequences are compared: Ctrl+K matches an action on Ctrl+K, but not a two-step one
    // that begins with Ctrl+K.
    for (const QAction *action : window->findChildren<QAction *>()) {
        if (action->shortcuts().contains(sequence))
            return true;
    }
    for (const QShortcut *shortcut : window->findChildren<QShortcut *>()) {
        if (shortcut->keys().contains(sequence))
            return true;
    }
    return false;
}

void DictationShortcutRows::setRejected(std::optional<Row> row) {
    if (m_tornDown)
        return;
    // One value serves both rows, so refusing a chord in one clears the message under the other.
    m_rejected = row;
    refresh();
}

bool DictationShortcutRows::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_toggle.row && !m_tornDown) {
        if (event->type() == QEvent::Show && m_services.globeKey) {
            m_globeHasAction = m_services.globeKey->globeKeyHasAction();
            refresh();
        } else if (event->type() == QEvent::Hide) {
            // A hidden recorder cannot be finished by the user, so recording ends here, and the
            // refusal does not wait for the next visit.
            if (m_services.shortcuts->isEditing())
                m_services.shortcuts->setEditing(false);
            setRejected(std::nullopt);
        } else if (event->type() == QEvent::LanguageChange) {
            retranslate();
        }
    }
    return QObject::eventFilter(watched, event);
}

void DictationShortcutRows::refresh() {
    if (m_tornDown)
        return;
    SpeechShortcuts &shortcuts = *m_services.shortcuts;
    // True as soon as one key is off its default. When that flips, the refusal is dropped, as the
    // shortcuts have changed since, for instance from the same rows in the other pane. Going from
    // one recorded key to two does not flip it.
    const bool offDefault = !(shortcuts.toggleUsesGlobe() && shortcuts.cancelUsesEscape());
    if (offDefault != m_offDefault) {
        m_offDefault = offDefault;
        m_rejected.reset();
    }
    const auto show = [&](const Line &line, Row which, bool usesDefault, const std::optional<KeyChord> &chord,
                          const QString &defaultText) {
        std::optional<QString> value;
        if (usesDefault)
            value = defaultText;
        else if (chord && m_services.registry)
            value = m_services.registry->displayText(*chord);
        // A lost start key offers the default as a choice, which settles it.
        const bool lost = which == Row::Toggle && shortcuts.toggleKeyLost();
        line.recorder->setValue(value);
        // Clearing is what brings back the default, so it is offered when a recorded chord is in
        // use or the start key was lost.
        line.recorder->setCanClear(!usesDefault || lost);
        line.recorder->setConflict(m_rejected == which);
        std::optional<QString> detail;
        // The refusal answers what the user just did, so it comes before the lost-key message.
        if (m_rejected == which)
            detail = refusalMessage();
        else if (lost)
            detail = lostMessage();
        line.row->setDetail(detail);
    };
    show(m_toggle, Row::Toggle, shortcuts.toggleUsesGlobe(), shortcuts.toggleChord(),
         DictationShortcutsTr::tr("Right Ctrl", "The default key that starts and stops dictation"));
    show(m_cancel, Row::Cancel, shortcuts.cancelUsesEscape(), shortcuts.cancelChord(),
         DictationShortcutsTr::tr("Escape", "Key name"));
    m_globeRow->setVisible(shortcuts.toggleUsesGlobe() && m_globeHasAction);
    // Key taps are needed while at least one key is at its default: with a recorded start key and
    // Escape for cancel the row can appear, with two recorded keys it cannot. It also stays hidden
    // during recording and without the accessibility permission, as a retry needs that permission.
    const bool tapWanted = shortcuts.toggleUsesGlobe() || shortcuts.cancelUsesEscape();
    m_brokenRow->setVisible(!shortcuts.isEditing() && m_services.permissions->accessibility() && tapWanted &&
                            !m_services.hotkeys->nativeTapAvailable());
}

void DictationShortcutRows::retranslate() {
    if (m_tornDown)
        return;
    m_toggle.row->setLabel(DictationShortcutsTr::tr("Start or stop dictation"));
    m_toggle.recorder->setLabel(DictationShortcutsTr::tr("Start or stop dictation"));
    m_cancel.row->setLabel(DictationShortcutsTr::tr("Cancel dictation"));
    m_cancel.recorder->setLabel(DictationShortcutsTr::tr("Cancel dictation"));
    m_globeRow->setLabel(DictationShortcutsTr::tr("Right Ctrl also has a desktop action"));
    m_globeRow->setDetail(
        DictationShortcutsTr::tr("In the keyboard settings, give Right Ctrl no action of its own, so it only starts "
                                 "and stops dictation."));
    m_openKeyboard->setText(DictationShortcutsTr::tr("Open Keyboard Settings"));
    m_brokenRow->setLabel(DictationShortcutsTr::tr("Shortcuts aren't working"));
    m_brokenRow->setDetail(DictationShortcutsTr::tr("Click Retry, or quit and reopen Velmora."));
    m_retry->setText(DictationShortcutsTr::tr("Retry"));
    // Sets the remaining translated texts: the names of the default keys and the messages under
    // the rows.
    refresh();
}

} // namespace velmora
