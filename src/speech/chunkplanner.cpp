/*
 * Decides where a recording is split, by giving every possible cut a cost from its chunk's length
 * and the loudness around it. plan handles a whole recording: candidates lists the cuts in order,
 * search finds the cheapest chain through them, and equalSplit steps in when no chain reaches the
 * end. firstCut and firstCutFrom choose just the next cut, for audio that is still growing. The
 * functions share no state, and positions are sample indexes counted from the start of the span or
 * recording they are given.
 */
#include "speech/chunkplanner.h"

#include "core/enumname.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velmora {

bool ChunkPolicy::isValid() const {
    // With the window and soft minimum at least 1, the divisions and steps by them are sound. A
    // hard maximum below the soft minimum would leave no length a first cut could have.
    return energyWindowSamples >= 1 && softMinSamples >= 1 && preferredSamples >= 1 && hardMaxSamples >= softMinSamples;
}

std::optional<BoundaryCandidate::Kind> BoundaryCandidate::kindFromRaw(int raw) {
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Kind(raw);
}

QString BoundaryCandidate::toString(Kind kind) {
    return enumName(kind);
}

std::optional<BoundaryCandidate::Kind> BoundaryCandidate::fromString(const QString &text) {
    return enumFromName<Kind>(text);
}

namespace ChunkPlanner {
namespace {

// Non-finite samples count as full scale (a NaN fails the comparison). No branches, so the
// loops over a window are vectorised.
inline double clampedSquare(float x) {
    const float a = std::fabs(x);
    // Writing the test as a <= 1 sends NaN to 1 as well: 0.5 gives 0.25, while 3.0, infinity and
    // NaN each give 1.
    const double c = a <= 1.0f ? a : 1.0f;
    return c * c;
}

void requirePolicy(const ChunkPolicy &policy) {
    if (!policy.isValid())
        throw std::invalid_argument("chunk policy out of range");
}

int raw(BoundaryCandidate::Kind kind) {
    return int(kind);
}

// The cost of a chunk of length length that ends at candidate. Short-chunk terms apply only in
// the search; finalChunk adds the extra penalty for a short last chunk.
double cutCost(qint64 length, const BoundaryCandidate &candidate, const ChunkPolicy &policy, bool shortTerms,
               bool finalChunk) {
    const double preferred = double(policy.preferredSamples);
    // The length term is 2u² + 2: a chunk of the preferred length costs 2, one twice as long 4.
    // The constant 2 is paid per chunk, so extra cuts must earn their place.
    const double u = (double(length) - preferred) / preferred;
    double base = u * (u + u) + 2;
    if (shortTerms && length < policy.softMinSamples) {
        const double softMin = double(policy.softMinSamples);
        // The penalty grows with the square of the shortfall. At half the soft minimum o is 0.5,
        // which adds 5, and a final chunk that short pays another 7.5.
        const double o = (softMin - double(length)) / softMin;
        base = base + o * (o * 20);
        if (finalChunk)
            base = o * (o * 30) + base;
    }
    const double rms = double(candidate.rms);
    switch (candidate.kind) {
    case BoundaryCandidate::Kind::Start:
    case BoundaryCandidate::Kind::End: return base;
    // A cut outside a known pause pays a flat 6 on top of its loudness, so a pause usually wins at
    // similar lengths.
    case BoundaryCandidate::Kind::Energy: return (rms + rms) + (base + 6);
    case BoundaryCandidate::Kind::Pause:
        // Longer pauses cost less: one of exactly the minimum length adds 0.5, one twice as long
        // 0.25. The floor of 1 keeps the division from meeting zero.
        return ((double(policy.minPauseSamples) / double(std::max<qint64>(candidate.pauseSamples, 1))) * 0.5) +
               ((rms + rms) + base);
    }
    return base;
}

// The first regular candidate a first cut may fall on.
qint64 firstCutCandidate(const ChunkPolicy &policy) {
    const qint64 w = policy.energyWindowSamples;
    // Rounds the soft minimum up to a multiple of the window: with 10 and a window of 4, the first
    // candidate is 12.
    return (policy.softMinSamples + w - 1) / w * w;
}

// The regular candidate at p (0 < p < n) of a recording of n samples, of which samples holds
// those from `from` on: the loudness of the window around it.
BoundaryCandidate energyCandidate(std::span<const float> samples, qint64 from, qint64 n, qint64 p, qint64 window) {
    const qint64 start = std::max<qint64>(p - window / 2, 0);
    const qint64 end = std::min(start + window, n);
    // Window positions count from the start of the recording; subtracting from turns them into
    // indexes of the span. Dividing by the real width keeps a window cut short at the end
    // comparable with full ones.
    const float rms = float(std::sqrt(windowEnergy(samples, start - from, end - from) / double(end - start)));
    return {p, BoundaryCandidate::Kind::Energy, 0, rms};
}

// The pause candidates, by position, the first of those at one position.
std::vector<BoundaryCandidate> pauseCandidates(std::span<const float> samples, const std::vector<SampleRange> &pauses,
                                               qint64 minPause, qint64 energyWindow) {
    const qint64 n = qint64(samples.size());
    std::vector<BoundaryCandidate> list;
    for (const SampleRange &pause : pauses) {
        const qint64 lo = std::min(pause.lower, n);
        const qint64 hi = std::min(pause.upper, n);
        // Skips a pause that starts at or beyond the end of the samples, or is too short once
        // clipped to them.
        if (!(pause.lower < hi) || hi - lo < minPause)
            continue;
        const auto [centre, rms] = quietestWindowCentre(samples, lo, hi, energyWindow);
        // A cut at 0 or n would leave an empty chunk on one side.
        if (centre >= 1 && centre < n)
            list.push_back({centre, BoundaryCandidate::Kind::Pause, hi - lo, rms});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const BoundaryCandidate &a, const BoundaryCandidate &b) { return a.sample < b.sample; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const BoundaryCandidate &a, const BoundaryCandidate &b) { return a.sample == b.sample; }),
               list.end());
    return list;
}

