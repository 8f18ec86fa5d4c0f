#pragma once

#include "ui/button.h"

namespace velmora {

class AppNavigation;

// The title-bar button of the History page that hides and shows its list: beside the entry when
// the list fits there, slid over the page when it does not. Its tooltip and name say which it
// will do. Main thread only.
class HistoryListToggle : public Button {
    Q_OBJECT
public:
    explicit HistoryListToggle(AppNavigation &navigation, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    AppNavigation &m_navigation;
};

} // namespace velmora
