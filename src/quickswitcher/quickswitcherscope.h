#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The chips of the quick switcher, in chip and cycling order; the stored form is the lower-case
// name ("all", "tools", "notes", "history").
enum class QuickSwitcherScope { All, Tools, Notes, History };

const QList<QuickSwitcherScope> &allQuickSwitcherScopes();
QString toString(QuickSwitcherScope scope);
// Exact match against the stored forms; anything else is no scope.
std::optional<QuickSwitcherScope> quickSwitcherScopeFromString(const QString &raw);
// The chip's title, also the title of the scope's section, in the interface language.
QString quickSwitcherScopeTitle(QuickSwitcherScope scope);

} // namespace velmora
