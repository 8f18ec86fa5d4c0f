/*
 * Builds the Summarize page by giving the kit's page a tool, a banner text and a function that
 * makes the body. That function casts the kit's session to SummarizeSession without a check, so
 * the services must carry this tool's session.
 */
#include "tools/summarize/summarizeview.h"

#include "tools/summarize/summarizepanes.h"
#include "tools/summarize/summarizesession.h"

#include <QCoreApplication>

namespace velmora {

SummarizeView::SummarizeView(Services services, QWidget *parent)
    : TextToolPage({WorkspaceTool::Summarize,
                    [] {
                        return QCoreApplication::translate("Summarize", "Summarize needs the writing model.",
                                                           "Banner on the Summarize page");
                    },
                    {},
                    [services] {
                        // The handoff is dereferenced just below; a debug build stops here when
                        // there is none.
                        Q_ASSERT(services.handoff);
                        return new SummarizePanes(static_cast<SummarizeSession &>(*services.session), *services.model,
                                                  *services.handoff);
                    }},
                   *services.session, *services.model, services.workspace, parent) {}

SummarizePanes *SummarizeView::panes() const {
    // Holds because the function given to the base makes a SummarizePanes; another body type would
    // have to change both places.
    return static_cast<SummarizePanes *>(body());
}

} // namespace velmora
