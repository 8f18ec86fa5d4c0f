/*
 * Works out which colour scheme is in force and paints the application with it. The choice is read
 * from the defaults each time instead of being cached, so effectiveChoice(), scheme() and apply()
 * follow the latest stored values. Both choose() and a change of the desktop's scheme end in
 * apply().
 */
#include "settings/appappearance.h"

#include "core/defaults.h"
#include "core/enumname.h"
#include "settings/settingskeys.h"
#include "ui/environment.h"

#include <QApplication>
#include <QWidget>

namespace velmora {

// Applies nothing yet: the first colours need a call to apply(). Both references are kept, so
// their objects must outlive this one.
AppAppearance::AppAppearance(Defaults &defaults, DesktopAppearance &desktop, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_desktop(desktop) {
    connect(&desktop, &DesktopAppearance::schemeChanged, this, [this] {
        if (effectiveChoice() == Choice::System)
            apply();
    });
}

QString AppAppearance::toString(Choice choice) {
    return enumName(choice);
}

std::optional<AppAppearance::Choice> AppAppearance::choiceFromString(const QString &raw) {
    return enumFromName<Choice>(raw);
}

AppAppearance::Choice AppAppearance::stored() const {
    return choiceFromString(m_defaults.storedOrDefault(kAppearance)).value_or(Choice::System);
}

void AppAppearance::choose(Choice choice) {
    m_defaults.set(kAppearance, toString(choice));
    // While a valid override is set, this applies the override again; the stored choice shows once
    // the override is gone.
    apply();
}

AppAppearance::Choice AppAppearance::effectiveChoice() const {
    if (const auto override = choiceFromString(m_defaults.get(kAppearanceOverride)))
        return *override;
    return stored();
}

ColorScheme AppAppearance::scheme() const {
    switch (effectiveChoice()) {
    case Choice::Light: return ColorScheme::Light;
    case Choice::Dark: return ColorScheme::Dark;
    case Choice::System: break;
    }
    return m_desktop.scheme() == DesktopAppearance::Scheme::Dark ? ColorScheme::Dark : ColorScheme::Light;
}

void AppAppearance::apply() {
    const ColorScheme scheme = this->scheme();
    // Without a widget application there is no palette or window to set, but applied() is still
    // emitted.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Menus, tips and windows made later take the application's palette.
        QApplication::setPalette(Environment::paletteFor(scheme));
        for (QWidget *window : QApplication::topLevelWidgets())
            Environment::applyAppearance(window, scheme);
    }
    emit applied(scheme);
}

} // namespace velmora
