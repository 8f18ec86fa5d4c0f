#pragma once
// The title-bar button that hides or shows the note list while the Notes page is open; its
// title also names the View menu's list command. The column or the sliding list follows the
// navigation's flags, with the page's own animations.
#include "ui/button.h"

namespace velmora {

class AppNavigation;

class NoteListToggle : public Button {
    Q_OBJECT
public:
    explicit NoteListToggle(AppNavigation &navigation, QWidget *parent = nullptr);

    // "Hide Note List" while the list shows (beside the page or sliding over it), else
    // "Show Note List".
    static QString title(const AppNavigation &navigation);
    void toggle();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retitle();

    AppNavigation &m_navigation;
};

} // namespace velmora
