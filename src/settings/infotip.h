#pragma once

#include <QWidget>

namespace velmora {

// The small info symbol after a settings row's label; resting the pointer on it for 0.3 s
// shows the explanation in the shared hover tip. Its size follows the body text.
class InfoTip : public QWidget {
    Q_OBJECT
public:
    explicit InfoTip(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // The symbol's point size at the environment's text size: 13, 15, 17 or 19.
    int symbolSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
