/*
 * Builds the parts that tool pages share, joining a tool's texts and symbol to widgets. Neither
 * function gives its widget a parent, so the caller has to place it or own it.
 */
#include "workspace/toolpageframe.h"

#include "ui/toolpageheader.h"
#include "workspace/pinmenuitems.h"
#include "workspace/toolrecentsection.h"

#include <QMenu>

namespace velmora {

ToolPageHeader *ToolPageFrame::header(WorkspaceTool tool, PinnedTools *pins, AppNavigation *navigation,
                                      std::function<void(QMenu *)> pageItems) {
    auto *header = new ToolPageHeader(
        toolSymbol(tool), [tool] { return toolName(tool); }, toolSummary(tool));
    QMenu *more = header->moreMenu();
    // The closure holds pins and navigation as bare pointers, so both must outlive the header.
    // Clearing first keeps a refill from doubling the items, and the connection ends with the
    // header, its context.
    const auto fill = [more, tool, pins, navigation, pageItems = std::move(pageItems)] {
        more->clear();
        if (pins && navigation)
            PinMenuItems::addTo(more, tool, *pins, *navigation);
        if (pageItems)
            pageItems(more);
    };
    QObject::connect(more, &QMenu::aboutToShow, header, fill);
    fill();
    return header;
}

ToolRecentSection *ToolPageFrame::recentSection(WorkspaceTool tool, const ToolPageServices &workspace) {
    if (!workspace.recent || !workspace.cards || !workspace.navigation)
        return nullptr;
    return new ToolRecentSection(tool, *workspace.recent, *workspace.navigation, *workspace.cards);
}

} // namespace velmora