// The first cut of a recording of n samples, over the hard maximum, of which samples holds those
// from `from` on (from at most firstCutStart): the cheapest candidate from the soft minimum to
// the hard maximum, walked by position, a pause taking the place of the regular candidate at
// its position; of equal costs the earlier kind wins, then the earlier position.
qint64 cheapestFirstCut(std::span<const float> samples, qint64 from, const std::vector<BoundaryCandidate> &pauses,
                        const ChunkPolicy &policy) {
    const qint64 n = from + qint64(samples.size());
    std::optional<BoundaryCandidate> best;
    double bestCost = 0;
    const auto weigh = [&](const BoundaryCandidate &c) {
        if (c.sample < policy.softMinSamples || c.sample > policy.hardMaxSamples)
            return;
        const double cost = cutCost(c.sample, c, policy, false, false);
        // Positions are walked in ascending order, so on equal cost and kind the strict
        // comparisons keep the earlier one.
        if (!best || cost < bestCost || (cost == bestCost && raw(c.kind) < raw(best->kind))) {
            best = c;
            bestCost = cost;
        }
    };
    auto pause = pauses.begin();
    for (qint64 p = firstCutCandidate(policy); p <= policy.hardMaxSamples; p += policy.energyWindowSamples) {
        bool paused = false;
        // Weighs the pauses up to p before p itself, so candidates are met in order of position.
        // Positions in pauses are unique, so paused is true just when the last one weighed lies on
        // p.
        for (; pause != pauses.end() && pause->sample <= p; ++pause) {
            weigh(*pause);
            paused = pause->sample == p;
        }
        if (!paused)
            weigh(energyCandidate(samples, from, n, p, policy.energyWindowSamples));
    }
    // Pauses may still lie between the last multiple of the window and the hard maximum; weigh
    // rejects those beyond it.
    for (; pause != pauses.end(); ++pause)
        weigh(*pause);
    // There may be no candidate at all: with a soft minimum of 10, a hard maximum of 11 and a
    // window of 4, the first regular one is 12. The cut then falls on the hard maximum.
    return best ? best->sample : policy.hardMaxSamples;
}

} // namespace

double windowEnergy(std::span<const float> samples, qint64 start, qint64 end) {
    if (end < start || start < 0 || end > qint64(samples.size()))
        throw std::invalid_argument("window out of range");
    // Eight running sums, so no addition waits on the one before. Their order depends on the
    // window alone, so a window has the same energy whichever buffer it is read from.
    constexpr qint64 kLanes = 8;
    double lanes[kLanes] = {};
    const float *p = samples.data() + start;
    const qint64 n = end - start;
    qint64 i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (qint64 k = 0; k < kLanes; ++k)
            lanes[k] += clampedSquare(p[i + k]);
    }
    // i keeps counting from the full blocks, so each leftover sample goes to the lane its index in
    // the window gives.
    for (; i < n; ++i)
        lanes[i % kLanes] += clampedSquare(p[i]);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

