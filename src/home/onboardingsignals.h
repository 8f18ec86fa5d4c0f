#pragma once

#include "home/onboardingstep.h"
#include "workspace/workspacetool.h"

#include <QObject>
#include <QSet>

#include <optional>

namespace velmora {

class HistoryFeed;
class LocalModels;
class NotesStore;
class OnboardingProgress;
class SpeechPermissions;

// Finds which checklist steps the services show done and reports them to the progress: the
// models ready, access granted, a dictation or a writing-tool run in History that left text (one
// that failed before it had any does not count), a note. It runs only while Home is on screen,
// once when Home comes and again whenever what it judges changes.
class OnboardingSignals : public QObject {
    Q_OBJECT
public:
    struct Services {
        OnboardingProgress *progress = nullptr;
        LocalModels *models = nullptr;
        SpeechPermissions *permissions = nullptr;
        HistoryFeed *feed = nullptr;
        NotesStore *notes = nullptr;
        // The tools whose run in History checks off "try a tool".
        QSet<WorkspaceTool> tryTools;
    };

    // The identity of one evaluation: a new one starts when it differs from the last.
    struct Inputs {
        qint64 revision = 0;
        bool settled = false;
        bool modelsReady = false;
        bool accessReady = false;
        bool hasNotes = false;
        bool operator==(const Inputs &) const = default;
    };

    explicit OnboardingSignals(Services services, QObject *parent = nullptr);

    Inputs inputs() const;
    // Every input has reached a state worth judging: the Library handed to History, the notes
    // loaded, neither model store still checking.
    bool isSettled() const;

    // Home came on screen (true) or left it.
    void setActive(bool active);
    bool isActive() const { return m_active; }

signals:
    // An evaluation reached the progress with these steps.
    void reported(const velmora::OnboardingStepSet &satisfied);

private:
    void inputsChanged();
    void evaluate();

    Services m_services;
    bool m_active = false;
    std::optional<Inputs> m_last;
};

} // namespace velmora
