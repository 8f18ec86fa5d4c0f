#pragma once

#include "tools/texttool/texttoolfeature.h"
#include "tools/translate/translatesession.h"

namespace velmora {

// Translate as the composition root registers it: the kit's text-tool feature with Translate's
// session, page, History texts and sample states.
class TranslateFeature : public TextToolFeature {
    Q_OBJECT
public:
    explicit TranslateFeature(const FeatureServices &services, QObject *parent = nullptr);

    // The sample states' texts ("translatePreviewState"): a Japanese mail and its English
    // translation.
    static TextToolPreview::Samples previewSamples();

    TranslateSession &session() const { return static_cast<TranslateSession &>(textSession()); }
};

} // namespace velmora
