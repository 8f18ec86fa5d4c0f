#pragma once

#include "workspace/appcommand.h"

#include <QList>
#include <QObject>

class QAction;

namespace velmora {

// Every command of the program in one list: the menus' own and those the features register.
// The menus show them and the quick switcher lists them; running one goes through here. Main
// thread only.
class CommandRegistry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Adds a command (one with the same id is replaced).
    void add(AppCommand command);
    // Adds a menu item as a command: its title, shortcut and enabled state are the action's.
    void addAction(const QString &id, AppCommand::Menu menu, QAction *action);

    const QList<AppCommand> &commands() const { return m_commands; }
    const AppCommand *find(const QString &id) const;
    // Runs the command when it may run now; false when there is none or it may not.
    bool run(const QString &id) const;

signals:
    void added(const QString &id);

private:
    QList<AppCommand> m_commands;
};

} // namespace velmora
