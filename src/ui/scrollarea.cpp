/*
 * Takes the area out of click, Tab and wheel focus.
 */
#include "ui/scrollarea.h"

namespace velmora {

ScrollArea::ScrollArea(QWidget *parent) : QScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);
}

} // namespace velmora
