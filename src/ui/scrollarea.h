#pragma once

#include <QScrollArea>

namespace velmora {

// The program's scroll area: it scrolls under the wheel and its content takes Tab, but the area
// itself is no focus stop (Qt's would be one that shows nothing). Every scroll area is one.
class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);
};

} // namespace velmora
