#pragma once

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velmora {

class Reveal;
class SectionHeader;
class StyledLabel;

// A titled group of settings rows: the heading (title, trailing control, hairline rule), the
// rows with a hairline over the top edge of every visible row but the first, and an optional
// footer note. It draws no background or padding of its own. Without a title there is no
// heading, and a trailing control given is not shown.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const std::optional<QString> &title = std::nullopt, QWidget *trailing = nullptr,
                             QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // animated: the footer fades while its room opens or closes (ease-out 0.12 s, reducible).
    void setFooter(const std::optional<QString> &footer, bool animated = false);
    std::optional<QString> footer() const;
    StyledLabel *footerLabel() const { return m_footer; }
    // Rows are laid out in the order added; hidden rows take no room and no divider.
    void addRow(QWidget *row);
    QList<QWidget *> rows() const { return m_rows; }
    // The visible rows that carry a divider over their top edge.
    QList<QWidget *> dividedRows() const;
    SectionHeader *heading() const { return m_heading; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Dividers;

    SectionHeader *m_heading = nullptr;
    QWidget *m_rowBox;
    QVBoxLayout *m_rowLayout;
    Dividers *m_dividers;
    StyledLabel *m_footer;
    // Made on the first animated change; from then on it alone shows and hides the footer.
    Reveal *m_footerReveal = nullptr;
    bool m_footerShown = false;
    QList<QWidget *> m_rows;
};

} // namespace velmora
