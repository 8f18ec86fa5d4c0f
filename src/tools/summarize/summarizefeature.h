#pragma once

#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarystyle.h"
#include "tools/texttool/texttoolfeature.h"

namespace velmora {

// Summarize as the composition root registers it: the kit's text-tool feature with Summarize's
// session, page, History texts and sample states.
class SummarizeFeature : public TextToolFeature {
    Q_OBJECT
public:
    explicit SummarizeFeature(const FeatureServices &services, QObject *parent = nullptr);

    // The sample states' texts ("summarizePreviewState"): a Japanese memo and its summary in
    // the style.
    static TextToolPreview::Samples previewSamples(SummaryStyle style);
    static QString sampleSummary(SummaryStyle style);
    // The look of a sample state: the kit's states, and "short", which chooses the short style.
    static TextToolSession::PreviewLook previewLook(TextToolSession &session, const QString &state);

    SummarizeSession &session() const { return static_cast<SummarizeSession &>(textSession()); }
};

} // namespace velmora
