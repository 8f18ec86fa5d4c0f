#pragma once

#include <QLineEdit>

namespace velmora {

// A one-line text field in the look of the settings text area: a rounded surface with a hairline
// border that turns to the accent with a focus ring just outside while it has focus, the body
// text at the environment's text size, and room around it for the ring.
class SettingsTextField : public QLineEdit {
    Q_OBJECT
public:
    // Room kept around the field for the focus ring, as the text area keeps.
    static constexpr int kRing = 3;

    explicit SettingsTextField(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label) { setAccessibleName(label); }
    // Holds the drawn field at this width whatever the text size, the ring's room around it.
    void setFieldWidth(int width) { setFixedWidth(width + 2 * kRing); }
    // The drawn field, inside the ring's room.
    QRect fieldRect() const { return rect().marginsRemoved(QMargins(kRing, kRing, kRing, kRing)); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
};

} // namespace velmora
