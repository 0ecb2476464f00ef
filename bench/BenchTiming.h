// Timing helpers every benchmark uses.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchtiming {

// Seconds since `start` on the steady clock.
inline double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the runs (the mean of the middle two for an even count).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace benchtiming
