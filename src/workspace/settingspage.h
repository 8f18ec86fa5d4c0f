#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velmora {

// One pane of the Settings page as a feature registers it: its row in the category list, the
// count of what on it needs the user, and the pane itself.
struct SettingsPage {
    // The stored form of the category ("general", "models"…): the launch override and the
    // navigation name it.
    QString id;
    // Where the row stands in the list, lowest first.
    int position = 0;
    // The row's and the pane's title in the interface language.
    std::function<QString()> title;
    // The symbol name the icon table maps to the row's icon.
    QString symbol;
    // How many things on the pane need the user (the row's badge, summed on the sidebar's
    // Settings row); none when nothing there ever does.
    std::function<int()> attention;
    // Makes the pane as a child of parent; none while the pane is not built.
    std::function<QWidget *(QWidget *parent)> makePane;
};

} // namespace velmora
