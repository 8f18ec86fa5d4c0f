#include "tools/summarize/summarizeview.h"

#include "tools/summarize/summarizebanner.h"
#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizesession.h"

namespace velmora {

SummarizeView::SummarizeView(Services services, QWidget *parent)
    : TextToolPage({WorkspaceTool::Summarize, &SummarizeBanner::message, &SummarizeBanner::link,
                    [services] {
                        Q_ASSERT(services.handoff);
                        return new SummarizePanes(*services.session, *services.model, *services.handoff);
                    }},
                   *services.session, *services.model, services.workspace, parent) {}

SummarizePanes *SummarizeView::panes() const {
    return static_cast<SummarizePanes *>(body());
}

} // namespace velmora
