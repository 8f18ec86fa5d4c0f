#pragma once

#include <QLineEdit>

namespace velmora {

// A one-line text field in the look of the settings text area: a rounded surface with a hairline
// border that turns to the accent with a focus ring just outside while it has focus (drawn where
// the row leaves it room, so the field lines up with the row's edges), the body text at the
// environment's text size.
class SettingsTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit SettingsTextField(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label) { setAccessibleName(label); }
    // Holds the field at this width, or wider where its placeholder needs more at the text size.
    void setFieldWidth(int width);
    // Sets the placeholder and widens the field to it.
    void setHint(const QString &hint);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    void fitWidth();

    int m_fieldWidth = 0;
};

} // namespace velmora
