#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velmora {

// A column shown over the page when it does not fit beside it: it slides in from the leading
// edge above a dimming scrim and asks to be dismissed on a click on the scrim or on Escape.
// Placed over the area it covers (its parent), which it fills.
class SlideOverPanel : public QWidget {
    Q_OBJECT
public:
    using ContentMaker = std::function<QWidget *()>;

    // Takes ownership of content.
    SlideOverPanel(QWidget *content, int width, QWidget *parent);
    // Builds its content the first time it is presented or asked for: a panel never opened
    // costs nothing while the window is first built.
    SlideOverPanel(ContentMaker makeContent, int width, QWidget *parent);

    QWidget *content() const;
    int panelWidth() const { return m_width; }
    void setPanelWidth(int width);
    bool isPresented() const { return m_presented; }
    // Slides in or out (at once when Reduce Motion is on); hidden when out.
    void setPresented(bool presented);
    // How far the panel is in, 0 to 1.
    qreal progress() const { return m_progress; }
    // The panel's frame (content and its rule) in this widget's coordinates.
    QRect panelGeometry() const;

signals:
    // A click on the scrim or Escape.
    void dismissRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void adopt(QWidget *content) const;
    void place();
    void setProgress(qreal progress);

    mutable QWidget *m_content = nullptr;
    mutable ContentMaker m_makeContent;
    int m_width;
    bool m_presented = false;
    qreal m_progress = 0;
    QVariantAnimation *m_animation;
    QPointer<QWidget> m_watchedParent;
};

} // namespace velmora
