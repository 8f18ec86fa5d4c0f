#include "quickswitcher/quickswitcherscope.h"

#include <QCoreApplication>

namespace velmora {

const QList<QuickSwitcherScope> &allQuickSwitcherScopes() {
    static const QList<QuickSwitcherScope> scopes{QuickSwitcherScope::All, QuickSwitcherScope::Tools,
                                                  QuickSwitcherScope::Notes, QuickSwitcherScope::History};
    return scopes;
}

QString toString(QuickSwitcherScope scope) {
    switch (scope) {
    case QuickSwitcherScope::All: return QStringLiteral("all");
    case QuickSwitcherScope::Tools: return QStringLiteral("tools");
    case QuickSwitcherScope::Notes: return QStringLiteral("notes");
    case QuickSwitcherScope::History: return QStringLiteral("history");
    }
    return QStringLiteral("all");
}

std::optional<QuickSwitcherScope> quickSwitcherScopeFromString(const QString &raw) {
    for (QuickSwitcherScope scope : allQuickSwitcherScopes()) {
        if (toString(scope) == raw)
            return scope;
    }
    return std::nullopt;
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
    return {};
}

} // namespace velmora
