/*
 * Pins down where recordings are cut into chunks, using synthetic audio whose best cut can be
 * worked out by hand. Silence and constant levels with quiet stretches give exact positions;
 * seeded noise serves where results are compared with each other or with a limit. The tests go
 * from whole plans and first cuts, which can also be found from part of a recording, down to the
 * steps beneath: candidates, window energy, search and even split. Positions are sample indices,
 * and a range excludes its upper end. Tests that need other figures than the shared policy change
 * a copy.
 */
#include "speech/chunkplanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace velmora;
using Kind = BoundaryCandidate::Kind;

namespace {

std::vector<float> silence(qint64 n) {
    return std::vector<float>(size_t(n), 0.0f);
}

std::vector<float> constant(qint64 n, float value) {
    return std::vector<float>(size_t(n), value);
}

// The seed makes the sequence repeat from run to run, but standard libraries may map generator
// output to floats differently, so no test names an exact cut position for noise. Within 0.8 of
// zero, no sample reaches full scale.
std::vector<float> noise(qint64 n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.8f, 0.8f);
    std::vector<float> out(static_cast<size_t>(n));
    for (auto &s : out)
        s = dist(rng);
    return out;
}

const ChunkPolicy policy = ChunkPolicy::standard();

} // namespace

// Literals in the tests below follow from these figures. 240000, 480000 and 560000 are multiples
// of the 1600 window, so each can be a cut position, and a window reaches 800 samples to either
// side of its position.
TEST(ChunkPlanner, StandardPolicyFigures) {
    EXPECT_EQ(policy.hardMaxSamples, 560000);
    EXPECT_EQ(policy.preferredSamples, 480000);
    EXPECT_EQ(policy.softMinSamples, 240000);
    EXPECT_EQ(policy.minPauseSamples, 3200);
    EXPECT_EQ(policy.energyWindowSamples, 1600);
}

// In silence no position is quieter than another, so length decides. A plan balances its chunks on
// the grid of 1600: half of 700000 is 350000, and the nearest position is 219 * 1600 = 350400. The
// first cut takes the preferred 480000 instead, unless the recording fits in 560000 and stays
// whole.
TEST(ChunkPlanner, PlansOfSilenceMatchTheWorkedExamples) {
    struct Case {
        qint64 samples;
        std::vector<SampleRange> plan;
        std::optional<SampleRange> firstCut;
    };
    const std::vector<Case> cases = {
        {0, {}, std::nullopt},
        {1, {{0, 1}}, SampleRange{0, 1}},
        {560000, {{0, 560000}}, SampleRange{0, 560000}},
        {560001, {{0, 280000}, {280000, 560001}}, SampleRange{0, 480000}},
        {700000, {{0, 350400}, {350400, 700000}}, SampleRange{0, 480000}},
        {800000, {{0, 400000}, {400000, 800000}}, SampleRange{0, 480000}},
        {1100000, {{0, 550400}, {550400, 1100000}}, SampleRange{0, 480000}},
    };
    for (const Case &c : cases) {
        const auto samples = silence(c.samples);
        EXPECT_EQ(ChunkPlanner::plan(samples, {}, policy), c.plan) << c.samples;
        EXPECT_EQ(ChunkPlanner::firstCut(samples, {}, policy), c.firstCut) << c.samples;
    }
}

TEST(ChunkPlanner, PlansCoverEveryRecordingWithinTheHardMaximum) {
    for (qint64 n : {560001LL, 900000LL, 1999999LL, 4800000LL}) {
        const auto samples = noise(n, unsigned(n));
        const auto chunks = ChunkPlanner::plan(samples, {}, policy);
        ASSERT_FALSE(chunks.empty());
        // Carries the end of the previous chunk, so a gap or an overlap shows up as a lower bound
        // that differs.
        qint64 at = 0;
        for (const SampleRange &chunk : chunks) {
            EXPECT_EQ(chunk.lower, at);
            EXPECT_GT(chunk.length(), 0);
            EXPECT_LE(chunk.length(), policy.hardMaxSamples);
            at = chunk.upper;
        }
        EXPECT_EQ(at, n);
    }
}

// These lengths exceed the hard maximum. A recording within it comes back whole and may end below
// the soft minimum, as the one-sample case above does.
TEST(ChunkPlanner, FirstCutStaysBetweenSoftMinimumAndHardMaximum) {
    for (qint64 n : {560001LL, 800000LL, 1500000LL}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            const auto cut = ChunkPlanner::firstCut(noise(n, seed), {}, policy);
            ASSERT_TRUE(cut);
            EXPECT_EQ(cut->lower, 0);
            EXPECT_GE(cut->upper, policy.softMinSamples);
            EXPECT_LE(cut->upper, policy.hardMaxSamples);
        }
    }
}

