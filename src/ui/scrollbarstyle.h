#pragma once

class QScrollBar;
class QWidget;

namespace velmora {

// The scroll bar of the program's own surfaces (the lists, a long text in a panel): a thin thumb
// in the kit's colours, no arrows or track; the platform's bar looks foreign on them. The owner
// applies it again when its environment changes.
struct ScrollBarStyle {
    static void apply(QScrollBar *bar, const QWidget *context);
};

} // namespace velmora
