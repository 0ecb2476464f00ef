// Timing helpers every benchmark uses.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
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

// A new folder of its own under the temporary folder for one benchmark's
// files ("<name>-XXXXXX"); empty when none can be made.
inline std::filesystem::path MakeWorkFolder(const char* name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

// One line "ratio  value ×  (aim under n)", marked when over the aim.
inline void ReportRatio(const char* figure, double value, double floor, double aim)
{
    const double ratio = value / floor;
    std::printf("%-36s %9.1f ×   (aim under %g)%s\n", figure, ratio, aim, ratio > aim ? "   OVER" : "");
}

}  // namespace benchtiming
