#pragma once

#include "workspace/textmodelreadiness.h"

#include <QString>

#include <optional>

namespace velmora {

// What every text tool's preview states share.
struct TextToolPreview {
    // The writing model as a preview state shows it: "missing" acts out an absent one, any other
    // state (or none) is the real one.
    static TextModelReadiness::Source modelSource(TextModelReadiness::Source real, const std::optional<QString> &state);
};

} // namespace velmora
