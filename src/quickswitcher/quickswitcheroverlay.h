#pragma once

#include <QSizeF>
#include <QWidget>

namespace velmora {

class QuickSwitcher;
class QuickSwitcherFooter;
class QuickSwitcherHeader;
class QuickSwitcherList;

// The quick switcher's panel: the header, a hairline, the results, a hairline and the key hints,
// on a rounded surface with a strong border. One accessible element named "Quick Switcher".
class QuickSwitcherPanel : public QWidget {
    Q_OBJECT
public:
    explicit QuickSwitcherPanel(QuickSwitcher &switcher, QWidget *parent = nullptr);

    QuickSwitcherHeader *header() const { return m_header; }
    QuickSwitcherList *list() const { return m_list; }
    QuickSwitcherFooter *footer() const { return m_footer; }

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QuickSwitcherHeader *m_header;
    QuickSwitcherList *m_list;
    QuickSwitcherFooter *m_footer;
};

// Lays the quick switcher over the whole of the widget it is given (the main window's content):
// while the switcher is closed it is hidden and takes no click; while open it dims everything
// under a scrim and shows the panel, sized from the covered area and centred at 45 % of its
// height. A click on the scrim closes the switcher; the panel appears and goes without animation.
class QuickSwitcherOverlay : public QWidget {
    Q_OBJECT
public:
    QuickSwitcherOverlay(QuickSwitcher &switcher, QWidget *covered);

    // Built once the covered widget has been shown, or when first asked for: the window's first
    // showing does not wait for a panel it does not show.
    QuickSwitcherPanel *panel() const;

    // The panel's size over an area: half the width within 600 to 760, 60 % of the height within
    // 420 to 600, and always 40 points clear on each side and 80 of the height.
    static QSizeF panelSize(const QSizeF &area);
    // How far below the area's top the panel stands: centred at 45 %, never closer than 40.
    static qreal topInset(const QSizeF &area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void placePanel();

    QuickSwitcher &m_switcher;
    QWidget *m_covered;
    mutable QuickSwitcherPanel *m_panel = nullptr;
};

} // namespace velmora
