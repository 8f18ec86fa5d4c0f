/*
 * Keeps commands in one list searched by id, in the order they were first added. A menu action is
 * wrapped in callbacks that read it at each call, so its title and enabled state stay current.
 * Running looks the command up, asks whether it is enabled and then calls it.
 */
#include "workspace/commandregistry.h"

#include <QAction>
#include <QPointer>

namespace velmora {

void CommandRegistry::add(AppCommand command) {
    // Copied first, because the command is moved from before the signal needs its id.
    const QString id = command.id;
    for (AppCommand &existing : m_commands) {
        if (existing.id == id) {
            existing = std::move(command);
            emit added(id);
            return;
        }
    }
    m_commands.append(std::move(command));
    emit added(id);
}

void CommandRegistry::addAction(const QString &id, AppCommand::Menu menu, QAction *action) {
    QPointer<QAction> held(action);
    AppCommand command;
    command.id = id;
    command.menu = menu;
    command.title = [held] { return held ? held->text() : QString(); };
    // Read once, unlike the title: a later change of the action's shortcut does not reach the
    // command.
    command.shortcut = action->shortcut();
    command.run = [held] {
        if (held)
            held->trigger();
    };
    command.enabled = [held] { return held && held->isEnabled(); };
    add(std::move(command));
}

const AppCommand *CommandRegistry::find(const QString &id) const {
    for (const AppCommand &command : m_commands) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

bool CommandRegistry::run(const QString &id) const {
    const AppCommand *command = find(id);
    if (!command || !command->run || (command->enabled && !command->enabled()))
        return false;
    command->run();
    return true;
}

} // namespace velmora
