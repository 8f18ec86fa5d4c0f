#include "faketextgenerator.h"
#include "llm/modelhold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

struct Sequence {
    const char *name;
    std::vector<bool> steps; // true takes the hold, false releases it
    int holds;
    int releases;
    bool held;
};

class ModelHoldTest : public ::testing::TestWithParam<Sequence> {};

} // namespace

// The model sees one hold for each change from released to held and back, however often the
// owner repeats itself; whatever is held when the owner goes is released then.
TEST_P(ModelHoldTest, PassesOnlyChangesToTheModel) {
    const Sequence &sequence = GetParam();
    FakeTextGenerator model;
    {
        ModelHold hold(&model);
        for (const bool take : sequence.steps)
            hold.set(take);
        EXPECT_EQ(hold.isHeld(), sequence.held);
        EXPECT_EQ(model.holds, sequence.holds);
        EXPECT_EQ(model.releases, sequence.releases);
    }
    EXPECT_EQ(model.releases, model.holds) << "released when it goes";
}

INSTANTIATE_TEST_SUITE_P(Sequences, ModelHoldTest,
                         ::testing::Values(Sequence{"Nothing", {}, 0, 0, false},
                                           Sequence{"ReleaseUnheld", {false, false}, 0, 0, false},
                                           Sequence{"TakeTwice", {true, true}, 1, 0, true},
                                           Sequence{"TakeRelease", {true, false}, 1, 1, false},
                                           Sequence{"ReleaseTwice", {true, false, false}, 1, 1, false},
                                           Sequence{"TakeAgain", {true, false, true, true}, 2, 1, true}),
                         [](const ::testing::TestParamInfo<Sequence> &info) { return std::string(info.param.name); });

TEST(ModelHoldWithoutModel, KeepsItsStateAlone) {
    ModelHold hold;
    hold.take();
    EXPECT_TRUE(hold.isHeld());
    hold.release();
    EXPECT_FALSE(hold.isHeld());
}
