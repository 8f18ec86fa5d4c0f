#pragma once

#include <cstdint>

namespace velmora {

// The published SplitMix64 generator: a 64-bit state advanced by a fixed increment, each step
// scrambled. Cheap, and the same sequence on every machine, so a picture drawn from it is too.
class SplitMix64 {
public:
    explicit constexpr SplitMix64(std::uint64_t seed) : m_state(seed) {}

    constexpr std::uint64_t next() {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A value in [0, 1) from one draw.
    constexpr double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // A value in [low, high) from one draw.
    constexpr double uniform(double low, double high) { return unit() * (high - low) + low; }
    // An index in [0, count) from one draw.
    template <typename Int>
    constexpr Int pick(Int count) {
        return Int(unit() * double(count)) % count;
    }

private:
    std::uint64_t m_state;
};

} // namespace velmora
