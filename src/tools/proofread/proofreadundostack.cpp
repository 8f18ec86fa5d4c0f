/*
 * Runs undo and redo over two lists of steps whose last entry is the next to run. Both directions
 * go through run, which takes that entry off, records the direction in m_state and calls its
 * handler. A registerStep call made by the handler reads m_state and lands on the opposite list.
 */
#include "tools/proofread/proofreadundostack.h"

#include <utility>

namespace velmora {

ProofreadUndoStack::ProofreadUndoStack(QObject *parent) : QObject(parent) {}

quint64 ProofreadUndoStack::registerStep(const void *owner, StepName name, std::function<void()> handler) {
    // The serial is raised before use, so the first step gets 1 and 0 is left for topUndoSerial to
    // mean an empty list.
    Step step{++m_serial, owner, std::move(name), std::move(handler)};
    switch (m_state) {
    case State::Undoing: m_redo.append(std::move(step)); break;
    case State::Redoing: m_undo.append(std::move(step)); break;
    case State::Idle:
        m_undo.append(std::move(step));
        m_redo.clear();
        break;
    }
    emit changed();
    return m_serial;
}

QString ProofreadUndoStack::undoName() const {
    return m_undo.isEmpty() || !m_undo.last().name ? QString() : m_undo.last().name();
}

QString ProofreadUndoStack::redoName() const {
    return m_redo.isEmpty() || !m_redo.last().name ? QString() : m_redo.last().name();
}

quint64 ProofreadUndoStack::topUndoSerial() const {
    return m_undo.isEmpty() ? 0 : m_undo.last().serial;
}

void ProofreadUndoStack::run(QList<Step> &from, State state) {
    // A step run from inside another step's handler would interleave their opposites.
    if (from.isEmpty() || m_state != State::Idle)
        return;
    // The step leaves the list before its handler runs, so it stays alive here even if the handler
    // clears the stack or removes its owner's steps.
    Step step = from.takeLast();
    m_state = state;
    step.handler();
    m_state = State::Idle;
    emit changed();
}

void ProofreadUndoStack::undo() {
    run(m_undo, State::Undoing);
}

void ProofreadUndoStack::redo() {
    run(m_redo, State::Redoing);
}

void ProofreadUndoStack::removeSteps(const void *owner) {
    const auto ofOwner = [owner](const Step &step) { return step.owner == owner; };
    const qsizetype removed = m_undo.removeIf(ofOwner) + m_redo.removeIf(ofOwner);
    if (removed > 0)
        emit changed();
}

void ProofreadUndoStack::clear() {
    if (m_undo.isEmpty() && m_redo.isEmpty())
        return;
    m_undo.clear();
    m_redo.clear();
    emit changed();
}

} // namespace velmora
