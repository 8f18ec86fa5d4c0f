#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace velmora {

// The hover title of an icon-only control: the shared hover tip with the title, or none.
namespace SymbolTip {
void apply(QWidget *control, const std::optional<QString> &title);
// The title shown, or none when the control has no tip.
std::optional<QString> title(const QWidget *control);
} // namespace SymbolTip

} // namespace velmora
