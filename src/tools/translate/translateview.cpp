/*
 * Configures the generic text-tool page for translation, handing it a banner text and a factory
 * that builds the two panes on the given services. session and model are dereferenced right here,
 * so both must be set.
 */
#include "tools/translate/translateview.h"

#include "tools/translate/translatepanes.h"
#include "tools/translate/translatesession.h"

#include <QCoreApplication>

namespace velmora {

TranslateView::TranslateView(Services services, QWidget *parent)
    : TextToolPage({WorkspaceTool::Translate,
                    [] {
                        return QCoreApplication::translate("Translate", "Translate needs the writing model.",
                                                           "Banner on the Translate page");
                    },
                    {},
                    [services] {
                        // The factory holds its own copy of services, independent of the
                        // constructor's parameter. The cast needs the session to be a
                        // TranslateSession.
                        Q_ASSERT(services.handoff);
                        return new TranslatePanes(static_cast<TranslateSession &>(*services.session), *services.model,
                                                  *services.handoff);
                    }},
                   *services.session, *services.model, services.workspace, parent) {}

TranslatePanes *TranslateView::panes() const {
    // The unchecked cast holds because the factory above creates the body as TranslatePanes.
    return static_cast<TranslatePanes *>(body());
}

} // namespace velmora
