#pragma once

#include <QWidget>

#include <optional>

namespace velmora {

class InfoTip;
class StyledLabel;

// One labelled setting: the label (with an info tip after it) and a detail line under it, and
// the control beside the label or under it. The arrangement is chosen again at every layout:
// a stacked row always stacks; a row that stacks when narrow puts its control beside the label
// when both fit at their ideal widths and under it otherwise; any other row keeps them side by
// side and lets the control shrink.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { SideBySide, Stacked };
    struct Layout {
        bool stacked = false;
        bool stacksWhenNarrow = false;
    };
    static constexpr int kSpacing = 12;
    // The least room between the label and a control beside it.
    static constexpr int kMinimumGap = 8;

    SettingsRow(const QString &label, QWidget *control, Layout layout, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const;
    void setInfo(const std::optional<QString> &info);
    void setDetail(const std::optional<QString> &detail);
    std::optional<QString> detail() const;
    QWidget *control() const { return m_control; }
    InfoTip *infoTip() const { return m_info; }

    // The arrangement a width gives.
    Arrangement arrangementFor(int width) const;
    Arrangement arrangement() const { return arrangementFor(width()); }
    // The least height at the environment's text size: 44, 52, 56 or 64.
    int minimumRowHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool hasShownControl() const;
    QSize controlHint() const;
    QSize labelIdeal() const;
    int labelHeightFor(int width) const;
    int controlHeightFor(int width) const;
    int padding(Arrangement arrangement) const;
    void place();

    Layout m_layout;
    QWidget *m_labelLine;
    StyledLabel *m_label;
    InfoTip *m_info = nullptr;
    StyledLabel *m_detail;
    QWidget *m_control;
};

} // namespace velmora
