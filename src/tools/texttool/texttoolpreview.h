#pragma once

#include "workspace/textmodelreadiness.h"

#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// What every text tool's preview states share.
struct TextToolPreview {
    // The writing model as a preview state shows it: "missing" acts out an absent one, any other
    // state (or none) is the real one.
    static TextModelReadiness::Source modelSource(TextModelReadiness::Source real, const std::optional<QString> &state);
    // The writing model of one tool's page under its state "missing": never there, so that page
    // alone shows its banner. None for any other state: the page asks the shared one, as every
    // other page, the hand-off and Dictation's cleanup always do.
    static std::unique_ptr<TextModelReadiness> pageModel(ModelStore &store, const std::optional<QString> &state);
};

} // namespace velmora
