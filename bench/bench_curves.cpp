// One frame's curve extraction at the largest settings: 16 analysers at
// N = 16384, each giving the filled average, the peak hold and the average
// line, 1904 pixels wide. The shipped readers (columns cached) run next to the
// same 48 curves made with the column formula evaluated for every bin.

#include "Quorvane_analyzer.h"
#include "tests/support/PlainCurve.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Vertices = Quorvane_analyzer::Vertices;

constexpr int width = 1904;
constexpr int height = 560;
constexpr float min_db = -192.0f;
constexpr float max_db = -12.0f;
constexpr float lowest_frequency = 10.0f;

/** The curve algorithm bin by bin: three logarithms per bin, every frame. */
Vertices per_bin_curve (const std::vector<float>& values, float sample_rate, bool fill)
{
    return quorvane_test::plain_curve (values, sample_rate, width, height, min_db, max_db, fill, lowest_frequency);
}

/** Sixteen analysers with live spectra: noise of a different level each. */
struct Frame
{
    Frame()
    {
        std::mt19937 random (3);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        std::vector<float> block (512);
        for (std::size_t a = 0; a < analyzers.size(); ++a)
        {
            auto& analyzer = analyzers[a];
            analyzer.set_buffer_size (16384);
            const float gain = std::pow (10.0f, -static_cast<float> (a) * 0.25f);
            for (int b = 0; b < 120; ++b)
            {
                for (auto& s : block)
                    s = gain * sample (random);
                analyzer.process (block.data(), block.size());
            }
            averaged[a] = analyzer.get_averaged_magnitudes();
            peaks[a] = analyzer.get_peak_magnitudes();
        }
    }

    std::array<Quorvane_analyzer, 16> analyzers;
    std::array<std::vector<float>, 16> averaged, peaks;
};

Frame& frame()
{
    static Frame f;
    return f;
}

/** True when the readers give exactly the per-bin formula's curves for the
    analysers' present spectra. */
bool outputs_identical()
{
    auto& f = frame();
    const auto same = [] (const Vertices& cached, const Vertices& plain) {
        return ! cached.empty() && cached.size() == plain.size()
               && std::memcmp (cached.data(), plain.data(), cached.size() * sizeof (cached[0])) == 0;
    };
    for (auto& analyzer : f.analyzers)
    {
        const auto averaged = analyzer.get_averaged_magnitudes();
        const auto peaks = analyzer.get_peak_magnitudes();
        const float rate = analyzer.sample_rate;
        if (! same (analyzer.get_average_curve (width, height, min_db, max_db, true, lowest_frequency), per_bin_curve (averaged, rate, true))
            || ! same (analyzer.get_peaks_curve (width, height, min_db, max_db, lowest_frequency), per_bin_curve (peaks, rate, false))
            || ! same (analyzer.get_average_curve (width, height, min_db, max_db, false, lowest_frequency), per_bin_curve (averaged, rate, false)))
            return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

void per_bin_frame()
{
    auto& f = frame();
    for (std::size_t a = 0; a < f.analyzers.size(); ++a)
    {
        const float rate = f.analyzers[a].sample_rate;
        benchmark::DoNotOptimize (per_bin_curve (f.averaged[a], rate, true));
        benchmark::DoNotOptimize (per_bin_curve (f.peaks[a], rate, false));
        benchmark::DoNotOptimize (per_bin_curve (f.averaged[a], rate, false));
    }
}

std::size_t cached_frame()
{
    std::size_t points = 0;
    for (auto& analyzer : frame().analyzers)
    {
        const auto filled = analyzer.get_average_curve (width, height, min_db, max_db, true, lowest_frequency);
        const auto peak = analyzer.get_peaks_curve (width, height, min_db, max_db, lowest_frequency);
        const auto line = analyzer.get_average_curve (width, height, min_db, max_db, false, lowest_frequency);
        points += filled.size() + peak.size() + line.size();
        benchmark::DoNotOptimize (filled.data());
        benchmark::DoNotOptimize (peak.data());
        benchmark::DoNotOptimize (line.data());
    }
    return points;
}

/** The per-bin frame's time in this process, for the speed-up counters. */
double per_bin_frame_seconds()
{
    static const double seconds = [] {
        per_bin_frame();
        const auto start = Clock::now();
        constexpr int frames = 20;
        for (int i = 0; i < frames; ++i)
            per_bin_frame();
        return std::chrono::duration<double> (Clock::now() - start).count() / frames;
    }();
    return seconds;
}

/** One 40 ms tick (with its transform) on every analyser: new averages, and
    peaks wherever the new spectrum rises above the held one. */
void advance_spectra()
{
    static std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> block (512);
    for (auto& analyzer : frame().analyzers)
        for (int b = 0; b < 4; ++b)
        {
            for (auto& s : block)
                s = 0.1f * sample (random);
            analyzer.process (block.data(), block.size());
        }
}

void BM_48_curves_per_bin_formula (benchmark::State& state)
{
    if (! outputs_identical())
    {
        state.SkipWithError ("cached and per-bin curves differ");
        return;
    }
    for (auto _ : state)
        per_bin_frame();
}

/** The same frame drawn again and again, as the display does between ticks. */
void BM_48_curves_cached_columns (benchmark::State& state)
{
    if (! outputs_identical())
    {
        state.SkipWithError ("cached and per-bin curves differ");
        return;
    }
    const double per_bin = per_bin_frame_seconds();
    double seconds = 0.0;
    std::size_t points = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        points = cached_frame();
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
    }
    state.counters["points_per_frame"] = static_cast<double> (points);
    state.counters["speedup"] = per_bin / (seconds / static_cast<double> (state.iterations()));
}

/** Every frame after a tick of every analyser: no average repeats from the
    previous frame. */
void BM_48_curves_cached_columns_new_spectra (benchmark::State& state)
{
    const double per_bin = per_bin_frame_seconds();
    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        advance_spectra();
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize (cached_frame());
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
    }
    if (! outputs_identical())
        state.SkipWithError ("cached and per-bin curves differ");
    state.counters["speedup"] = per_bin / (seconds / static_cast<double> (state.iterations()));
}
} // namespace

BENCHMARK (BM_48_curves_per_bin_formula)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (BM_48_curves_cached_columns)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (BM_48_curves_cached_columns_new_spectra)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

BENCHMARK_MAIN();
