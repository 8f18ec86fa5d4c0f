#pragma once

#include <QProxyStyle>

namespace velmora {

// The desktop's widget style with the program's own symbols where Qt would read its bundled
// bitmaps. Each of those readings first lists every image-format plugin installed, and the menu
// bar asks for its overflow arrow as it is built, so the window's first frame waited on it; the
// symbol is drawn only if the arrow is ever shown, tinted to the button's text colour.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace velmora
