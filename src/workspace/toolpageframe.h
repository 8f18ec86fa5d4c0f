#pragma once

#include "workspace/toolpageservices.h"
#include "workspace/workspacetool.h"

#include <functional>

class QMenu;

namespace velmora {

class AppNavigation;
class PinnedTools;
class ToolPageHeader;
class ToolRecentSection;

// The parts every tool page is framed with, built the same way for each tool: the header with
// the tool's symbol, name and summary, whose "More" menu holds the pin items and then the
// page's own, and the Recent section at the page's foot.
class ToolPageFrame {
public:
    // The header; its "More" menu is filled now and again each time it opens, so the pin items
    // follow the pinned list. Without pins or navigation the menu holds only the page's items.
    static ToolPageHeader *header(WorkspaceTool tool, PinnedTools *pins, AppNavigation *navigation,
                                  std::function<void(QMenu *)> pageItems = {});
    // The Recent section; none while the workspace gives no History source, cards or navigation.
    static ToolRecentSection *recentSection(WorkspaceTool tool, const ToolPageServices &workspace);
};

} // namespace velmora
