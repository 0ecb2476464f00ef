// The numbers a seeded random walk draws (the same on every platform and
// standard library, or a list a failing walk printed, replayed) and the
// seeds and lengths it is asked for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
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

// A number from the environment, `fallback` when it is not set.
inline std::uint64_t WalkNumber(const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// The seeds a walk takes: 1 to `count` (what CI walks), or
// BREVANTA_WALK_SEEDS=first:count.
inline std::vector<std::uint64_t> WalkSeeds(std::uint64_t count)
{
    std::uint64_t first = 1;
    if (const char* text = std::getenv("BREVANTA_WALK_SEEDS"); text && *text) {
        first = std::strtoull(text, nullptr, 10);
        const char* colon = std::strchr(text, ':');
        count = colon ? std::strtoull(colon + 1, nullptr, 10) : 1;
    }
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t n = 0; n < count; ++n)
        seeds.push_back(first + n);
    return seeds;
}

// The action a draw picks from actions of the given weights (`weight`
// members): the same action for the same draw on every platform.
template <class Named>
const Named& PickWeighted(const std::vector<Named>& actions, WalkRandom& random)
{
    int total = 0;
    for (const Named& a : actions)
        total += a.weight;
    int pick = random.Below(total);
    for (const Named& a : actions) {
        if (pick < a.weight)
            return a;
        pick -= a.weight;
    }
    return actions.front();
}

// The action of a name, null when none has it.
template <class Named>
const Named* ActionNamed(const std::vector<Named>& actions, const std::string& name)
{
    for (const Named& a : actions)
        if (name == a.name)
            return &a;
    return nullptr;
}

// Whether the walk takes the actions and replays the cases of faults still
// open (BREVANTA_WALK_KNOWN set).
inline bool WalkKnownFaults()
{
    return std::getenv("BREVANTA_WALK_KNOWN") != nullptr;
}

// One action of a list as a failing walk prints it: its name and draws.
struct ListedAction {
    std::string name;
    std::vector<int> draws;
};

// A list "Name d d; Name d;" read back; what follows "//" on a line is a
// comment.
inline std::vector<ListedAction> ReadWalkList(const std::string& text)
{
    std::vector<ListedAction> actions;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line.substr(0, line.find("//")));
        std::string one;
        while (std::getline(in, one, ';')) {
            std::istringstream words(one);
            ListedAction action;
            if (!(words >> action.name))
                continue;
            for (int v; words >> v;)
                action.draws.push_back(v);
            actions.push_back(std::move(action));
        }
    }
    return actions;
}

// A sequence a walk found, shortened, that replays as a case; one whose
// fault is still open names it and is skipped until then.
struct FoundCase {
    const char* name;
    const char* actions;
    const char* knownAs;  // null once mended
};

inline void PrintTo(const FoundCase& c, std::ostream* out)
{
    *out << c.name;
}

}  // namespace testsupport
