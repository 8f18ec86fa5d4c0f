#pragma once
// The History tool filter's popover content: the "Filter by Tool" header, one checkable row per
// tool that has runs or is chosen (in catalogue order) and "Show All Tools", between hairlines,
// 220 wide. Rows and "Show All Tools" change the navigation's tool set and leave the popover
// open; the picker rebuilds its rows whenever the set changes.
#include "ui/button.h"
#include "ui/textsize.h"
#include "workspace/workspacetool.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace velmora {

class AppNavigation;
class StyledLabel;

class HistoryToolPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    // One tool: a check circle and the tool's name on a clear rounded fill, of a fixed height.
    class ToolRow : public Button {
    public:
        ToolRow(const QString &title, bool selected, QWidget *parent = nullptr);
        bool isSelected() const { return m_selected; }
        QString symbolName() const;
        ColorName symbolColor() const;
        StyledLabel *titleLabel() const { return m_title; }
        // 32 / 36 / 40 / 48, and the symbol's 15 / 17 / 20 / 22.
        static int rowHeight(TextSize size);
        static int symbolSize(TextSize size);

    protected:
        bool event(QEvent *event) override;

    private:
        bool m_selected;
        StyledLabel *m_title;
    };

    HistoryToolPicker(AppNavigation &navigation, QList<WorkspaceTool> tools, QWidget *parent = nullptr);

    // The tools that have runs; chosen tools are listed besides them.
    void setTools(QList<WorkspaceTool> tools);
    QList<ToolRow *> rows() const;

    static QString title();
    static QString showAllTitle();

protected:
    bool event(QEvent *event) override;

private:
    void rebuild();

    AppNavigation &m_navigation;
    QList<WorkspaceTool> m_tools;
    // In the order shown.
    QList<QPointer<ToolRow>> m_rows;
};

} // namespace velmora