TEST(ChunkPlanner, TheFirstCutNeedsNoSamplesBeyondItsReach) {
    // Loud audio whose quiet spots make the last candidate before the hard maximum the best cut
    // only when its whole window is seen, against one at the preferred length.
    auto edge = constant(800000, 0.5f);
    // At 480000 the window 479200 ..< 480800 has 900 loud samples of 1600; at 560000 the window
    // 559200 ..< 560800 has 500, so the later position is quieter. Were reading to stop at 560000,
    // that window would keep 800 samples with the same 500 loud, a larger share than 900 of 1600.
    std::fill(edge.begin() + 479200, edge.begin() + 479900, 0.0f);
    std::fill(edge.begin() + 559700, edge.begin() + 560800, 0.0f);
    ChunkPolicy odd = policy;
    // With windows of 1700 the grid misses the hard maximum: the last position within 560500 is
    // 329 * 1700 = 559300.
    odd.hardMaxSamples = 560500;
    odd.energyWindowSamples = 1700;
    struct Case {
        const char *name;
        std::vector<float> samples;
        ChunkPolicy policy;
    };
    const Case cases[] = {
        {"noise", noise(800000, 5), policy},
        {"quiet at the hard maximum", edge, policy},
        {"quiet at the hard maximum, odd windows", edge, odd},
        {"noise, odd windows", noise(900000, 6), odd},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 reach = ChunkPlanner::firstCutReach(c.policy);
        // The recording has to be longer than the reach, or both calls below would see the same
        // samples and prove nothing.
        ASSERT_LT(reach, qint64(c.samples.size()));
        const std::span<const float> all(c.samples);
        EXPECT_EQ(ChunkPlanner::firstCut(all.first(size_t(reach)), {}, c.policy),
                  ChunkPlanner::firstCut(all, {}, c.policy));
    }
    // The quiet spot decides: the cut is there, not at the preferred length.
    EXPECT_EQ(ChunkPlanner::firstCut(edge, {}, policy), (SampleRange{0, 560000}));
}

// Given only the samples from its first window on, the first cut is the one all samples give.
TEST(ChunkPlanner, TheFirstCutNeedsNoSamplesBeforeItsFirstWindow) {
    auto loud = constant(800000, 0.5f);
    // Silent around the first candidate at or after the soft minimum: the cut goes there.
    auto quietFirst = loud;
    // Exactly the window of position 150 * 1600 = 240000, so a tail that began any later would
    // lose part of it.
    std::fill(quietFirst.begin() + 239200, quietFirst.begin() + 240800, 0.0f);
    // Two equally quiet windows either side of the preferred length cost the same.
    auto quietPair = loud;
    // These are the windows of 478400 and 481600, both 1600 away from the preferred 480000, so
    // only the tie rule is left to choose.
    std::fill(quietPair.begin() + 477600, quietPair.begin() + 479200, 0.0f);
    std::fill(quietPair.begin() + 480800, quietPair.begin() + 482400, 0.0f);
    auto damaged = noise(700000, 9);
    // Both bad samples lie between the soft minimum and the hard maximum, inside windows that the
    // first cut compares.
    damaged[400000] = std::numeric_limits<float>::quiet_NaN();
    damaged[520000] = std::numeric_limits<float>::infinity();
    ChunkPolicy odd = policy;
    odd.softMinSamples = 240001;
    odd.hardMaxSamples = 560500;
    odd.energyWindowSamples = 1701;
    // Small enough to follow by hand: the positions are multiples of 2, so only 4 and 6 lie
    // between 3 and 7.
    ChunkPolicy tiny;
    tiny.softMinSamples = 3;
    tiny.preferredSamples = 5;
    tiny.hardMaxSamples = 7;
    tiny.energyWindowSamples = 2;
    struct Case {
        const char *name;
        std::vector<float> samples;
        ChunkPolicy policy;
    };
    const Case cases[] = {
        {"noise", noise(800000, 5), policy},
        {"loud throughout, equal costs", loud, policy},
        {"equal costs, the earlier wins", quietPair, policy},
        {"quiet at the first window", quietFirst, policy},
        {"quiet at the first window, odd windows", quietFirst, odd},
        {"noise, odd windows", noise(900000, 6), odd},
        {"non-finite samples", damaged, policy},
        {"one sample over the hard maximum", noise(560001, 7), policy},
        {"within the hard maximum", noise(500000, 8), policy},
        {"tiny windows", noise(12, 10), tiny},
        {"single sample", noise(1, 11), tiny},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const float> all(c.samples);
        const auto expected = ChunkPlanner::firstCut(all, {}, c.policy);
        // Capped because a very short recording can end before the first window begins, and
        // subspan with an offset past the end is undefined. An offset equal to the length is
        // allowed and gives an empty tail.
        const qint64 start = std::min(ChunkPlanner::firstCutStart(c.policy), qint64(all.size()));
        for (const qint64 from : {qint64(0), start / 2, start})
            EXPECT_EQ(ChunkPlanner::firstCutFrom(all.subspan(size_t(from)), from, c.policy), expected) << from;
    }
    EXPECT_EQ(ChunkPlanner::firstCut(quietFirst, {}, policy), (SampleRange{0, 240000}));
    EXPECT_EQ(ChunkPlanner::firstCut(quietPair, {}, policy), (SampleRange{0, 478400}));
    // Without samples there is nothing to cut, which is no error. A tail that starts one sample
    // too late is one, since the first window could no longer be read in full.
    EXPECT_FALSE(ChunkPlanner::firstCutFrom({}, 0, policy));
    EXPECT_THROW(ChunkPlanner::firstCutFrom(
                     std::span<const float>(loud).subspan(size_t(ChunkPlanner::firstCutStart(policy) + 1)),
                     ChunkPlanner::firstCutStart(policy) + 1, policy),
                 std::invalid_argument);
}

