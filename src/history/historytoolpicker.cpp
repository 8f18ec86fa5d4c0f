/*
 * Turns two inputs, the tools it is given and the navigation's chosen set, into a column of rows.
 * A click does not update the row itself: it writes a new set to the navigation, whose change
 * signal runs rebuild(), and that replaces the whole column. The navigation therefore holds the
 * only lasting state of the filter, and each row is a snapshot of it. A new tool list and a
 * language change take the same path through rebuild().
 */
#include "history/historytoolpicker.h"

#include "ui/environment.h"
#include "ui/hairline.h"
#include "ui/styledlabel.h"
#include "ui/symbollabel.h"
#include "workspace/appnavigation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// Padding around a part of the picker.
QWidget *padded(QWidget *content, const QMargins &margins, QWidget *parent) {
    // The layout makes content a child of the box, so deleting the box deletes both, which
    // rebuild() relies on.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

} // namespace

// The selected state is fixed for the row's lifetime: symbol name and colour are read once here,
// so a changed choice needs a new row.
HistoryToolPicker::ToolRow::ToolRow(const QString &title, bool selected, QWidget *parent)
    : Button(title, QString(), FillButtonStyle{std::nullopt, 6, std::nullopt}, parent), m_selected(selected),
      m_title(new StyledLabel(title, Typography::Body)) {
    auto *label = new QWidget;
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    // The check circle before the title; screen readers hear the row's selected state instead.
    row->addWidget(new SymbolLabel(symbolName(), symbolColor(), &ToolRow::symbolSize, label), 0, Qt::AlignVCenter);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setLabelWidget(label);
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(title);
    // Across the picker, so the whole width takes the click and shows the hover.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(rowHeight(Environment::textSize(this)));
}

QString HistoryToolPicker::ToolRow::symbolName() const {
    return m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

ColorName HistoryToolPicker::ToolRow::symbolColor() const {
    return m_selected ? ColorName::Accent : ColorName::TextTertiary;
}

int HistoryToolPicker::ToolRow::rowHeight(TextSize size) {
    return int(std::lround(scaled(size, 32, 4)));
}

int HistoryToolPicker::ToolRow::symbolSize(TextSize size) {
    return int(std::lround(scaled(size, 15, 1)));
}

bool HistoryToolPicker::ToolRow::event(QEvent *event) {
    // The height is fixed, so a larger text size would not grow the row by itself.
    if (Environment::isChange(event))
        setFixedHeight(rowHeight(Environment::textSize(this)));
    return Button::event(event);
}

HistoryToolPicker::HistoryToolPicker(AppNavigation &navigation, QList<WorkspaceTool> tools, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_tools(std::move(tools)) {
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    connect(&m_navigation, &AppNavigation::historyToolsChanged, this, &HistoryToolPicker::rebuild);
    // Needs the layout set above, since rebuild() takes it from layout() without a null check.
    rebuild();
}

QString HistoryToolPicker::title() {
    return QCoreApplication::translate("Workspace", "Filter by Tool",
                                       "History search field button and popover title: limit the list to some tools");
}

QString HistoryToolPicker::showAllTitle() {
    return QCoreApplication::translate("Workspace", "Show All Tools", "Button: clear the History tool filter");
}

void HistoryToolPicker::setTools(QList<WorkspaceTool> tools) {
    // An equal list keeps the present rows. The comparison minds order, though the order shown
    // comes from allTools().
    if (tools == m_tools)
        return;
    m_tools = std::move(tools);
    rebuild();
}

QList<HistoryToolPicker::ToolRow *> HistoryToolPicker::rows() const {
    QList<ToolRow *> rows;
    for (const QPointer<ToolRow> &row : m_rows) {
        if (row)
            rows.append(row);
    }
    return rows;
}

bool HistoryToolPicker::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    return QWidget::event(event);
}

void HistoryToolPicker::rebuild() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Cleared first, so that rows() does not return the outgoing rows, which live on until their
    // deferred deletion.
    m_rows.clear();
    // Later: the row that was clicked is still in its signal. Until then no lookup by name finds
    // the old widgets.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setObjectName(QString());
            for (QWidget *inner : old->findChildren<QWidget *>())
                inner->setObjectName(QString());
            old->deleteLater();
        }
        // takeAt() hands over the item, and deleting it leaves its widget alive.
        delete item;
    }

    auto *header = new StyledLabel(title(), Typography::BodyEmphasis);
    header->setColor(ColorName::TextSecondary);
    header->setHeading(true);
    column->addWidget(padded(header, QMargins(10, 8, 10, 8), this));
    column->addWidget(padded(new Hairline(Qt::Horizontal), QMargins(0, 4, 0, 4), this));

    const QSet<WorkspaceTool> selected = m_navigation.historyTools();
    for (WorkspaceTool tool : allTools()) {
        // With runs for A only and B chosen, both get a row; without the second test B could not
        // be switched off here. Once B is switched off, the next rebuild drops it.
        if (!m_tools.contains(tool) && !selected.contains(tool))
            continue;
        auto *row = new ToolRow(toolName(tool), selected.contains(tool), this);
        row->setObjectName(toString(tool));
        // Reads the set at the time of the click and flips one tool: {A, B} becomes {B} on a click
        // on A. A click on B then leaves the empty set, which means no filter.
        connect(row, &QAbstractButton::clicked, this, [this, tool] {
            QSet<WorkspaceTool> tools = m_navigation.historyTools();
            if (tools.contains(tool))
                tools.remove(tool);
            else
                tools.insert(tool);
            m_navigation.setHistoryTools(tools);
        });
        column->addWidget(row);
        m_rows.append(row);
    }

    column->addWidget(padded(new Hairline(Qt::Horizontal), QMargins(0, 4, 0, 4), this));
    auto *showAll = new Button(showAllTitle(), QString(), TextButtonStyle{});
    showAll->setObjectName(QStringLiteral("showAllTools"));
    connect(showAll, &QAbstractButton::clicked, this, [this] { m_navigation.setHistoryTools({}); });
    auto *showAllBox = new QWidget(this);
    auto *showAllRow = new QHBoxLayout(showAllBox);
    showAllRow->setContentsMargins(10, 0, 10, 0);
    showAllRow->addWidget(showAll);
    showAllRow->addStretch(1);
    // A wrapping widget rather than a nested layout: the loop below calls widget() on each item
    // and would meet null, and the clearing loop above removes only widgets.
    column->addWidget(showAllBox);
    // Shown and laid out now: the open popover shows the new rows in place, not at their first
    // size on a later turn.
    for (int i = 0; i < column->count(); ++i)
        column->itemAt(i)->widget()->show();
    // Activated before adjustSize(), so the new height counts the new rows; the width stays at
    // kWidth.
    column->activate();
    adjustSize();
}

} // namespace velmora
