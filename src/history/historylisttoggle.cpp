#include "history/historylisttoggle.h"

#include "workspace/appnavigation.h"
#include "workspace/titlebarcontrols.h"

#include <QEvent>

namespace velmora {

HistoryListToggle::HistoryListToggle(AppNavigation &navigation, QWidget *parent)
    : Button(QString(), QStringLiteral("sidebar.squares.left"), IconButtonStyle{}, parent), m_navigation(navigation) {
    setObjectName(QStringLiteral("historyListToggle"));
    // The title bar's buttons never take the focus from the page.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, &m_navigation, &AppNavigation::toggleList);
    for (auto signal :
         {&AppNavigation::historyListHiddenChanged, &AppNavigation::listFitsChanged, &AppNavigation::slideOverChanged})
        connect(&m_navigation, signal, this, &HistoryListToggle::retranslate);
    retranslate();
}

void HistoryListToggle::retranslate() {
    // The one wording of the list's visibility, which the menu command shows too.
    const QString title = TitleBarControls::listTitle(m_navigation);
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
}

void HistoryListToggle::changeEvent(QEvent *event) {
    Button::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velmora
