#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace velmora {

class XcbConnection;

// Which running copy of the program is the one on a display. Copies on one display hear the
// same keyboard, so only one may run there, whatever else sets them apart (their runtime folder,
// a sandbox). The copy that holds the claim answers the others: it comes forward when asked, or
// says that it is quitting, so that a later copy waits for it to end and then takes over.
class DisplayClaim : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Claimed,       // this copy is the display's now
        HeldByAnother, // another copy is
        NoDisplay,     // there is no display to claim
    };
    enum class Answer {
        None,      // no answer came: the copy holding the claim ended, or is still starting
        Activated, // it came forward
        Quitting,  // it is quitting and will let go of the display soon
    };

    using QObject::QObject;

    // Takes the display when no copy holds it; two copies trying at once never both take it.
    // Held until this object goes or the process ends, however it ends.
    virtual Outcome claim() = 0;
    // Asks the copy holding the display to come forward, and waits for its answer at most
    // timeout; returns at once with None when that copy lets go of the display meanwhile.
    virtual Answer askHolderToActivate(std::chrono::milliseconds timeout) = 0;

    // Once this copy quits, it answers that it is quitting instead of coming forward.
    void setQuitting() { m_quitting = true; }
    bool isQuitting() const { return m_quitting; }

signals:
    // Another copy asked this one, which holds the display, to come forward.
    void activationRequested();

private:
    bool m_quitting = false;
};

// The X convention for a program that must be alone on a display (as window managers and trays
// are): a selection the one copy owns. The X server gives a selection up when its owner's
// connection closes, so a copy that crashed or was killed leaves the display free. The other
// copies talk to the owner with client messages to its selection window, over the display itself.
class X11DisplayClaim : public DisplayClaim {
    Q_OBJECT
public:
    // The selection: one per display, whichever screen the copy shows on.
    static constexpr const char *kSelection = "_VELMORA_INSTANCE";

    // DISPLAY when the name is empty.
    explicit X11DisplayClaim(QString displayName = {}, QObject *parent = nullptr);
    ~X11DisplayClaim() override;

    Outcome claim() override;
    Answer askHolderToActivate(std::chrono::milliseconds timeout) override;

private:
    std::uint32_t owner() const;
    void askServerTime() const;
    // Sends what is queued and waits for the time asked for.
    std::uint32_t serverTime();
    void readEvents();
    void answer(std::uint32_t requester, Answer what) const;

    std::unique_ptr<XcbConnection> m_connection;
    std::uint32_t m_window = 0;
    std::uint32_t m_selectionAtom = 0;
    std::uint32_t m_messageAtom = 0;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace velmora
