/*
 * A button whose text mirrors whether the note list is visible. A click is passed to
 * AppNavigation, and the navigation's change signals lead back to retitle(), so the button keeps
 * no visibility flag of its own that could drift.
 */
#include "notes/notelisttoggle.h"

#include "ui/buttonstyle.h"
#include "workspace/appnavigation.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmora {

NoteListToggle::NoteListToggle(AppNavigation &navigation, QWidget *parent)
    : Button(QString(), QStringLiteral("sidebar.squares.left"), IconButtonStyle{}, parent), m_navigation(navigation) {
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &NoteListToggle::toggle);
    for (auto signal : {&AppNavigation::listFitsChanged, &AppNavigation::slideOverChanged,
                        &AppNavigation::noteListHiddenChanged, &AppNavigation::pageChanged})
        connect(&navigation, signal, this, &NoteListToggle::retitle);
    retitle();
}

QString NoteListToggle::title(const AppNavigation &navigation) {
    return navigation.listVisible()
               ? QCoreApplication::translate("Notes", "Hide Note List", "Menu item and button: hide the note list")
               : QCoreApplication::translate("Notes", "Show Note List", "Menu item and button: show the note list");
}

void NoteListToggle::toggle() {
    m_navigation.toggleList();
}

void NoteListToggle::retitle() {
    setText(title(m_navigation));
}

void NoteListToggle::changeEvent(QEvent *event) {
    // The text was translated when it was set, so a language switch has to fetch it again.
    if (event->type() == QEvent::LanguageChange)
        retitle();
    Button::changeEvent(event);
}

} // namespace velmora
