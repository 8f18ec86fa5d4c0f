#pragma once

#include "settings/settingsservices.h"
#include "workspace/settingscategory.h"
#include "workspace/settingspage.h"

#include <QHash>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace velmora {

class SidebarRow;
class StyledLabel;

// The Settings page: the list of the registered panes with their attention badges, a hairline,
// and the selected pane in a column at most 640 px wide. The selection lives in the navigation;
// the list holds the keyboard focus, and Up and Down move the selection one step (never
// wrapping) and are consumed even at either end. Each pane is built once and kept for the life
// of the page: after the page's first paint the panes not shown yet are built one per turn of the
// event loop, so stepping through the list only shows a built pane; a pane shown again starts at
// its top.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListWidth = 220;
    static constexpr int kPaneMaximumWidth = 640;

    // The panes come from services.attention, the registry every feature adds its panes to.
    explicit SettingsView(const SettingsServices &services, QWidget *parent = nullptr);

    void move(int step);
    // Shows the pane registered under id.
    void select(const QString &id);
    void select(SettingsCategory category) { select(toString(category)); }

    QWidget *list() const { return m_list; }
    SidebarRow *row(const QString &id) const;
    SidebarRow *row(SettingsCategory category) const { return row(toString(category)); }
    QWidget *currentPane() const { return m_pane; }
    // Whether the pane registered under id has been built.
    bool isBuilt(const QString &id) const { return m_built.contains(id); }
    QScrollArea *paneScroll() const { return m_scroll; }
    StyledLabel *paneTitle() const { return m_paneTitle; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class CategoryList;

    // A pane with its title in its own scroll view.
    struct BuiltPane {
        QScrollArea *scroll = nullptr;
        StyledLabel *title = nullptr;
        QWidget *pane = nullptr;
    };

    // The registered panes the list shows, in its order.
    QList<const SettingsPage *> listedPages() const;
    void rebuildRows();
    void showPane();
    BuiltPane build(const QString &id);
    void forget(const QString &id);
    void retranslate();
    void refreshBadges();
    // Builds one listed pane not built yet, and asks for another turn while any is left.
    void buildNextWhileIdle();

    SettingsServices m_services;
    QWidget *m_list;
    QVBoxLayout *m_rowsColumn;
    StyledLabel *m_header;
    // The rows by their pane's id, in the list's order.
    QList<std::pair<QString, SidebarRow *>> m_rows;
    QStackedLayout *m_paneStack;
    QHash<QString, BuiltPane> m_built;
    QScrollArea *m_scroll = nullptr;
    StyledLabel *m_paneTitle = nullptr;
    QWidget *m_pane = nullptr;
    std::optional<QString> m_shown;
    QTimer *m_idleBuild;
};

} // namespace velmora
