/*
 * Turns change signals from the models, permissions, History and notes into reports of which
 * checklist steps are done. The signals lead to inputsChanged, which takes a snapshot of the
 * inputs, drops it when it equals the last one, and otherwise calls evaluate. The tools used in
 * History are read by a task, so the progress and the reported signal get their set only when that
 * read ends. Nothing is judged until setActive(true).
 */
#include "home/onboardingsignals.h"

#include "core/starttask.h"
#include "history/historyfeed.h"
#include "home/onboardingprogress.h"
#include "models/localmodels.h"
#include "notes/notesstore.h"
#include "speech/speechpermissions.h"

#include <algorithm>

namespace velmora {

// A service may be null: its signals are then not connected, and the inputs it feeds keep their
// defaults.
OnboardingSignals::OnboardingSignals(Services services, QObject *parent) : QObject(parent), m_services(services) {
    if (m_services.models)
        connect(m_services.models, &LocalModels::changed, this, &OnboardingSignals::inputsChanged);
    if (m_services.permissions) {
        connect(m_services.permissions, &SpeechPermissions::microphoneChanged, this, &OnboardingSignals::inputsChanged);
        connect(m_services.permissions, &SpeechPermissions::accessibilityChanged, this,
                &OnboardingSignals::inputsChanged);
    }
    if (m_services.feed)
        connect(m_services.feed, &RecentHistorySource::revisionChanged, this, &OnboardingSignals::inputsChanged);
    if (m_services.notes) {
        connect(m_services.notes, &NotesStore::stateChanged, this, &OnboardingSignals::inputsChanged);
        connect(m_services.notes, &NotesStore::notesChanged, this, &OnboardingSignals::inputsChanged);
        connect(m_services.notes, &NotesStore::quickNoteSaved, this, &OnboardingSignals::inputsChanged);
    }
}

bool OnboardingSignals::isSettled() const {
    using Kind = ModelStore::State::Kind;
    // A missing feed, notes store or model store leaves its part false, so nothing counts as
    // settled without all three.
    const bool historyHanded = m_services.feed && m_services.feed->revision() > 0;
    const bool notesLoaded = m_services.notes && !m_services.notes->state().isLoading();
    const bool modelsChecked = m_services.models && m_services.models->speech().state().kind != Kind::Checking &&
                               m_services.models->text().state().kind != Kind::Checking;
    return historyHanded && notesLoaded && modelsChecked;
}

OnboardingSignals::Inputs OnboardingSignals::inputs() const {
    Inputs inputs;
    inputs.revision = m_services.feed ? m_services.feed->revision() : 0;
    inputs.settled = isSettled();
    if (m_services.models && m_services.permissions) {
        const OnboardingConditions conditions = OnboardingConditions::of(*m_services.models, *m_services.permissions);
        inputs.modelsReady = conditions.speechReady && conditions.textReady;
        inputs.accessReady = conditions.accessGranted;
    }
    // A note from Home's box counts once it is written: one that fails is taken back.
    if (const NotesStore *notes = m_services.notes) {
        // With no note on its way the optional is empty and differs from any id, so every note
        // counts. A list holding only the note still being written gives false.
        const std::optional<QUuid> onItsWay = notes->quickNoteOnItsWay();
        inputs.hasNotes = std::any_of(notes->notes().cbegin(), notes->notes().cend(),
                                      [&](const LibraryNote &note) { return note.id != onItsWay; });
    }
    return inputs;
}

void OnboardingSignals::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    // An empty m_last equals no snapshot, so coming back to Home evaluates again even if nothing
    // changed meanwhile.
    m_last.reset();
    if (active)
        inputsChanged();
}

void OnboardingSignals::inputsChanged() {
    if (!m_active)
        return;
    const Inputs now = inputs();
    if (m_last == now)
        return;
    // Kept even when evaluate returns early because the inputs are unsettled: settled is part of
    // the snapshot, so reaching it makes a new one and a new evaluation.
    m_last = now;
    evaluate();
}

void OnboardingSignals::evaluate() {
    OnboardingProgress *progress = m_services.progress;
    if (!progress || !progress->isVisible() || !isSettled() || !m_services.feed)
        return;
    const Inputs now = inputs();
    OnboardingStepSet satisfied;
    if (now.modelsReady)
        satisfied.insert(OnboardingStep::Download);
    if (now.accessReady)
        satisfied.insert(OnboardingStep::Access);
    if (now.hasNotes)
        satisfied.insert(OnboardingStep::SaveNote);
    // Only a run that left text counts: a dictation whose model could not load, for one, leaves
    // a failed entry in History but dictated nothing. A run replaced while it waits for History
    // still reports what it found.
    QCoro::Task<QList<WorkspaceTool>> reading = m_services.feed->usedTools(HistoryEntry::Runs::WithText);
    // The handler owns a copy of the steps found so far and adds those History proves, since
    // evaluate may have returned by the time the list arrives.
    startTask(this, std::move(reading), [this, satisfied](const QList<WorkspaceTool> &tools) mutable {
        if (tools.contains(WorkspaceTool::Dictation))
            satisfied.insert(OnboardingStep::Dictate);
        if (std::any_of(tools.cbegin(), tools.cend(),
                        [this](WorkspaceTool tool) { return m_services.tryTools.contains(tool); }))
            satisfied.insert(OnboardingStep::TryTool);
        if (m_services.progress)
            m_services.progress->signal(satisfied);
        emit reported(satisfied);
    });
}

} // namespace velmora
