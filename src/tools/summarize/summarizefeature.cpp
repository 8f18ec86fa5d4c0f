#include "tools/summarize/summarizefeature.h"

#include "tools/summarize/summarizeentrysections.h"
#include "tools/summarize/summarizepreview.h"
#include "tools/summarize/summarizesettings.h"
#include "tools/summarize/summarizeview.h"

#include <QCoreApplication>

namespace velmora {

SummarizeFeature::SummarizeFeature(const FeatureServices &services, QObject *parent)
    : TextToolFeature(
          {.previewState = &kSummarizePreviewState,
           .applyPreview = preview(&SummarizePreview::apply),
           .makePage = page<SummarizeView, SummarizeSession>(),
           .historyPlaceholder =
               [] {
                   return QCoreApplication::translate("Workspace", "Summary failed.",
                                                      "History preview of a Summarize entry without text");
               },
           .makeEntrySections = entrySections<SummarizeEntrySections>(),
           .entrySectionLabels =
               [] {
                   return EntrySectionLabels{
                       QCoreApplication::translate("Summarize", "Original",
                                                   "History entry section with the text that was summarized"),
                       QCoreApplication::translate("Summarize", "Summary", "History entry section with the summary")};
               }},
          std::make_unique<SummarizeSession>(sessionDependencies(services)), services, parent) {}

} // namespace velmora
