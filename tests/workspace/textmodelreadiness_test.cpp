#include "workspace/textmodelreadiness.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(TextModelReadinessTest, TheBannerShowsOnlyForAnAbsentModelAndRunsNeedItsFiles) {
    using Kind = ModelStore::State::Kind;
    const struct {
        ModelStore::State state;
        bool banner;
        bool filesAsked;
    } cases[] = {
        {Kind::Checking, false, true},
        {Kind::Downloading, false, true},
        {Kind::Verifying, false, true},
        {Kind::Ready, false, true},
        {ModelStore::State::failed(ModelFailure::Network), true, false},
        {ModelStore::State::failed(ModelFailure::Space), true, false},
        {Kind::Unavailable, true, false},
        {Kind::Canceled, true, false},
    };
    for (const auto &c : cases) {
        for (bool files : {false, true}) {
            SCOPED_TRACE(c.state.toString().toStdString() + (files ? " with files" : " without files"));
            int asked = 0;
            TextModelReadiness model(TextModelReadiness::Source{[&] { return c.state; },
                                                                [&]() -> std::optional<QStringList> {
                                                                    ++asked;
                                                                    if (!files)
                                                                        return std::nullopt;
                                                                    return QStringList{"/m/writer.gguf"};
                                                                }});
            EXPECT_EQ(model.showsBanner(), c.banner);
            EXPECT_EQ(model.isReady(), c.filesAsked && files);
            EXPECT_EQ(asked > 0, c.filesAsked);
        }
    }
}

TEST(TextModelReadinessTest, AnEmptyListOfFilesIsNotReady) {
    // The hand-off once took any list as ready while the page's button wanted files: both now
    // ask this one answer.
    TextModelReadiness model(
        TextModelReadiness::Source{[] { return ModelStore::State(ModelStore::State::Kind::Ready); },
                                   []() -> std::optional<QStringList> { return QStringList{}; }});
    EXPECT_FALSE(model.isReady());
    EXPECT_FALSE(model.showsBanner());
}
