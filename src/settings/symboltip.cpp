/*
 * Sets, replaces or removes a control's hover tip and keeps no state of its own: title reads back
 * whatever tip HoverTip::of finds on the control.
 */
#include "settings/symboltip.h"

#include "ui/hovertip.h"

#include <QWidget>

namespace velmora::SymbolTip {

void apply(QWidget *control, const std::optional<QString> &title) {
    HoverTip *tip = HoverTip::of(control);
    if (title) {
        HoverTip::install(control, *title);
    } else if (tip) {
        delete tip;
    }
}

std::optional<QString> title(const QWidget *control) {
    if (const HoverTip *tip = HoverTip::of(control))
        return tip->text();
    return std::nullopt;
}

} // namespace velmora::SymbolTip
