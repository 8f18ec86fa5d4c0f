#pragma once

#include <QList>
#include <QWidget>

namespace velmora {

class StyledLabel;

// The bottom band of the quick switcher panel: the keys it understands as key caps, each with a
// word (Move, Open, Filter, Close), at the leading edge. The key texts are the same in every
// language.
class QuickSwitcherFooter : public QWidget {
    Q_OBJECT
public:
    explicit QuickSwitcherFooter(QWidget *parent = nullptr);

    // The hints' words, in order.
    const QList<StyledLabel *> &labels() const { return m_labels; }

protected:
    bool event(QEvent *event) override;

private:
    void retranslate();

    QList<QWidget *> m_hints;
    QList<StyledLabel *> m_labels;
};

// One key of a hint: its text in the caption style on a small rounded chip, at least 18 points
// square (grown with the text size), wider when the text needs it.
class QuickSwitcherKeyCap : public QWidget {
    Q_OBJECT
public:
    explicit QuickSwitcherKeyCap(const QString &key, QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
};

} // namespace velmora
