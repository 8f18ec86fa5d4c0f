/*
 * Lists the scopes in a fixed order, converts them to and from text through the shared enum name
 * helpers, and looks up each title in the "QuickSwitcher" translation context on every call, so a
 * title is not cached here across a language change.
 */
#include "quickswitcher/quickswitcherscope.h"

#include "core/enumname.h"

#include <QCoreApplication>

namespace velmora {

const QList<QuickSwitcherScope> &allQuickSwitcherScopes() {
    // Built on the first call and then shared by reference. A new enumerator must be added here by
    // hand.
    static const QList<QuickSwitcherScope> scopes{QuickSwitcherScope::All, QuickSwitcherScope::Tools,
                                                  QuickSwitcherScope::Notes, QuickSwitcherScope::History};
    return scopes;
}

QString toString(QuickSwitcherScope scope) {
    return enumName(scope);
}

std::optional<QuickSwitcherScope> quickSwitcherScopeFromString(const QString &raw) {
    return enumFromName<QuickSwitcherScope>(raw);
}

QString quickSwitcherScopeTitle(QuickSwitcherScope scope) {
    switch (scope) {
    case QuickSwitcherScope::All:
        return QCoreApplication::translate("QuickSwitcher", "All", "Quick switcher chip: every kind of result");
    case QuickSwitcherScope::Tools:
        return QCoreApplication::translate("QuickSwitcher", "Tools", "Quick switcher chip and section");
    case QuickSwitcherScope::Notes:
        return QCoreApplication::translate("QuickSwitcher", "Notes", "Quick switcher chip and section");
    case QuickSwitcherScope::History:
        return QCoreApplication::translate("QuickSwitcher", "History", "Quick switcher chip and section");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace velmora
