/*
 * Holds a seeded 64-bit generator to a known sequence, then checks the bounds of its derived draws
 * and that equal seeds repeat.
 */
#include "home/splitmix64.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(SplitMix64, GivesThePublishedSequence) {
    // The reference implementation's first outputs from the seed 1234567.
    SplitMix64 random(1234567);
    // Compared in order and exactly, so any change to the state step or the mixing shows here.
    const std::uint64_t expected[] = {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                      4593380528125082431ULL, 16408922859458223821ULL};
    for (const std::uint64_t value : expected)
        EXPECT_EQ(random.next(), value);
}

TEST(SplitMix64, DrawsStayInTheirRanges) {
    SplitMix64 random(7);
    for (int i = 0; i < 10000; ++i) {
        // The upper bounds are excluded: pick(3) may give 0, 1 or 2, never 3.
        const double u = random.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        const double v = random.uniform(-50, 50);
        ASSERT_GE(v, -50.0);
        ASSERT_LT(v, 50.0);
        const int index = random.pick(3);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
    }
}

TEST(SplitMix64, TheSameSeedGivesTheSameDraws) {
    SplitMix64 a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        // The equal seeds must agree at each step; the third need differ only once.
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
}

} // namespace