std::pair<qint64, float> quietestWindowCentre(std::span<const float> samples, qint64 start, qint64 end, qint64 width) {
    // A range narrower than width is measured as one window, and the loop below does not run.
    const qint64 w = std::max<qint64>(std::min(end - start, width), 1);
    double best = windowEnergy(samples, start, start + w);
    double running = best;
    qint64 bestStart = start;
    const float *p = samples.data();
    for (qint64 i = start; i < end - w; ++i) {
        // Sliding by one sample drops the one that leaves and adds the one that enters, so the
        // cost does not grow with the width. For the range 100 to 200 and width 20, starts run
        // from 100 to 180 and centres from 110 to 190.
        running = (running - clampedSquare(p[i])) + clampedSquare(p[i + w]);
        // The strict comparison keeps the earliest of equally quiet windows.
        if (running < best) {
            best = running;
            bestStart = i + 1;
        }
    }
    const qint64 centre = bestStart + w / 2;
    // Rounding in the running sum can take it slightly below zero, where the square root would
    // give NaN.
    const float rms = best <= 0 ? 0.0f : float(std::sqrt(best / double(w)));
    return {centre, rms};
}

// Builds the ordered list that search needs, from 0 to n, with one candidate per position. Empty
// samples give a single entry, which search refuses; plan returns before that.
std::vector<BoundaryCandidate> candidates(std::span<const float> samples, const std::vector<SampleRange> &pauses,
                                          qint64 minPause, qint64 energyWindow) {
    if (energyWindow <= 0)
        throw std::invalid_argument("energy window of 0");
    using Kind = BoundaryCandidate::Kind;
    const qint64 n = qint64(samples.size());
    std::vector<BoundaryCandidate> list;
    list.reserve(size_t(n / energyWindow) + pauses.size() + 2);
    list.push_back({0, Kind::Start, 0, 0});
    for (const BoundaryCandidate &pause : pauseCandidates(samples, pauses, minPause, energyWindow))
        list.push_back(pause);
    for (qint64 p = energyWindow; p < n; p += energyWindow)
        list.push_back(energyCandidate(samples, 0, n, p, energyWindow));

    list.push_back({n, Kind::End, 0, 0});

    std::stable_sort(list.begin(), list.end(), [](const BoundaryCandidate &a, const BoundaryCandidate &b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        // At a shared position the lower kind comes first, and it is the one std::unique keeps.
        return raw(a.kind) < raw(b.kind);
    });
    auto last = std::unique(list.begin(), list.end(), [](const BoundaryCandidate &a, const BoundaryCandidate &b) {
        return a.sample == b.sample;
    });
    list.erase(last, list.end());
    return list;
}

std::optional<SampleRange> firstCut(std::span<const float> samples, const std::vector<SampleRange> &pauses,
                                    const ChunkPolicy &policy) {
    requirePolicy(policy);
    const qint64 n = qint64(samples.size());
    if (n == 0)
        return std::nullopt;
    // What fits in one chunk is taken whole, without looking for a quiet point.
    if (n <= policy.hardMaxSamples)
        return SampleRange{0, n};

    return SampleRange{
        0,
        cheapestFirstCut(samples, 0,
                         pauseCandidates(samples, pauses, policy.minPauseSamples, policy.energyWindowSamples), policy)};
}

qint64 firstCutReach(const ChunkPolicy &policy) {
    requirePolicy(policy);
    // The last candidate it weighs lies at or before the longest chunk, and its window ends at
    // most one window further.
    return policy.hardMaxSamples + policy.energyWindowSamples;
}

// The earliest sample a first cut looks at, so that a caller need not load what comes before. With
// a soft minimum of 10 and a window of 4 the first candidate is 12, and its window starts at 10.
qint64 firstCutStart(const ChunkPolicy &policy) {
    requirePolicy(policy);
    return std::max<qint64>(firstCutCandidate(policy) - policy.energyWindowSamples / 2, 0);
}

std::optional<SampleRange> firstCutFrom(std::span<const float> tail, qint64 from, const ChunkPolicy &policy) {
    // A later start would make the first window begin before the span. The call to firstCutStart
    // also checks the policy.
    if (from < 0 || from > firstCutStart(policy))
        throw std::invalid_argument("first cut from beyond its first window");
    // The skipped samples count towards the length, so the hard maximum is compared with the whole
    // recording and the cut is measured from its start, not from the tail's.
    const qint64 n = from + qint64(tail.size());
    if (n == 0)
        return std::nullopt;
    if (n <= policy.hardMaxSamples)
        return SampleRange{0, n};
    return SampleRange{0, cheapestFirstCut(tail, from, {}, policy)};
}

