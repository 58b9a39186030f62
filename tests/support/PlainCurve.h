#pragma once

#include "Quorvane_analyzer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane_test
{
/** The curve of a vector of bin magnitudes worked out bin by bin, with three
    logarithms per bin: frequency, position, column, merge with the previous
    bin's column, then levels to heights. The yardstick for the readers'
    cached columns, in the tests and the benchmarks. */
inline Quorvane_analyzer::Vertices plain_curve (const std::vector<float>& values, float sample_rate, int width, int height,
                                                float min_db, float max_db, bool fill, float lowest_frequency)
{
    Quorvane_analyzer::Vertices curve;
    const auto n = values.size();
    int previous = -10000;
    for (std::size_t i = 0; i < n; ++i)
    {
        const float f = static_cast<float> (i) * sample_rate * 0.5f / static_cast<float> (n);
        float x = 0.0f;
        if (f != 0.0f)
            x = (std::log (f) - std::log (lowest_frequency)) / (std::log (sample_rate * 0.5f) - std::log (lowest_frequency))
                * static_cast<float> (width);
        const int c = static_cast<int> (x);
        const float v = values[i];
        if (c == previous)
        {
            curve.back().y = std::max (curve.back().y, v);
        }
        else
        {
            if (fill)
                curve.emplace_back (static_cast<float> (c), static_cast<float> (height));
            curve.emplace_back (static_cast<float> (c), v);
            previous = c;
        }
    }

    const float h = static_cast<float> (height);
    for (std::size_t i = fill ? 1 : 0; i < curve.size(); i += fill ? 2 : 1)
    {
        const float v = curve[i].y;
        const float level = v > 0.0f ? std::max (20.0f * std::log10 (v), min_db) : min_db;
        curve[i].y = h - (level - min_db) / (max_db - min_db) * h;
    }
    return curve;
}
} // namespace quorvane_test
