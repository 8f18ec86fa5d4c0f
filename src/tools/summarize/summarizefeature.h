#pragma once

#include "tools/summarize/summarizesession.h"
#include "tools/texttool/texttoolfeature.h"

namespace velmora {

// Summarize as the composition root registers it: the kit's text-tool feature with Summarize's
// session, page, History texts and sample states.
class SummarizeFeature : public TextToolFeature {
    Q_OBJECT
public:
    explicit SummarizeFeature(const FeatureServices &services, QObject *parent = nullptr);

    SummarizeSession &session() const { return static_cast<SummarizeSession &>(textSession()); }
};

} // namespace velmora
