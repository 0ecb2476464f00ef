// The numbers a seeded random walk draws: the same on every platform and
// standard library, or a list a failing walk printed, replayed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport {

// splitmix64: the same numbers on every platform and standard library.
class WalkRandom {
public:
    explicit WalkRandom(std::uint64_t seed) : m_state(seed) {}
    int Below(int n)
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return n <= 1 ? 0 : static_cast<int>(z % static_cast<std::uint64_t>(n));
    }

private:
    std::uint64_t m_state;
};

// Where an action's numbers come from: the generator, or a list replayed.
class Draws {
public:
    explicit Draws(WalkRandom* random) : m_random(random) {}
    explicit Draws(std::vector<int> replay) : m_replay(std::move(replay)) {}
    int Below(int n)
    {
        int value = 0;
        if (m_random)
            value = m_random->Below(n);
        else if (m_next < m_replay.size())
            value = std::min(std::max(m_replay[m_next++], 0), n <= 0 ? 0 : n - 1);
        m_taken.push_back(value);
        return value;
    }
    const std::vector<int>& Taken() const { return m_taken; }

private:
    WalkRandom* m_random = nullptr;
    std::vector<int> m_replay;
    std::size_t m_next = 0;
    std::vector<int> m_taken;
};

}  // namespace testsupport
