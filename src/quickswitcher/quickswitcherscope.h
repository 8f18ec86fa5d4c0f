#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// The chips of the quick switcher, in chip and cycling order; the stored form is the lower-case
// name ("all", "tools", "notes", "history").
// Gives the enumerators their stored and logged names (core/enumname.h).
struct QuickSwitcherScopeNames {
    Q_GADGET
public:
    enum class QuickSwitcherScope { All, Tools, Notes, History };
    Q_ENUM(QuickSwitcherScope)
};
using QuickSwitcherScope = QuickSwitcherScopeNames::QuickSwitcherScope;

const QList<QuickSwitcherScope> &allQuickSwitcherScopes();
QString toString(QuickSwitcherScope scope);
// Exact match against the stored forms; anything else is no scope.
std::optional<QuickSwitcherScope> quickSwitcherScopeFromString(const QString &raw);
// The chip's title, also the title of the scope's section, in the interface language.
QString quickSwitcherScopeTitle(QuickSwitcherScope scope);

} // namespace velmora
