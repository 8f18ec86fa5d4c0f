/*
 * Builds the Proofread page from its services: a description with the banner texts and a factory
 * for the panes, and a callback that passes the page's visibility to the session.
 */
#include "tools/proofread/proofreadview.h"

#include "tools/proofread/proofreadpanes.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/proofread/proofreadtext.h"

#include <QPointer>

namespace velmora {

namespace {

TextToolPage::Description describe(const ProofreadView::Services &services) {
    TextToolPage::Description description;
    description.tool = WorkspaceTool::Proofread;
    description.bannerMessage = &ProofreadText::bannerMessage;
    description.bannerLink = &ProofreadText::bannerLink;
    description.makeBody = [services]() -> QWidget * {
        return new ProofreadPanes(*services.session, *services.model, *services.handoff, services.modelMissing);
    };
    return description;
}

} // namespace

ProofreadView::ProofreadView(Services services, QWidget *parent)
    : TextToolPage(
          describe(services),
          [session = QPointer<ProofreadSession>(services.session)](bool visible) {
              // The guarded pointer turns null when the session is destroyed, and the call is then
              // skipped.
              if (session)
                  session->setVisible(visible);
          },
          *services.model, services.workspace, parent) {}

// The cast relies on makeBody above, which creates a ProofreadPanes as the body.
ProofreadPanes *ProofreadView::panes() const {
    return static_cast<ProofreadPanes *>(body());
}

} // namespace velmora
