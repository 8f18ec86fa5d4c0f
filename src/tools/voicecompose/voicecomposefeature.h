#pragma once

#include "recording/recordingservices.h"
#include "tools/voicecompose/voicecomposeview.h"
#include "workspace/feature.h"
#include "workspace/featureservices.h"

#include <memory>

namespace velmora {

class DictationContext;
class Defaults;
class LLMRuntime;
class SpeechPreferences;
class SpeechRecorder;
class VoiceComposeSession;

// Voice Compose as the composition root registers it: the one session on the shared recorder,
// its page, the Library's "voiceCompose" recordings (recovered from staging, then handed over
// before the History feed), the sleep/lock interrupt, and the quit after Dictation's, before the
// text tools.
class VoiceComposeFeature : public Feature {
    Q_OBJECT
public:
    VoiceComposeFeature(const FeatureServices &features, const RecordingServices &recording, QObject *parent = nullptr);
    ~VoiceComposeFeature() override;

    VoiceComposeSession &session() const { return *m_session; }

    QString id() const override;
    const Logger &log() const override;
    std::optional<WorkspaceTool> tool() const override { return WorkspaceTool::VoiceCompose; }
    QWidget *createPage(QWidget *parent) override;

    LibraryAttach libraryAttach() const override { return LibraryAttach::First; }
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    std::function<QCoro::Task<>(std::shared_ptr<Library>)> stagedRecovery() const override;

    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override;
    std::optional<EntrySectionLabels> entrySectionLabels() const override;
    // The result view draws its bullet points' "- " as bullets.
    // A run whose transcript was made but whose text couldn't be written says so, as its entry
    // page does, instead of the workspace's "Transcription failed.".
    std::optional<QString> historyPlaceholder(const HistoryEntry &entry) const override;
    bool historyBullets() const override { return true; }

    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    void hurryFlush() override;
    std::optional<QString> unsavedWork() const override;
    QCoro::Task<> writeUnsavedWork() override;
    void interrupt() override;

private:
    FeatureServices m_features;
    RecordingServices m_recording;
    std::unique_ptr<VoiceComposeSession> m_session;
};

} // namespace velmora
