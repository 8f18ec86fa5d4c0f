#pragma once

// What the Library tells the program while it runs. It lives on the thread that opened the
// Library; the connection's thread emits damaged() and checked(), which reach that thread's
// receivers queued.

#include <QObject>

namespace velmora {

class LibraryEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The file was found damaged (by a read, a write or the check): from now on nothing more is
    // written into it, and status() says so. Emitted once per run.
    void damaged();
    // The check of the whole file has ended: intact is false when it found damage, true when it
    // found none or could not finish for another reason (logged). Not emitted once the Library
    // closes.
    void checked(bool intact);
    // A write succeeded and put pages on the disk (one that changed nothing stored says nothing of
    // the storage); emitted on the thread that awaited it, so work a failed write left unwritten
    // can be tried again once the storage takes writes.
    void written();
};

} // namespace velmora
