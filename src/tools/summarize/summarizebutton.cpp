/*
 * Hands the shared run button two functions instead of two finished strings, so each label is
 * translated when the base class calls for it rather than fixed at construction.
 */
#include "tools/summarize/summarizebutton.h"

#include "tools/summarize/summarizesession.h"

#include <QCoreApplication>

namespace velmora {

SummarizeButton::SummarizeButton(SummarizeSession &session, TextModelReadiness &model, QWidget *parent)
    : TextToolRunButton(
          session, model,
          [] { return QCoreApplication::translate("Summarize", "Summarize", "Button that starts a summary"); },
          [] { return QCoreApplication::translate("Summarize", "Stop", "Button that stops a running summary"); },
          parent) {}

} // namespace velmora
