#include "tools/translate/translatefeature.h"

#include "tools/translate/translateentrysections.h"
#include "tools/translate/translatepreview.h"
#include "tools/translate/translatesettings.h"
#include "tools/translate/translateview.h"

#include <QCoreApplication>

namespace velmora {

TranslateFeature::TranslateFeature(const FeatureServices &services, QObject *parent)
    : TextToolFeature(
          {.previewState = &kTranslatePreviewState,
           .applyPreview = preview(&TranslatePreview::apply),
           .makePage = page<TranslateView, TranslateSession>(),
           .historyPlaceholder =
               [] {
                   return QCoreApplication::translate("Workspace", "Translation failed.",
                                                      "History preview of a Translate entry without text");
               },
           .makeEntrySections = entrySections<TranslateEntrySections>(),
           .entrySectionLabels =
               [] {
                   return EntrySectionLabels{
                       QCoreApplication::translate("Translate", "Original",
                                                   "History entry section with the text that was translated"),
                       QCoreApplication::translate("Translate", "Translation",
                                                   "History entry section with the translated text")};
               }},
          std::make_unique<TranslateSession>(sessionDependencies(services)), services, parent) {}

} // namespace velmora
