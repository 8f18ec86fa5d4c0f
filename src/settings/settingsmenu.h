#pragma once

#include <QToolButton>
#include <QVariant>

class QActionGroup;

namespace velmora {

class HoverFade;
class Overhang;

// A compact pop-up menu button: the title of the current choice and a chevron, opening a menu of
// one exclusive group of choices. It asks for its whole title's width; its row gives it what
// room there is, and only a title longer than that room is cut. Choosing an item reports its
// value; the owner stores it and passes the new title and selection back. Its layout frame ends
// at the chevron, so the chevron lines up with the trailing edge of the row's other controls,
// while its surface (hover, focus ring) reaches 8 px further.
class SettingsMenu : public QToolButton {
    Q_OBJECT
public:
    // How far the drawn surface reaches past the layout frame's trailing edge.
    static constexpr int kTrailingBleed = 8;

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
    // The drawn surface, in the menu's coordinates: the layout frame and the bleed after it.
    QRect surfaceRect() const;
    // Where the chevron is drawn, in the menu's coordinates.
    QRect chevronRect() const;
    qreal hoverProgress() const;
    // The hover surface's drawing, shown while the pointer is over the enabled menu.
    QWidget *hoverSurface() const;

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
    Overhang *m_surface;
};

} // namespace velmora
