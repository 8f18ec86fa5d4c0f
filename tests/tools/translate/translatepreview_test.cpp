/*
 * Checks that the preview value passed to TextToolPreview::modelSource decides whether the banner
 * shows, while the state and file list behind it keep reporting a ready model.
 */
#include "tools/texttool/texttoolpreview.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TranslatePreviewTest, ThePreviewOfAMissingModelShowsTheBannerOverAReadyOne) {
    const auto ready = [] { return ModelStore::State(ModelStore::State::Kind::Ready); };
    const auto files = []() -> std::optional<QStringList> { return QStringList{"/m/writer.gguf"}; };
    const struct {
        std::optional<QString> preview;
        bool banner;
    } cases[] = {{std::nullopt, false}, {QStringLiteral("missing"), true}, {QStringLiteral("typing"), false}};
    for (const auto &c : cases) {
        TextModelReadiness model(TextToolPreview::modelSource({ready, files}, c.preview));
        // With no preview value the ready source shows through, so no banner.
        EXPECT_EQ(model.showsBanner(), c.banner);
        EXPECT_EQ(model.isReady(), !c.banner);
    }
}
