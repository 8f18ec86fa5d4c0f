#pragma once

#include <QStringList>
#include <QWidget>

namespace velmora {

// The keys of a shortcut as a row of small caps ("Ctrl" "K"); the texts are drawn as given.
class KeyCaps : public QWidget {
    Q_OBJECT
public:
    explicit KeyCaps(const QStringList &keys = {}, QWidget *parent = nullptr);

    void setKeys(const QStringList &keys);
    QStringList keys() const { return m_keys; }
    // The frame of each cap, in the widget's coordinates.
    QList<QRect> capRects() const;
    // The least width and height of a cap: 20, 24, 28 or 28.
    int capMinimum() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_keys;
};

} // namespace velmora
