#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

namespace velmora {

// One command of the program as a feature registers it: the menus show it and the quick
// switcher lists it.
struct AppCommand {
    // The menu the command belongs to; None for a command only the quick switcher lists.
    enum class Menu { None, File, Edit, View, Format, Go, Help };

    // A stable name ("dictation.copyLastTranscript").
    QString id;
    Menu menu = Menu::None;
    // The title in the interface language.
    std::function<QString()> title;
    QKeySequence shortcut;
    std::function<void()> run;
    // Whether the command may run now; none: always.
    std::function<bool()> enabled;
    // A separator comes before it in its menu.
    bool separatorBefore = false;
};

} // namespace velmora
