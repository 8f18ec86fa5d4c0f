#pragma once

#include "workspace/workspacetool.h"

#include <QWidget>

class QScrollArea;

namespace velmora {

class AppNavigation;
class HomeShelf;
class Button;
class RecentCardFactory;
class RecentHistorySource;
class StyledLabel;
class ToolRecentEntries;

// The "Recent" shelf at the foot of a tool page: the tool's newest History entries as cards in a
// row that scrolls sideways, and "See all", which opens History on this tool. Shown only while
// there is an entry; it loads when its page is built and again whenever History changes.
class ToolRecentSection : public QWidget {
    Q_OBJECT
public:
    ToolRecentSection(WorkspaceTool tool, RecentHistorySource &source, AppNavigation &navigation,
                      RecentCardFactory &cards, QWidget *parent = nullptr);

    ToolRecentEntries *entries() const { return m_entries; }
    HomeShelf *shelf() const { return m_shelf; }
    StyledLabel *title() const;
    Button *seeAllButton() const;
    // The cards shown, in order.
    QList<QWidget *> cards() const;
    // The row of cards, as tall as its tallest card and, while the cards overflow it, its bar.
    QScrollArea *row() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void retranslate();

    WorkspaceTool m_tool;
    RecentCardFactory &m_factory;
    ToolRecentEntries *m_entries;
    HomeShelf *m_shelf;
};

} // namespace velmora
