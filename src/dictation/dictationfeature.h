#pragma once

#include "dictation/dictationdelivery.h"
#include "dictation/dictationhotkeys.h"
#include "dictation/dictationview.h"
#include "recording/recordingservices.h"
#include "workspace/feature.h"
#include "workspace/featureservices.h"

#include <memory>

namespace velmora {

class Defaults;
class DictationContext;
class DictationCoordinator;
class DictationOverlay;
class FloatingWindows;
class OverlayClock;
class SpeechPreferences;
class SpeechRecorder;
class TextGenerator;
class TextModelReadiness;

// Dictation as the composition root registers it: the one coordinator on the shared recorder,
// with its keys, its delivery into the frontmost program and its floating pill; its page, the
// Library's "dictation" recordings (recovered from staging, then handed over before the History
// feed), the sleep/lock interrupt, and a quit that lets a running recording finish or cancels
// it and then forgets the last transcript. Its keys work from the main window's first showing
// on, so it joins the program's lifetime only then.
class DictationFeature : public Feature {
    Q_OBJECT
public:
    struct Services {
        SpeechRecorder *recorder = nullptr;
        // The Library's folder, where a run begun before its hand-off records.
        QString libraryRoot;
        // The writing model that cleans a transcript, and whether it is ready; cleanup also
        // asks the speech settings and the speaker's context.
        TextGenerator *llm = nullptr;
        TextModelReadiness *textModel = nullptr;
        SpeechPreferences *speech = nullptr;
        DictationContext *context = nullptr;
        Defaults *defaults = nullptr;
        // What the keys listen with, and what a transcript is pasted with.
        DictationHotkeys::Dependencies hotkeys;
        DictationDelivery::Dependencies delivery;
        // Where the pill floats; a program without widgets shows none.
        FloatingWindows *windows = nullptr;
        // The page's other services (its coordinator is the feature's).
        DictationView::Services page;
    };

    // What the desktop gives Dictation: its keys, the paste into the frontmost program, the
    // pill's windows and the tray.
    struct Desktop {
        DictationHotkeys::Dependencies hotkeys;
        DictationDelivery::Dependencies delivery;
        FloatingWindows *windows = nullptr;
        std::function<bool()> trayAvailable;
    };

    explicit DictationFeature(Services services, QObject *parent = nullptr);
    // As the composition root builds it: the page's keys are the hotkeys' own.
    DictationFeature(const FeatureServices &features, const RecordingServices &recording, Desktop desktop,
                     QObject *parent = nullptr);
    ~DictationFeature() override;

    DictationCoordinator &coordinator() const { return *m_dictation; }
    DictationHotkeys &hotkeys() const { return *m_hotkeys; }
    // The floating pill; none without a widget application.
    DictationOverlay *overlay() const { return m_overlay.get(); }

    QString id() const override;
    const Logger &log() const override;
    std::optional<WorkspaceTool> tool() const override { return WorkspaceTool::Dictation; }
    QWidget *createPage(QWidget *parent) override;

    LibraryAttach libraryAttach() const override { return LibraryAttach::First; }
    QCoro::Task<> attach(std::shared_ptr<Library> library) override;
    std::function<QCoro::Task<>(std::shared_ptr<Library>)> stagedRecovery() const override;

    LifetimeJoin lifetimeJoin() const override { return LifetimeJoin::WhenWindowShows; }
    bool flushesAtQuit() const override { return true; }
    QCoro::Task<> flush() override;
    void hurryFlush() override;
    void interrupt() override;
    QWidget *createEntrySections(const HistoryEntryDetail &detail, const EntrySectionContext &context,
                                 QWidget *parent) override;
    std::optional<EntrySectionLabels> entrySectionLabels() const override;

    QList<SettingsPage> settingsPages() const override;
    // "Copy Last Transcript" in the Edit menu: a text that was not pasted stays in reach also
    // where the desktop has no tray.
    QList<AppCommand> commands() override;

private:
    Services m_services;
    // Destroyed in reverse: the pill, then the coordinator, then what it used.
    std::unique_ptr<DictationHotkeys> m_hotkeys;
    std::unique_ptr<DictationDelivery> m_delivery;
    std::unique_ptr<DictationCoordinator> m_dictation;
    std::unique_ptr<OverlayClock> m_overlayClock;
    std::unique_ptr<DictationOverlay> m_overlay;
};

} // namespace velmora
