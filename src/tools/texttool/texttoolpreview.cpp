#include "tools/texttool/texttoolpreview.h"

namespace velmora {

TextModelReadiness::Source TextToolPreview::modelSource(TextModelReadiness::Source real,
                                                        const std::optional<QString> &state) {
    if (!state || *state != QStringLiteral("missing"))
        return real;
    return {[] { return ModelStore::State(ModelStore::State::Kind::Unavailable); },
            []() -> std::optional<QStringList> { return std::nullopt; }};
}

std::unique_ptr<TextModelReadiness> TextToolPreview::pageModel(ModelStore &store, const std::optional<QString> &state) {
    if (!state || *state != QStringLiteral("missing"))
        return nullptr;
    return std::make_unique<TextModelReadiness>(store, modelSource(TextModelReadiness::sourceOf(store), state));
}

} // namespace velmora
