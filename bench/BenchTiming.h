// Timing helpers every benchmark uses.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// One line "figure  value unit  (limit, ratio)", marked when over its limit.
inline void Report(const char* figure, double value, const char* unit, double limit, const char* limitText,
                   int decimals = 3)
{
    std::printf("%-36s %9.*f %s   (%s, ratio %.3f)%s\n", figure, decimals, value, unit, limitText, value / limit,
                value > limit ? "   OVER" : "");
}

}  // namespace benchtiming
