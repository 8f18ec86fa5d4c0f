#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

// The Proofread page's one undo history: the text view's typing steps and the session's accept
// and ignore steps, in the order they happened. A step is a handler that puts something back and,
// while it runs, registers its own opposite: registered during an undo it becomes the redo step,
// during a redo the undo step. Each step names its owner, so one owner's steps can be dropped
// while the others' stay. Main thread only.
class ProofreadUndoStack : public QObject {
    Q_OBJECT
public:
    explicit ProofreadUndoStack(QObject *parent = nullptr);

    // A step's name for the Edit menu, asked each time the menu shows it, so it is always in the
    // language of the moment; none for a step without a name.
    using StepName = std::function<QString()>;

    // A new step on the undo side (the redo side when called inside an undo); a step registered
    // outside undo and redo forgets what could be redone. Returns the step's serial number.
    quint64 registerStep(const void *owner, StepName name, std::function<void()> handler);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // The name of the step that undo or redo would run; empty when there is none or it has none.
    QString undoName() const;
    QString redoName() const;
    // The serial number of the step undo would run, 0 when none: an owner extends its top step
    // only while it is still on top.
    quint64 topUndoSerial() const;
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    void undo();
    void redo();
    // Drops every step of the owner, on both sides.
    void removeSteps(const void *owner);
    void clear();

signals:
    void changed();

private:
    enum class State { Idle, Undoing, Redoing };
    struct Step {
        quint64 serial = 0;
        const void *owner = nullptr;
        StepName name;
        std::function<void()> handler;
    };
    void run(QList<Step> &from, State state);

    QList<Step> m_undo;
    QList<Step> m_redo;
    State m_state = State::Idle;
    quint64 m_serial = 0;
};

} // namespace velmora
