#pragma once

// The small controls around the Voice Compose pane: the setup check and its banner, the
// spoken-language choices, and the Record/Stop button with its Space and Escape keys and its
// status note.

#include "tools/voicecompose/voicecomposepanestate.h"
#include "ui/button.h"

#include <QString>

#include <optional>

class QShortcut;

namespace velmora {

class LocalModels;
class ModelStore;
class SpeechPermissions;
class VoiceComposeSession;
enum class SettingsCategory;

struct VoiceComposeBanner {
    enum class Kind { None, ServerProgram, Microphone, BothModels, SpeechModel, WritingModel };
    // The first missing piece: the preview "missing" (as the writing model), the language-model
    // server program (every format but clean text needs it, and downloading cannot bring it),
    // the microphone, then the models (a store counts as there while it checks, downloads or
    // verifies).
    static Kind kind(const SpeechPermissions &permissions, const LocalModels &models, bool previewMissing,
                     bool serverMissing = false);
    // serverProgram: the path looked for, named by the server program's banner.
    static QString message(Kind kind, const QString &serverProgram = QString());
    // A speech model from a system package or a folder of the user's gets the link Dictation's
    // banner gives it, since it can't be downloaded.
    static QString link(Kind kind, const ModelStore &speech);
    // The pane the link opens; the server program's link looks again instead.
    static SettingsCategory settings(Kind kind);
};

// The Record/Stop button. Its look follows the state drawn (a preview's or the live one); what
// it does follows the live session.
class VoiceComposeRecordControls : public Button {
    Q_OBJECT
public:
    struct Look {
        QString label;
        QString symbol;
        bool enabled = false;
        bool running = false;
        // "Space" when the Space bar acts on the button.
        QString keyHint;
        QString toolTip;
        bool operator==(const Look &) const = default;
    };
    static Look look(const VoiceComposePaneState &state, bool spaceEnabled, bool setupMissing);
    // Dictation running, History not saved (and why, when the run's recording couldn't be kept);
    // none otherwise (nor the History notes in a preview).
    static std::optional<QString> statusNote(const VoiceComposeSession &session, const VoiceComposePaneState &state,
                                             bool preview);
    // The shown run goes to History without its recording; none otherwise (nor in a preview).
    static std::optional<QString> recordingNote(const VoiceComposeSession &session, bool preview);

    explicit VoiceComposeRecordControls(VoiceComposeSession &session, QWidget *parent = nullptr);

    void show(const VoiceComposePaneState &state, bool spaceEnabled, bool setupMissing);
    // What a click, the Space bar or Escape does now.
    void act();
    void cancel();

private:
    VoiceComposeSession &m_session;
    QShortcut *m_space;
    QShortcut *m_escape;
};

} // namespace velmora
