#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace velmora {

// A segmented choice of a few options, each shown as its title or, when every option has a
// symbol, as its symbol with the title as a hover tip. Clicking a segment reports its index;
// the owner keeps the selection and sets it back. An index outside the options selects none.
class SettingsSegmented : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString title;
        std::optional<QString> symbol;
        bool operator==(const Option &) const = default;
    };

    explicit SettingsSegmented(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    // Replaces the segments when the options differ; the selection is kept by index.
    void setOptions(const QList<Option> &options);
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    int count() const { return int(m_segments.size()); }
    QAbstractButton *segment(int index) const { return m_segments.value(index); }

signals:
    // A click on a segment, also on the selected one.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Segment;

    QHBoxLayout *m_row;
    QList<Option> m_options;
    QList<QAbstractButton *> m_segments;
    int m_selected = -1;
};

} // namespace velmora
