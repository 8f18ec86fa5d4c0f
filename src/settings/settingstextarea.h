#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace velmora {

// A multi-line text field for free text: it spans its row, grows downwards as lines are
// added (never below 84 px scaled), draws its own surface and border, and a focus ring just
// outside the field while it has focus (drawn where the row leaves it room, so the field lines
// up with the row's edges). Every keystroke is reported.
class SettingsTextArea : public QWidget {
    Q_OBJECT
public:
    SettingsTextArea(const QString &label, const QString &prompt, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setPrompt(const QString &prompt);
    // Replaces the text unless it is already the text shown (so typing keeps the cursor).
    void setText(const QString &text);
    QString text() const;
    QPlainTextEdit *editor() const { return m_editor; }
    int minimumFieldHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void textEdited(const QString &text);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    QPlainTextEdit *m_editor;
};

} // namespace velmora