TEST(ChunkPlanner, CutsAtTheQuietestPlace) {
    // Loud audio with one silent stretch: the cut moves there from the preferred length.
    auto samples = constant(800000, 0.5f);
    // Covers the whole window 351200 ..< 352800 of position 220 * 1600 = 352000, while the
    // neighbouring windows take in loud samples. That outweighs lying 128000 samples before the
    // preferred length, and the remaining 448000 fit in one chunk.
    std::fill(samples.begin() + 351000, samples.begin() + 353000, 0.0f);
    EXPECT_EQ(ChunkPlanner::firstCut(samples, {}, policy), (SampleRange{0, 352000}));
    const auto chunks = ChunkPlanner::plan(samples, {}, policy);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], (SampleRange{0, 352000}));
}

TEST(ChunkPlanner, NonFiniteSamplesCountAsFullScale) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and magnitudes above 1 add 1 to the sum of squares, as -1.0 does, so six samples add 1
    // and the 0.5 adds 0.25: 6.25 for one repeat.
    const std::vector<float> odd = {inf, -inf, nan, 2.0f, -3.0f, 0.5f, -1.0f};
    EXPECT_DOUBLE_EQ(ChunkPlanner::windowEnergy(odd, 0, 7), 1 + 1 + 1 + 1 + 1 + 0.25 + 1);
    EXPECT_DOUBLE_EQ(ChunkPlanner::windowEnergy(odd, 3, 3), 0.0);
    std::vector<float> many;
    for (int i = 0; i < 3; ++i)
        many.insert(many.end(), odd.begin(), odd.end());
    EXPECT_DOUBLE_EQ(ChunkPlanner::windowEnergy(many, 0, 21), 3 * 6.25);
    // Starts and ends inside a repeat: samples 5 and 6 add 0.25 and 1, the middle repeat 6.25, and
    // samples 14 to 17 add 4.
    EXPECT_DOUBLE_EQ(ChunkPlanner::windowEnergy(many, 5, 18), 0.25 + 1 + 6.25 + 4);

    // A recording with a burst of bad samples plans like one with full-scale samples there.
    auto bad = silence(900000);
    auto full = silence(900000);
    // The burst covers the window of the preferred 480000, so the first cut has to leave that
    // position for the silence outside.
    for (qint64 i = 470000; i < 500000; ++i) {
        bad[size_t(i)] = (i % 2) ? nan : inf;
        full[size_t(i)] = 1.0f;
    }
    EXPECT_EQ(ChunkPlanner::plan(bad, {}, policy), ChunkPlanner::plan(full, {}, policy));
    EXPECT_EQ(ChunkPlanner::firstCut(bad, {}, policy), ChunkPlanner::firstCut(full, {}, policy));
    EXPECT_NE(ChunkPlanner::firstCut(bad, {}, policy), (SampleRange{0, 480000}));
}

