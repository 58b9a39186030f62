// The CPU work of one display frame apart from OpenGL submission, at the
// largest settings: sixteen visible analysers at N = 16384, each giving its
// filled average, its peak hold and its average line, the spectrogram row
// assembled from the averages and written into a 1904 x 900 image, and the
// grid's line lists. It runs the display's own frame steps.
//
// Reported: the time of one frame, and the share of one core that 40 frames a
// second take (the goal: under 5 %).

#include "Quorvane_analyzer.h"
#include "tests/support/DisplayTestAccess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
using Access = quillet::DisplayTestAccess;
using Clock = std::chrono::steady_clock;

constexpr int width = 1904;
constexpr int height = 900;
constexpr double frames_per_second = 40.0;

/** The sixteen shared analysers with live spectra: noise of a different level each. */
void prepare_analyzers()
{
    static const bool prepared = []
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        std::vector<float> block (512);

        for (int a = 0; a < 16; ++a)
        {
            auto& analyzer = shared_analyzers[a];
            analyzer.set_buffer_size (16384);
            const float gain = std::pow (10.0f, -(float) a * 0.2f);

            for (int b = 0; b < 160; ++b)
            {
                for (auto& s : block)
                    s = gain * sample (random);
                analyzer.process (block.data(), block.size());
            }
        }
        return true;
    }();
    benchmark::DoNotOptimize (prepared);
}

/** One 40 ms tick of every analyser (four 512-sample blocks at 44.1 kHz, one
    transform): a frame at 40 a second sees new averages every time. */
void advance_spectra()
{
    static std::mt19937 random (11);
    std::uniform_real_distribution<float> sample (-0.1f, 0.1f);
    std::vector<float> block (512);

    for (auto& analyzer : shared_analyzers)
        for (int b = 0; b < 4; ++b)
        {
            for (auto& s : block)
                s = sample (random);
            analyzer.process (block.data(), block.size());
        }
}

struct Frame
{
    Frame() : image (juce::Image::ARGB, width, height, true)
    {
        settings.width = width;
        settings.height = height;
        settings.visible.set();
        settings.line_mode = false;
        settings.show_peaks = true;
        settings.show_spectrogram = true;
    }

    /** What the render thread computes for one frame before it draws. */
    void run()
    {
        Access::make_grid (settings, solid, dashed);
        Access::make_curves (shared_analyzers, settings, image.getWidth(), curves, row);
        Access::write_spectrogram_row (image, row_index, row);
        benchmark::DoNotOptimize (curves.data());
        benchmark::DoNotOptimize (solid.data());
    }

    Access::Frame_settings settings;
    std::vector<Access::Curve> curves;
    Access::Spectrogram_row row;
    Access::Vertices solid, dashed;
    juce::Image image;
    int row_index = 0;
};

void report (benchmark::State& state, double seconds)
{
    const auto per_frame = seconds / (double) state.iterations();
    state.counters["frame_ms"] = per_frame * 1000.0;
    state.counters["core_percent_at_40fps"] = per_frame * frames_per_second * 100.0;
}

/** Every frame after a tick of every analyser: the usual case at 40 frames a
    second. */
void BM_frame_cpu_new_spectra (benchmark::State& state)
{
    prepare_analyzers();
    Frame frame;
    double seconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        advance_spectra();
        state.ResumeTiming();

        const auto start = Clock::now();
        frame.run();
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
    }

    report (state, seconds);
}

/** The same spectra frame after frame, as between ticks at higher frame rates. */
void BM_frame_cpu_same_spectra (benchmark::State& state)
{
    prepare_analyzers();
    Frame frame;
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        frame.run();
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
    }

    report (state, seconds);
}

BENCHMARK (BM_frame_cpu_new_spectra)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_frame_cpu_same_spectra)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
