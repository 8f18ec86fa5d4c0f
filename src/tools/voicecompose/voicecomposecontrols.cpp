/*
 * Decides what the controls around the pane offer, and passes clicks and keys on to the session.
 * For the banner, kind() picks one missing piece, and message(), link() and settings() turn that
 * piece into a text and a target. The button works in two halves: show() draws a Look computed
 * from the pane state it is given, while act() and cancel() go to the live session, so drawing a
 * preview doesn't change what a press does. The notes are worked out from the session on each
 * call, and nothing is remembered between calls.
 */
#include "tools/voicecompose/voicecomposecontrols.h"

#include "models/localmodels.h"
#include "recording/speechmodellink.h"
#include "speech/speechpermissions.h"
#include "tools/texttool/texttoolpage.h"
#include "tools/voicecompose/voicecomposesession.h"
#include "ui/buttonstyle.h"
#include "workspace/savefailure.h"
#include "workspace/settingscategory.h"

#include <QCoreApplication>
#include <QDir>
#include <QShortcut>

namespace velmora {

namespace {

// Translates with the "VoiceCompose" table; being a class, it lets lupdate see which table.
struct VoiceComposeTr {
    Q_DECLARE_TR_FUNCTIONS(VoiceCompose)
};

// A store that is still being fetched or checked passes, so the banner doesn't ask for a download
// that is already under way.
bool usable(const ModelStore &store) {
    using Kind = ModelStore::State::Kind;
    const Kind kind = store.state().kind;
    return kind == Kind::Checking || kind == Kind::Downloading || kind == Kind::Verifying || kind == Kind::Ready;
}

} // namespace

// The order of the tests is the priority, since one kind is returned at a time. With the
// microphone not authorized and both models missing the result is Microphone; once access is
// granted, the next call gives BothModels.
VoiceComposeBanner::Kind VoiceComposeBanner::kind(const SpeechPermissions &permissions, const LocalModels &models,
                                                  bool previewMissing, bool serverMissing) {
    if (previewMissing)
        return Kind::WritingModel;
    if (serverMissing)
        return Kind::ServerProgram;
    if (permissions.microphone() != SpeechPermissions::MicrophoneStatus::Authorized)
        return Kind::Microphone;
    const bool speech = usable(models.speech());
    const bool writing = usable(models.text());
    // Tested before the single models, because either of those tests would match too and name only
    // one of the two.
    if (!speech && !writing)
        return Kind::BothModels;
    if (!speech)
        return Kind::SpeechModel;
    if (!writing)
        return Kind::WritingModel;
    return Kind::None;
}

QString VoiceComposeBanner::message(Kind kind, const QString &serverProgram) {
    switch (kind) {
    case Kind::None: return {};
    case Kind::ServerProgram: return TextToolPage::serverBannerMessage(serverProgram);
    case Kind::Microphone:
        return VoiceComposeTr::tr("Voice Compose needs microphone access.", "Banner on the Voice Compose page");
    case Kind::BothModels:
        return VoiceComposeTr::tr("Voice Compose needs the speech recognition and writing models.",
                                  "Banner on the Voice Compose page");
    case Kind::SpeechModel:
        return VoiceComposeTr::tr("Voice Compose needs the speech recognition model.",
                                  "Banner on the Voice Compose page");
    case Kind::WritingModel:
        return VoiceComposeTr::tr("Voice Compose needs the writing model.", "Banner on the Voice Compose page");
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so
    // compilers can warn when a new kind is left out.
    return {};
}

QString VoiceComposeBanner::link(Kind kind, const ModelStore &speech) {
    switch (kind) {
    case Kind::None: return {};
    case Kind::ServerProgram: return TextToolPage::serverBannerLink();
    case Kind::Microphone: return VoiceComposeTr::tr("Allow in Settings", "Banner link to Settings > Permissions");
    case Kind::BothModels:
    // With both models missing the link follows the speech store, whose model may not be
    // downloadable.
    case Kind::SpeechModel: return speechModelLink(speech);
    case Kind::WritingModel: return VoiceComposeTr::tr("Download in Settings", "Banner link to Settings > Models");
    }
    return {};
}

SettingsCategory VoiceComposeBanner::settings(Kind kind) {
    // None and ServerProgram also fall to Models here, so a caller has to deal with those two
    // before it opens a pane.
    return kind == Kind::Microphone ? SettingsCategory::Permissions : SettingsCategory::Models;
}

// Depends on its arguments alone. Each phase fills in only what differs from a default Look, which
// is disabled, not running and without symbol, key hint or tooltip.
VoiceComposeRecordControls::Look VoiceComposeRecordControls::look(const VoiceComposePaneState &state, bool spaceEnabled,
                                                                  bool setupMissing) {
    using Phase = VoiceComposeSession::Phase;
    Look look;
    bool spaceActs = false;
    switch (state.phase) {
    case Phase::Idle:
        look.label = VoiceComposeTr::tr("Record", "Button that starts recording");
        look.symbol = QStringLiteral("mic.fill");
        look.enabled = !state.dictationRunning && !state.cleaningUp && !setupMissing;
        // Tied to enabled, so the key cap isn't shown on a Record button that can't be pressed.
        spaceActs = look.enabled;
        break;
    case Phase::Preparing:
    case Phase::Listening:
    case Phase::Streaming:
        look.label = VoiceComposeTr::tr("Stop", "Button that stops recording, or stops the text being written");
        look.symbol = QStringLiteral("stop.fill");
        look.enabled = state.phase == Phase::Streaming || !state.cleaningUp;
        // Preparing gets no Space cap, because act() does nothing until Listening. Streaming
        // ignores cleaningUp, since a press then stops the writing and not the recorder.
        spaceActs = state.phase == Phase::Streaming || (state.phase == Phase::Listening && !state.cleaningUp);
        break;
    case Phase::Transcribing:
        look.label = VoiceComposeTr::tr("Transcribing\u2026", "Record button while the recording is transcribed");
        // enabled keeps its default of false here and in Cleaning: the button can't end these
        // phases, but Escape still cancels them.
        look.running = true;
        break;
    case Phase::Cleaning:
        look.label = VoiceComposeTr::tr("Cleaning up\u2026", "Record button while the transcript is cleaned up");
        look.running = true;
        break;
    }
    if (spaceEnabled && spaceActs)
        look.keyHint = VoiceComposeTr::tr("Space", "Space bar key cap");
    // The same condition under which show() switches the Escape shortcut on, so the tooltip
    // appears only while the key works.
    if (state.phase != Phase::Idle)
        look.toolTip = VoiceComposeTr::tr("Esc cancels the recording.", "Tooltip on Stop while recording or writing");
    return look;
}

// Returns the first note that applies, so the order matters: Dictation, then a save being retried,
// a refused save, a waiting write, and last a failure without a known cause. A library that isn't
// ready skips all the save notes and gets the closing one.
std::optional<QString> VoiceComposeRecordControls::statusNote(const VoiceComposeSession &session,
                                                              const VoiceComposePaneState &state, bool preview) {
    // Comes before the preview check because it belongs to the state being drawn: a preview with
    // Dictation running also has a disabled button to explain.
    if (state.dictationRunning)
        return VoiceComposeTr::tr("Dictation is running.",
                                  "Note beside the disabled Record button while Dictation records");
    if (preview)
        return std::nullopt;
    const std::optional<Library::Status> status = session.libraryStatus();
    // A missing status is treated like a ready one, so the closing note appears only when the
    // library is known not to be ready.
    if (!status || status->isReady()) {
        const std::optional<Library::UnavailableReason> refusal = session.historyRefusal();
        // A run whose save is tried again is kept once the storage takes writes: as for a text.
        if (session.historySaveRetried() && refusal) {
            // DiskFull keeps its own cause; every other reason is reported as a place that can't
            // be written.
            const SaveFailure failure{*refusal == Library::UnavailableReason::DiskFull
                                          ? SaveFailure::Cause::DiskFull
                                          : SaveFailure::Cause::NotWritable,
                                      QDir::toNativeSeparators(session.libraryRoot())};
            return failure.textNote();
        }
        // A refusal gets here only when its save isn't being retried, so these texts speak of
        // keeping the next result. A failed save without a refusal reason falls through to the
        // notes below.
        if (session.historySaveFailed() && refusal) {
            const QString folder = QDir::toNativeSeparators(session.libraryRoot());
            if (*refusal == Library::UnavailableReason::DiskFull)
                return VoiceComposeTr::tr("This result isn't kept in History: the disk holding %1 is full. Free up "
                                          "space to keep the next one.",
                                          "Note on the Voice Compose page when the run couldn't be kept because the "
                                          "data folder's disk is full; %1 is the folder")
                    .arg(folder);
            // Asked before the folder is blamed, since a folder can take new files while existing
            // ones in it refuse writes. Both names go in through one arg() call: with two chained
            // calls, a folder name containing "%2" would be taken for the second placeholder.
            if (const QString files = SaveFailure::refusingFiles(folder); !files.isEmpty())
                return VoiceComposeTr::tr("This result isn't kept in History: Velmora can't write to its files in %1 "
                                          "(%2). Make them writable to keep the next one.",
                                          "Note on the Voice Compose page when the run couldn't be kept because the "
                                          "data folder's files can't be written while the folder takes files; %1 is "
                                          "the folder, %2 the files' names")
                    .arg(folder, files);
            // No single file refuses, so the folder itself is named.
            return VoiceComposeTr::tr("This result isn't kept in History: Velmora can't write to %1. Make it "
                                      "writable to keep the next one.",
                                      "Note on the Voice Compose page when the run couldn't be kept because the data "
                                      "folder can't be written; %1 is the folder")
                .arg(folder);
        }
        // An edit or a re-run of the result waits for its next try: the cause, and what to do.
        if (const std::optional<SaveFailure> failure = session.writeFailure())
            return failure->textNote();
        // The last resort, when a save or a later write failed but neither a refusal nor a write
        // failure gives the cause.
        if (session.historySaveFailed() || session.writesFailed())
            return VoiceComposeTr::tr("Couldn't save this result to History.",
                                      "Note on the Voice Compose page when saving to History failed");
        return std::nullopt;
    }
    return VoiceComposeTr::tr("History can't be opened, so results aren't saved.",
                              "Note on the Voice Compose page when the library can't open");
}

std::optional<QString> VoiceComposeRecordControls::recordingNote(const VoiceComposeSession &session, bool preview) {
    if (preview || !session.recordingNotKept())
        return std::nullopt;
    return VoiceComposeTr::tr("The recording of this result wasn't kept; History keeps its text only.",
                              "Note on the Voice Compose page when the run goes to History without its recording, "
                              "which the Library couldn't take when it was made");
}

// The button starts without label or symbol; the first show() supplies them. The shortcuts are its
// children and go with it, while the session is held by reference and must outlive it.
VoiceComposeRecordControls::VoiceComposeRecordControls(VoiceComposeSession &session, QWidget *parent)
    : Button(QString(), QString(), PrimaryButtonStyle{}, parent), m_session(session),
      m_space(new QShortcut(QKeySequence(Qt::Key_Space), this)),
      m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Shortcuts of this page only: they live while the page is shown.
    m_space->setContext(Qt::WindowShortcut);
    m_escape->setContext(Qt::WindowShortcut);
    connect(this, &QAbstractButton::clicked, this, &VoiceComposeRecordControls::act);
    // The shortcut follows spaceEnabled alone and not the look, so the button's own state is
    // checked here. Without that, Space could act on a button drawn as disabled, for instance
    // while setup is missing.
    connect(m_space, &QShortcut::activated, this, [this] {
        if (isEnabled() && isVisible())
            act();
    });
    // Only visibility is checked: the button is disabled while transcribing and cleaning up, and
    // Escape has to work in those phases too.
    connect(m_escape, &QShortcut::activated, this, [this] {
        if (isVisible())
            cancel();
    });
}

// Hides QWidget::show() for callers of this class and only updates the look; it doesn't make the
// button visible.
void VoiceComposeRecordControls::show(const VoiceComposePaneState &state, bool spaceEnabled, bool setupMissing) {
    const Look now = look(state, spaceEnabled, setupMissing);
    if (now.label != text())
        setText(now.label);
    if (now.symbol != symbol())
        setSymbol(now.symbol);
    setButtonStyle(PrimaryButtonStyle{now.running, now.keyHint});
    setEnabled(now.enabled);
    setToolTip(now.toolTip);
    // A disabled shortcut leaves the key to the focused widget, so a space can still be typed into
    // a text field.
    m_space->setEnabled(spaceEnabled);
    m_escape->setEnabled(state.phase != VoiceComposeSession::Phase::Idle);
}

// Reads the phase at the moment of the press, because the drawn one may come from a preview or be
// older than the session's.
void VoiceComposeRecordControls::act() {
    using Phase = VoiceComposeSession::Phase;
    switch (m_session.phase()) {
    case Phase::Idle: m_session.record(); break;
    case Phase::Listening:
        // A recorder that is already cleaning up isn't told to stop again; look() disables the
        // button in that case as well.
        if (!m_session.recorder().isCleaningUp())
            m_session.recorder().stop();
        break;
    case Phase::Streaming: m_session.stopWriting(); break;
    // A press has no effect in these phases; cancel() is the way out of them.
    case Phase::Preparing:
    case Phase::Transcribing:
    case Phase::Cleaning: break;
    }
}

void VoiceComposeRecordControls::cancel() {
    m_session.cancel();
}

} // namespace velmora