TEST(ChunkPlanner, AWindowHasTheSameEnergyWhereverItIsRead) {
    // The planner reads a window from the whole recording or from a tail that starts anywhere;
    // the cut must not depend on which, so the sum's order follows the window, not the buffer.
    // Loud and faint samples side by side, so adding them in another order rounds differently.
    auto window = noise(1603, 11);
    for (size_t i = 0; i < window.size(); i += 3)
        window[i] *= 1e-3f;
    const double alone = ChunkPlanner::windowEnergy(window, 0, qint64(window.size()));
    EXPECT_GT(alone, 0.0);
    // The neighbours 0.7 and 0.3 would change the sum if the range were off by one. The comparison
    // is exact on purpose: a difference in the last bit could settle a near tie between two cuts
    // differently.
    for (qint64 lead = 1; lead <= 9; ++lead) {
        std::vector<float> placed(size_t(lead), 0.7f);
        placed.insert(placed.end(), window.begin(), window.end());
        placed.push_back(0.3f);
        EXPECT_EQ(ChunkPlanner::windowEnergy(placed, lead, lead + qint64(window.size())), alone) << lead;
    }
}

TEST(ChunkPlanner, WithoutACoveringThePlanSplitsEvenly) {
    ChunkPolicy wide = policy;
    // The window length is also the spacing of the positions. Steps of 600000 exceed the hard
    // maximum of 560000, so search finds no chain of cuts, and the plan falls back to two full
    // chunks and a rest of 80001.
    wide.energyWindowSamples = 600000;
    const auto samples = silence(1200001);
    const auto list = ChunkPlanner::candidates(samples, {}, wide.minPauseSamples, wide.energyWindowSamples);
    std::vector<qint64> positions;
    for (const auto &c : list)
        positions.push_back(c.sample);
    EXPECT_EQ(positions, (std::vector<qint64>{0, 600000, 1200000, 1200001}));
    EXPECT_FALSE(ChunkPlanner::search(list, wide));
    EXPECT_EQ(ChunkPlanner::plan(samples, {}, wide),
              (std::vector<SampleRange>{{0, 560000}, {560000, 1120000}, {1120000, 1200001}}));
}

TEST(ChunkPlanner, APauseWinsOverAnEnergyCandidateAtTheSamePlace) {
    auto samples = constant(800000, 0.5f);
    std::fill(samples.begin() + 396000, samples.begin() + 404000, 0.0f);
    // The pause is placed at the centre of its earliest silent window, 396000 + 800 = 396800,
    // which is also 248 * 1600 on the energy grid. One candidate remains there, with the pause's
    // kind and length.
    const std::vector<SampleRange> pauses = {{396000, 404000}};
    const auto list = ChunkPlanner::candidates(samples, pauses, policy.minPauseSamples, policy.energyWindowSamples);
    ASSERT_EQ(list.size(), 501u); // start, 499 energy positions, end: the pause took one energy position
    const auto at = std::find_if(list.begin(), list.end(), [](const auto &c) { return c.sample == 396800; });
    ASSERT_NE(at, list.end());
    EXPECT_EQ(*at, (BoundaryCandidate{396800, Kind::Pause, 8000, 0.0f}));
    // Position 403200 has a silent window too and lies 6400 nearer the preferred length, yet the
    // cut goes to 396800: being a pause counts for more here.
    EXPECT_EQ(ChunkPlanner::firstCut(samples, pauses, policy), (SampleRange{0, 396800}));
    const auto chunks = ChunkPlanner::plan(samples, pauses, policy);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], (SampleRange{0, 396800}));
}

TEST(ChunkPlanner, UnusablePausesAddNoCandidate) {
    const auto samples = silence(10000);
    const auto plain = ChunkPlanner::candidates(samples, {}, 3200, 1600);
    const std::vector<std::vector<SampleRange>> unusable = {
        {{5000, 8199}},   // shorter than the minimum pause
        {{12000, 20000}}, // beyond the samples
        {{9000, 20000}},  // clipped to 1000 samples
        {{0, 1}},         // too short, centre would be 0
    };
    for (const auto &pauses : unusable)
        EXPECT_EQ(ChunkPlanner::candidates(samples, pauses, 3200, 1600), plain);
    // With no minimum, a pause whose quietest centre is 0 is still refused.
    EXPECT_EQ(ChunkPlanner::candidates(samples, {{0, 1}}, 0, 1600), plain);
    // A usable one is added (at a position that no energy candidate holds).
    const auto with = ChunkPlanner::candidates(samples, {{5000, 8200}}, 3200, 1600);
    // 3200 samples are exactly the minimum, so the limit is inclusive. The centre is 5000 + 800 =
    // 5800, between the grid positions 4800 and 6400.
    EXPECT_EQ(with.size(), plain.size() + 1);
}

