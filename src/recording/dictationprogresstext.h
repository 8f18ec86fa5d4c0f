#pragma once

#include "ui/namedcolors.h"
#include "ui/typography.h"

#include <QWidget>

#include <memory>

class QTextLayout;

namespace velmora {

class OverlayClock;

// One line of text at its ideal width, or, wider than its wrap width, lines of at most that width,
// centred. A line ending in "…" shows three dots that pulse one after the other (plain text under
// Reduce Motion, or when it wraps); a failure line is shown verbatim.
class DictationProgressText : public QWidget {
    Q_OBJECT
public:
    DictationProgressText(QString text, ColorName color, OverlayClock &clock, QWidget *parent = nullptr);
    ~DictationProgressText() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // Off: never animated, whatever the text ends with.
    void setAnimates(bool animates);
    // The look of the line: body in the colour given at construction unless set.
    void setStyle(Typography style, ColorName color);
    Typography style() const { return m_style; }
    ColorName color() const { return m_color; }
    // Lines wider than width wrap between words (within a word only where one word is wider); 0
    // keeps one line whatever its width.
    void setWrapWidth(int width);
    int wrapWidth() const { return m_wrapWidth; }
    // Whether the text takes more than one line.
    bool wraps() const;
    // Whether the dots pulse now.
    bool isAnimated() const;

    // The opacity of dot k (0, 1, 2) at a time in seconds.
    static double dotOpacity(double t, int k);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restartFrames();
    QFont font() const;
    // Lays the text out in lines of at most width, centred in it; the widest line and the height.
    QSizeF layOut(QTextLayout &layout, double width) const;

    QString m_text;
    ColorName m_color;
    Typography m_style = Typography::Body;
    OverlayClock &m_clock;
    bool m_animates = true;
    int m_wrapWidth = 0;
    std::shared_ptr<void> m_frame;
};

} // namespace velmora
