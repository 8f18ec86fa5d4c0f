#pragma once

// The Voice Compose page: the header, the setup banner, and the pane where a run is recorded,
// followed through its steps, and its text streamed in, edited, copied and sent on; then the
// tool's recent History. It draws from a snapshot of the session (or a fixed preview state) at
// every change and acts on the live session.

#include "tools/voicecompose/voicecomposecontrols.h"
#include "tools/voicecompose/voicecomposepanestate.h"
#include "workspace/toolpageservices.h"

#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;

namespace velmora {

class CopyButton;
class DictationProgressText;
class DictationWaveform;
class EmptyStateIcon;
class LanguageMenu;
class LocalModels;
class OptionPills;
class OverlayClock;
class ResultTextView;
class SendToButton;
class SetupBanner;
class SpeechPermissions;
class StageEntrance;
class TextModelReadiness;
class StyledLabel;
class TextCount;
class ToolHandoff;
class ToolPageHeader;
class ToolRecentSection;
class VoiceComposeRecordControls;
class VoiceComposeSession;
class WorkspacePane;

class VoiceComposeView : public QWidget {
    Q_OBJECT
public:
    enum class Stage { Prompt, Listening, Working, Text };

    struct Services {
        VoiceComposeSession *session = nullptr;
        SpeechPermissions *permissions = nullptr;
        LocalModels *models = nullptr;
        // Where the language-model server program is looked for; none: it is not.
        TextModelReadiness *writingModel = nullptr;
        ToolHandoff *handoff = nullptr;
        ToolPageServices workspace;
        // A fixed state to draw instead of the session's ("voiceComposePreviewState").
        std::optional<QString> preview;
        // What the running time and the animations go by; the system clock when none.
        OverlayClock *clock = nullptr;
    };

    explicit VoiceComposeView(Services services, QWidget *parent = nullptr);
    ~VoiceComposeView() override;

    static Stage stageOf(const VoiceComposePaneState &state);

    VoiceComposePaneState state() const;
    Stage stage() const;
    bool setupMissing() const;
    VoiceComposeRecordControls *recordButton() const { return m_record; }
    WorkspacePane *pane() const { return m_pane; }
    // The count of the result: measured once for each finished result, never while it streams.
    const TextCount &resultCount() const { return *m_resultCount; }
    SetupBanner *setupBanner() const { return m_banner; }
    OptionPills *formatPills() const { return m_pills; }
    LanguageMenu *languageMenu() const { return m_language; }
    ResultTextView *resultView() const { return m_result; }
    CopyButton *copyButton() const { return m_copy; }
    SendToButton *sendToButton() const { return m_sendTo; }
    // The text the prompt stage shows (the failure, or the format's description).
    QString promptText() const;
    // The working stage's steps as shown.
    QStringList stepTexts() const;
    const QList<DictationProgressText *> &stepLines() const { return m_stepTexts; }
    // The time of the listening stage as shown.
    QString elapsedText() const;
    StageEntrance *stageEntrance() const { return m_entrance; }
    // The tool's recent runs below the first screen; none without the workspace's History.
    ToolRecentSection *recentSection() const { return m_recent; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    VoiceComposeBanner::Kind bannerKind() const;
    void refresh();
    QWidget *makePromptStage();
    QWidget *makeListeningStage();
    QWidget *makeWorkingStage();
    // The listening stage's time: running on from the start while listening, else the length.
    void showElapsed(const VoiceComposePaneState &now);

    Services m_services;
    std::optional<VoiceComposePaneState> m_preview;
    std::unique_ptr<OverlayClock> m_systemClock;
    OverlayClock *m_clock;
    // The next tick of the running time.
    std::shared_ptr<void> m_tick;
    bool m_editorFocused = false;

    ToolPageHeader *m_header;
    SetupBanner *m_banner;
    OptionPills *m_pills;
    QStackedWidget *m_stages;
    StageEntrance *m_entrance;
    CopyButton *m_copy;
    SendToButton *m_sendTo;
    StyledLabel *m_spoken;
    LanguageMenu *m_language;
    VoiceComposeRecordControls *m_record;
    WorkspacePane *m_pane = nullptr;
    ToolRecentSection *m_recent = nullptr;

    EmptyStateIcon *m_icon = nullptr;
    StyledLabel *m_promptTitle = nullptr;
    StyledLabel *m_promptText = nullptr;
    StyledLabel *m_elapsed = nullptr;
    DictationWaveform *m_waveform = nullptr;
    StyledLabel *m_listeningStatus = nullptr;
    StyledLabel *m_recorded = nullptr;
    QWidget *m_steps = nullptr;
    QList<DictationProgressText *> m_stepTexts;
    ResultTextView *m_result = nullptr;
    TextCount *m_resultCount = nullptr;
};

} // namespace velmora
