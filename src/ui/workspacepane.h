#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace velmora {

class Button;
class StyledLabel;

// The framed pane in which a tool page shows one of its texts: a header row (a title on the
// leading side, the pane's buttons on the trailing side, an optional level bar under it), a
// body, and a footer of short facts such as a count, and notes that wrap onto more lines when
// they need them. As the pane narrows the header drops the
// buttons' titles, then key hints and full option widths, keeping the title on one line. A live
// pane wears a focus ring; the widget reserves a 3 px band around the pane for it.
class WorkspacePane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRingBand = 3;
    enum class HeaderLayout { Full, IconOnly, Compact };

    // title: the pane's title view (a StyledLabel is set in bodyEmphasis); content: the body;
    // controls: the header buttons (Buttons in the pane style follow the header's icon-only form).
    WorkspacePane(QWidget *title, QWidget *content, const QList<QWidget *> &controls = {}, QWidget *parent = nullptr);

    // Both redraw the footer only when what they are given differs from what it shows.
    void setNotes(const QStringList &notes);
    void setCount(const std::optional<QString> &count);
    const QStringList &notes() const { return m_notes; }
    const std::optional<QString> &count() const { return m_count; }
    // Draws the count in the attention colour: the text is over what the tool accepts, and the
    // disabled button alone would not say why.
    void setCountOverLimit(bool over);
    bool isCountOverLimit() const { return m_countOverLimit; }
    StyledLabel *countLabel() const { return m_count && !m_footerLabels.isEmpty() ? m_footerLabels.first() : nullptr; }
    void setLive(bool live);
    bool isLive() const { return m_live; }
    // Fills the level bar to this fraction, clamped to 0...1; none draws no bar.
    void setLevel(std::optional<double> level);
    std::optional<double> level() const { return m_level; }
    // Keeps room at that header edge for a control the page lays over the pane.
    void setSwapEdge(std::optional<Qt::Edge> edge);
    void setScrollsBody(bool scrolls);
    // In the most compact header, the title gives way (down to its least width) before this
    // control and the ones after it shrink: for a title with a narrower form of its own (pills
    // that fold into a menu) beside an option menu that would otherwise cut its title short.
    // None: the title keeps its width before every control.
    void setTitleYieldsBefore(QWidget *control);

    HeaderLayout headerLayout() const { return m_layout; }
    QWidget *header() const { return m_header; }
    QWidget *footer() const { return m_footer; }
    QWidget *body() const { return m_content; }
    // The pane's frame inside the ring band.
    QRect paneRect() const;
    // The level bar's filled width for the current level and header width.
    qreal levelFillWidth() const;
    int headerLeadingInset() const;
    int headerTrailingInset() const;
    qreal ringOpacity() const { return m_ring; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    // The title's and the controls' ideal and least sizes, as place() reads them.
    QList<QSize> headerHints() const;
    void chooseHeaderLayout();
    int headerIdealWidth(HeaderLayout layout) const;
    void applyHeaderLayout(HeaderLayout layout);
    void rebuildFooter();
    int barHeight() const;
    // The footer's height at the pane's width: the bar's, or more for a note on several lines.
    int footerHeight() const;

    QWidget *m_title;
    QWidget *m_content;
    QList<QPointer<QWidget>> m_controls;
    QWidget *m_header;
    QWidget *m_controlsBox;
    QWidget *m_footer;
    QScrollArea *m_scroll = nullptr;
    QStringList m_notes;
    std::optional<QString> m_count;
    bool m_countOverLimit = false;
    // What the frame was last painted for.
    QRect m_placedPane;
    int m_placedBar = -1;
    int m_placedFooter = -1;
    QList<QSize> m_placedHints;
    QList<StyledLabel *> m_footerLabels;
    bool m_live = false;
    qreal m_ring = 0;
    std::optional<double> m_level;
    qreal m_shownLevel = 0;
    std::optional<Qt::Edge> m_swapEdge;
    bool m_scrollsBody = false;
    QPointer<QWidget> m_titleYieldsBefore;
    HeaderLayout m_layout = HeaderLayout::Full;
    QVariantAnimation *m_ringAnimation;
    QVariantAnimation *m_levelAnimation;
};

// The strip a tool page shows while a setup step is missing: a warning symbol, the sentence
// (wrapping as needed) and a link-style button to where the step is done. It comes and goes by
// growing from nothing and shrinking back, the room below it with it, so what lies under it
// slides instead of jumping.
class SetupBanner : public QWidget {
    Q_OBJECT
public:
    SetupBanner(const QString &message, const QString &link, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    void setLink(const QString &link);
    // Shows or hides the banner: with the standard animation while its page is on screen (at
    // once under Reduce Motion), at once otherwise.
    void setShown(bool shown);
    // Meant to show; it may still be growing or shrinking.
    bool isShown() const { return m_shown; }
    // 0 to 1: how much of its height it takes now.
    qreal revealed() const { return m_revealed; }
    QVariantAnimation *revealAnimation() const { return m_reveal; }
    // The room kept between the banner and what follows it while it shows; it comes and goes
    // with the banner, so the page's layout puts no spacing of its own after it.
    void setGapBelow(int gap);
    int gapBelow() const { return m_gap; }
    Button *linkButton() const { return m_link; }
    StyledLabel *messageLabel() const { return m_message; }
    int symbolPointSize() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void linkActivated();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    // The strip's own height at a width, without the gap and however far it is revealed.
    int stripHeight(int width) const;
    void reveal(qreal fraction);

    StyledLabel *m_message;
    Button *m_link;
    QVariantAnimation *m_reveal;
    bool m_shown = true;
    qreal m_revealed = 1.0;
    int m_gap = 0;
};

} // namespace velmora
