#pragma once

#include "platform/desktopappearance.h"
#include "ui/namedcolors.h"

#include <QObject>

#include <optional>

namespace velmora {

class Defaults;

// The appearance of the whole application: light, dark, or the desktop's preference. apply()
// takes the launch override "appearanceOverride" first, then the stored "appearance", and sets
// the kit's colours and Qt's palette on every window; while the choice is the desktop's, a
// change of the desktop's preference is applied at once. Main thread only.
class AppAppearance : public QObject {
    Q_OBJECT
public:
    enum class Choice { System, Light, Dark };
    Q_ENUM(Choice)

    AppAppearance(Defaults &defaults, DesktopAppearance &desktop, QObject *parent = nullptr);

    // "system", "light", "dark"; exact, case-sensitive.
    static QString toString(Choice choice);
    static std::optional<Choice> choiceFromString(const QString &raw);

    // The stored choice for the pane (anything unknown reads as System).
    Choice stored() const;
    // Stores a choice and applies it.
    void choose(Choice choice);
    // The choice in force: a valid override, else the stored one.
    Choice effectiveChoice() const;
    // The scheme that choice gives now: System follows the desktop, light when it has none.
    ColorScheme scheme() const;
    // Sets the scheme on the application and its windows.
    void apply();

signals:
    void applied(velmora::ColorScheme scheme);

private:
    Defaults &m_defaults;
    DesktopAppearance &m_desktop;
};

} // namespace velmora