TEST(ChunkPlanner, CandidatesAreSortedAndFramed) {
    const auto samples = noise(20000, 7);
    const auto list = ChunkPlanner::candidates(samples, {{7000, 12000}, {15000, 19000}}, 3200, 1600);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.front(), (BoundaryCandidate{0, Kind::Start, 0, 0}));
    EXPECT_EQ(list.back(), (BoundaryCandidate{20000, Kind::End, 0, 0}));
    // Strict order also rules out two candidates at one position.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LT(list[i - 1].sample, list[i].sample);
    // The energy candidate at 1600 measures the window 800 ..< 2400.
    const double energy = ChunkPlanner::windowEnergy(samples, 800, 2400);
    EXPECT_FLOAT_EQ(list[1].rms, float(std::sqrt(energy / 1600)));
}

TEST(ChunkPlanner, QuietestWindowKeepsTheEarliestTie) {
    std::vector<float> samples = {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.9f};
    // Windows 1 ..< 4 and 5 ..< 8 are both silent. The earlier is kept, and its centre is 1 + 3 /
    // 2 = 2 in integer division.
    auto [centre, rms] = ChunkPlanner::quietestWindowCentre(samples, 0, 9, 3);
    EXPECT_EQ(centre, 2); // window 1..<4
    EXPECT_EQ(rms, 0.0f);
    std::tie(centre, rms) = ChunkPlanner::quietestWindowCentre(samples, 3, 9, 100); // narrowed to the range
    // The range holds six samples, so the window shrinks from 100 to 6 and its centre is 3 + 6 / 2
    // = 6.
    EXPECT_EQ(centre, 6);
    EXPECT_FLOAT_EQ(rms, float(std::sqrt((0.25 + 0.81) / 6)));
}

TEST(ChunkPlanner, KindsKeepTheirRawValues) {
    // The raw numbers run from 0 to 3 without a gap, and both number and text lead back to the
    // same kind. A new kind at 4 would have to move the limit checked below.
    for (int raw = 0; raw <= 3; ++raw) {
        ASSERT_TRUE(BoundaryCandidate::kindFromRaw(raw));
        EXPECT_EQ(int(*BoundaryCandidate::kindFromRaw(raw)), raw);
        EXPECT_EQ(BoundaryCandidate::fromString(BoundaryCandidate::toString(Kind(raw))), Kind(raw));
    }
    EXPECT_FALSE(BoundaryCandidate::kindFromRaw(-1));
    EXPECT_FALSE(BoundaryCandidate::kindFromRaw(4));
}

TEST(ChunkPlanner, RefusesProgrammingErrors) {
    const auto samples = silence(600000);
    // Each copy gets one broken figure, so a missing throw points to the check for that figure.
    std::vector<ChunkPolicy> bad(4, policy);
    bad[0].energyWindowSamples = 0;
    bad[1].softMinSamples = 0;
    bad[2].preferredSamples = 0;
    bad[3].hardMaxSamples = bad[3].softMinSamples - 1;
    for (const auto &p : bad) {
        EXPECT_THROW(ChunkPlanner::plan(samples, {}, p), std::invalid_argument);
        // The policy is checked before the samples: with the standard policy, an empty recording
        // gives no cut instead of an error.
        EXPECT_THROW(ChunkPlanner::firstCut({}, {}, p), std::invalid_argument);
    }
    ChunkPolicy noPause = policy;
    noPause.minPauseSamples = -5; // no requirement on this one
    EXPECT_NO_THROW(ChunkPlanner::plan(samples, {}, noPause));
    EXPECT_THROW(ChunkPlanner::equalSplit(10, 0), std::invalid_argument);
    EXPECT_THROW(ChunkPlanner::search({BoundaryCandidate{}}, policy), std::invalid_argument);
    EXPECT_THROW(ChunkPlanner::windowEnergy(samples, 10, 5), std::invalid_argument);
    // Full pieces come first and the last one takes the remainder, 5 here.
    EXPECT_EQ(ChunkPlanner::equalSplit(25, 10), (std::vector<SampleRange>{{0, 10}, {10, 20}, {20, 25}}));
}