// Finds the cheapest chain of cuts from the first candidate to the last, by working out the best
// way to reach each one from those before it. The list must ascend by position, as candidates
// returns it. The result includes both ends, and is none when the last candidate cannot be
// reached.
std::optional<std::vector<qint64>> search(const std::vector<BoundaryCandidate> &list, const ChunkPolicy &policy) {
    const size_t k = list.size();
    if (k < 2)
        throw std::invalid_argument("search over fewer than two candidates");
    struct PlanState {
        double cost = std::numeric_limits<double>::infinity();
        qint64 chunks = std::numeric_limits<qint64>::max();
        std::optional<size_t> predecessor;
    };
    std::vector<PlanState> states(k);
    states[0].cost = 0;
    states[0].chunks = 0;

    for (size_t i = 1; i < k; ++i) {
        PlanState &state = states[i];
        const bool finalChunk = i == k - 1;
        // Counts down from i - 1 to 0; testing before the decrement keeps the unsigned index from
        // wrapping.
        for (size_t j = i; j-- > 0;) {
            const qint64 length = list[i].sample - list[j].sample;
            // Going further back only makes the chunk longer, so no earlier candidate can fit
            // either.
            if (length > policy.hardMaxSamples)
                break;
            const PlanState &from = states[j];
            // No chain reaches candidate j, so none can pass through it.
            if (!std::isfinite(from.cost))
                continue;
            const double total = from.cost + cutCost(length, list[i], policy, true, finalChunk);
            const qint64 count = from.chunks + 1;
            // Equal costs go to the chain with fewer chunks, then to the earlier predecessor, so
            // the same input gives the same plan.
            const bool take =
                total < state.cost || (total == state.cost && count < state.chunks) ||
                (total == state.cost && count == state.chunks && (!state.predecessor || j < *state.predecessor));
            if (take) {
                state.cost = total;
                state.chunks = count;
                state.predecessor = j;
            }
        }
    }

    // A gap wider than the hard maximum breaks every chain, as when regular candidates lie 50
    // apart, the maximum is 40 and no pause falls between.
    if (!std::isfinite(states[k - 1].cost))
        return std::nullopt;
    std::vector<qint64> boundaries;
    std::optional<size_t> at = k - 1;
    // Follows the predecessors back from the end; the first candidate has none, which ends the
    // walk.
    while (at) {
        boundaries.push_back(list[*at].sample);
        at = states[*at].predecessor;
    }
    std::reverse(boundaries.begin(), boundaries.end());
    return boundaries;
}

std::vector<SampleRange> plan(std::span<const float> samples, const std::vector<SampleRange> &pauses,
                              const ChunkPolicy &policy) {
    requirePolicy(policy);
    const qint64 n = qint64(samples.size());
    if (n == 0)
        return {};
    if (n <= policy.hardMaxSamples)
        return {SampleRange{0, n}};
    const auto boundaries =
        search(candidates(samples, pauses, policy.minPauseSamples, policy.energyWindowSamples), policy);
    // Without a chain of candidates the length limit still holds, at the price of cuts that ignore
    // loudness.
    if (!boundaries)
        return equalSplit(n, policy.hardMaxSamples);
    std::vector<SampleRange> chunks;
    chunks.reserve(boundaries->size());
    // Neighbouring boundaries share their sample, so the chunks cover 0 to n without gaps or
    // overlap.
    for (size_t i = 1; i < boundaries->size(); ++i)
        chunks.push_back({(*boundaries)[i - 1], (*boundaries)[i]});
    return chunks;
}

std::vector<SampleRange> equalSplit(qint64 count, qint64 size) {
    // A size of zero or less would keep start from ever reaching count.
    if (size <= 0)
        throw std::invalid_argument("split size of 0");
    std::vector<SampleRange> chunks;
    // The last chunk takes what is left: 100 samples in pieces of 40 give 0 to 40, 40 to 80 and 80
    // to 100. A count of 0 gives no chunks.
    for (qint64 start = 0; start < count; start += size)
        chunks.push_back({start, std::min(start + size, count)});
    return chunks;
}

} // namespace ChunkPlanner
} // namespace velmora
