#pragma once
#include <cstdint>

namespace engine {

// xoshiro256** seeded through SplitMix64. Small, fast and the same on every
// platform, so a run repeats exactly from its seed.
class Rng final {
public:
    explicit Rng(std::uint64_t seed = 0) { Seed(seed); }

    // A generator for one (seed, stream, index) triple, e.g. (run seed,
    // generation, individual): results then ignore the thread count.
    static Rng Derive(std::uint64_t seed, std::uint64_t stream, std::uint64_t index)
    {
        std::uint64_t s = seed ^ (0x9E3779B97F4A7C15ull * (stream + 1));
        s = Mix(s) ^ (0xD1B54A32D192ED03ull * (index + 1));
        return Rng(Mix(s));
    }

    void Seed(std::uint64_t seed)
    {
        std::uint64_t x = seed;
        for (auto& s : m_s)
            s = SplitMix(x);
    }

    std::uint64_t Next()
    {
        const std::uint64_t result = Rotl(m_s[1] * 5, 7) * 9;
        const std::uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = Rotl(m_s[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // Uniform in [0, n); n > 0.
    std::uint32_t Below(std::uint32_t n)
    {
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
    }
    bool Chance(double p) { return Uniform() < p; }
    // Standard normal (Box-Muller; one value per call keeps the stream simple).
    double Normal();

    // SplitMix64's finaliser: a well-spread 64-bit value for any input.
    static std::uint64_t Mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t SplitMix(std::uint64_t& x)
    {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        return Mix(z);
    }

    std::uint64_t m_s[4];
};

} // namespace engine
