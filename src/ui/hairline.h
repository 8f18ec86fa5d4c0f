#pragma once

#include <QWidget>

namespace velmora {

// A 1 px rule in the hairline colour, across (horizontal) or down (vertical) the space its layout
// gives it; nothing for screen readers.
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
