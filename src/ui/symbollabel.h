#pragma once

#include "ui/namedcolors.h"
#include "ui/textsize.h"

#include <QWidget>

#include <functional>

namespace velmora {

// A symbol alone, centred in a square that keeps its size, at a point size that follows the text
// size and in a named colour, drawn anew when the text size or the appearance changes. Clicks go
// through it to what lies under it (a row, a card, the button it is the face of), whose own name
// tells screen readers what it means.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    // A length at a text size.
    using Metric = std::function<int(TextSize)>;

    // The square's side is the symbol's point size unless setSide() says otherwise.
    SymbolLabel(QString symbol, ColorName color, Metric pointSize, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    const QString &symbol() const { return m_symbol; }
    void setSide(Metric side);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    ColorName m_color;
    Metric m_pointSize;
    Metric m_side;
};

} // namespace velmora
