#pragma once

#include <QToolButton>
#include <QVariant>

class QActionGroup;

namespace velmora {

class HoverFade;

// A compact pop-up menu button: the title of the current choice and a chevron, at most 220 px
// wide, opening a menu of one exclusive group of choices. Choosing an item reports its value;
// the owner stores it and passes the new title and selection back.
class SettingsMenu : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 220;

    explicit SettingsMenu(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // Items in menu order, each standing for a value.
    QAction *addItem(const QString &text, const QVariant &value);
    void addSeparator();
    void clearItems();
    // Checks the item whose value equals selection (none when no item does).
    void setSelection(const QVariant &selection);
    QList<QAction *> items() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(const QVariant &value);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QActionGroup *m_group;
    HoverFade *m_hover;
};

} // namespace velmora
