#pragma once

#include "workspace/toolpageservices.h"

namespace velmora {

class Defaults;
class LLMRuntime;
class LocalModels;
class SpellingService;
class TextModelReadiness;
class ToolHandoff;

// The shared services a feature is built with: the settings, the one language-model runtime
// (reached only through the feature's own session), the model stores, the text hand-off and
// what every tool page takes from the workspace, and the one spelling service. Each outlives
// every feature.
struct FeatureServices {
    Defaults *defaults = nullptr;
    LLMRuntime *llm = nullptr;
    LocalModels *models = nullptr;
    TextModelReadiness *textModel = nullptr;
    ToolHandoff *handoff = nullptr;
    ToolPageServices workspace;
    SpellingService *spelling = nullptr;
};

} // namespace velmora
