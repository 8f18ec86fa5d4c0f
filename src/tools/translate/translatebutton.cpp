/*
 * Supplies the kit's run button with Translate's two labels, passed as functions so that each call
 * looks the text up again in the "Translate" table.
 */
#include "tools/translate/translatebutton.h"

#include "tools/translate/translatesession.h"

#include <QCoreApplication>

namespace velmora {

TranslateButton::TranslateButton(TranslateSession &session, TextModelReadiness &model, QWidget *parent)
    : TextToolRunButton(
          session, model,
          [] { return QCoreApplication::translate("Translate", "Translate", "Button that starts a translation"); },
          [] { return QCoreApplication::translate("Translate", "Stop", "Button that stops a running translation"); },
          parent) {}

} // namespace velmora
