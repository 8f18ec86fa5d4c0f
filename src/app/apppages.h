#pragma once

#include "workspace/pagefactory.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace velmora {

// The views of the main window's pages, as each feature registers its own. A page nobody
// registered shows the workspace's placeholder. Main thread only.
class AppPages : public PageFactory {
public:
    // Makes the page's view as a child of parent; called each time the page is shown, unless kept.
    using Maker = std::function<QWidget *(QWidget *parent)>;

    // Registers (or replaces) the view of a page.
    void add(const WorkspacePage &page, Maker make);
    bool has(const WorkspacePage &page) const { return m_makers.contains(page); }
    // The page's view, once made, is kept for the window's life and shown again on each visit.
    void keep(const WorkspacePage &page) { m_kept.insert(page); }

    QWidget *createPage(const WorkspacePage &page, QWidget *parent) override;
    bool keepsPage(const WorkspacePage &page) const override { return m_kept.contains(page); }

    // Registers the title-bar button that hides and shows a page's list.
    void addListToggle(const WorkspacePage &page, Maker make);
    QWidget *createListToggle(const WorkspacePage &page, QWidget *parent) override;

private:
    QHash<WorkspacePage, Maker> m_makers;
    QHash<WorkspacePage, Maker> m_listToggles;
    QSet<WorkspacePage> m_kept;
};

} // namespace velmora
