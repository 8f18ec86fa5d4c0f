/*
 * Turns the name of a preview state into what a page displays: look() fills in texts and flags
 * from the tool's samples, while modelSource() and pageModel() decide which writing model the page
 * sees. Only "missing" affects both sides, giving the sample text together with an absent model.
 */
#include "tools/texttool/texttoolpreview.h"

namespace velmora {

TextToolSession::PreviewLook TextToolPreview::look(const Samples &samples, const QString &state) {
    // Starts out empty, and stays so for an unknown state or for "cut" without a cut sample.
    TextToolSession::PreviewLook look;
    if (state == u"typing" || state == u"missing") {
        look.text = samples.text;
    } else if (state == u"running") {
        look.text = samples.text;
        look.result = samples.partial;
        look.running = true;
    } else if (state == u"done" || state == u"edited") {
        look.text = samples.text;
        look.result = samples.result;
        look.edited = state == u"edited";
    } else if (state == u"cut" && !samples.cut.isEmpty()) {
        look.text = samples.text;
        look.result = samples.cut;
        look.cut = true;
    } else if (state == u"failed") {
        look.text = samples.text;
        look.failed = true;
    } else if (state == u"over") {
        // Two copies of "ab" give "ab", a blank line, "ab" and a blank line; zero copies leave the
        // text empty.
        for (int i = 0; i < samples.overCopies; ++i)
            look.text += samples.text + QStringLiteral("\n\n");
    }
    return look;
}

TextModelReadiness::Source TextToolPreview::modelSource(TextModelReadiness::Source real,
                                                        const std::optional<QString> &state) {
    if (!state || *state != QStringLiteral("missing"))
        return real;
    return {[] { return ModelStore::State(ModelStore::State::Kind::Unavailable); },
            []() -> std::optional<QStringList> { return std::nullopt; }};
}

std::unique_ptr<TextModelReadiness> TextToolPreview::pageModel(ModelStore &store, const std::optional<QString> &state) {
    // Null tells the caller to use the shared model.
    if (!state || *state != QStringLiteral("missing"))
        return nullptr;
    return std::make_unique<TextModelReadiness>(store, modelSource(TextModelReadiness::sourceOf(store), state));
}

} // namespace velmora
