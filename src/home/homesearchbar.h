#pragma once

#include <QAbstractButton>

#include <functional>

namespace velmora {

// Looks like a search field on the Home banner but is a button: it opens the quick switcher,
// where the search happens. It never closes the switcher, and registers no shortcut: the key cap
// only shows the switcher's own.
class HomeSearchBar : public QAbstractButton {
    Q_OBJECT
public:
    // The quick switcher as the bar sees it; without one the bar does nothing.
    struct Switcher {
        std::function<bool()> isOpen;
        std::function<void()> toggle;
    };

    explicit HomeSearchBar(Switcher switcher, QWidget *parent = nullptr);

    // The quick switcher's placeholder, in the current language.
    static QString placeholder();
    static QString keyHint();
    // The placeholder as the bar shows it at its width: cut with an ellipsis when it has too
    // little room.
    QString shownPlaceholder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void open();
    int barHeight() const;
    QRectF keyCapRect() const;
    // Where the placeholder is drawn.
    QRectF placeholderRect() const;

    Switcher m_switcher;
};

} // namespace velmora
