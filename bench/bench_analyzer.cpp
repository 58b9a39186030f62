// The audio thread's cost of one analyser: process() fed 512-sample blocks at
// 48 kHz with the 40 ms refresh, per second of audio, next to the bare FFTW
// transforms that second needs. "ratio" = process time / bare transform time.

#include "Quorvane_analyzer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
constexpr std::size_t block = 512;
constexpr float rate = 48000.0f;
// 384 blocks = 4.096 s of audio; ticks (each with a transform at 40 ms
// refresh) fall on every fourth block, so exactly 96 transforms.
constexpr int blocks_per_round = 384;
constexpr int transforms_per_round = blocks_per_round / 4;
constexpr double seconds_per_round = blocks_per_round * static_cast<double> (block) / rate;

std::vector<float> make_noise (std::size_t count)
{
    std::mt19937 random (1);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> noise (count);
    for (auto& s : noise)
        s = sample (random);
    return noise;
}

/** The transform alone, as the analyser's helper plans and runs it. */
class Bare_transform
{
public:
    explicit Bare_transform (std::size_t n)
        : input (static_cast<float*> (fftwf_malloc (n * sizeof (float)))),
          output (static_cast<fftwf_complex*> (fftwf_malloc ((n / 2 + 2) * sizeof (fftwf_complex))))
    {
        const std::lock_guard<std::mutex> planner (FftHelper::planner_mutex());
        plan = fftwf_plan_dft_r2c_1d (static_cast<int> (n), input, output, FFTW_ESTIMATE);
    }

    ~Bare_transform()
    {
        {
            const std::lock_guard<std::mutex> planner (FftHelper::planner_mutex());
            fftwf_destroy_plan (plan);
        }
        fftwf_free (input);
        fftwf_free (output);
    }

    void fill (const float* samples, std::size_t n) { std::copy (samples, samples + n, input); }
    void run() { fftwf_execute_dft_r2c (plan, input, output); }
    const fftwf_complex* result() const { return output; }

private:
    float* input;
    fftwf_complex* output;
    fftwf_plan plan = nullptr;
};

using Clock = std::chrono::steady_clock;

void BM_process_per_audio_second (benchmark::State& state)
{
    const auto n = static_cast<std::size_t> (state.range (0));
    const auto noise = make_noise (blocks_per_round * block);

    Quorvane_analyzer analyzer;
    analyzer.sample_rate = rate;
    analyzer.refresh_interval = 0.04f;
    analyzer.set_buffer_size (n);
    for (int b = 0; b < blocks_per_round; ++b) // history at its full size
        analyzer.process (noise.data() + static_cast<std::size_t> (b) * block, block);

    Bare_transform bare (n);
    bare.fill (noise.data(), n);

    double process_seconds = 0.0, transform_seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int b = 0; b < blocks_per_round; ++b)
            analyzer.process (noise.data() + static_cast<std::size_t> (b) * block, block);
        const auto processed = Clock::now();
        for (int t = 0; t < transforms_per_round; ++t)
        {
            bare.run();
            benchmark::DoNotOptimize (bare.result());
        }
        const auto transformed = Clock::now();

        const double p = std::chrono::duration<double> (processed - start).count();
        process_seconds += p;
        transform_seconds += std::chrono::duration<double> (transformed - processed).count();
        state.SetIterationTime (p / seconds_per_round);
    }

    const double rounds = static_cast<double> (state.iterations()) * seconds_per_round;
    state.counters["process_us_per_s"] = process_seconds / rounds * 1e6;
    state.counters["bare_fft_us_per_s"] = transform_seconds / rounds * 1e6;
    state.counters["ratio"] = process_seconds / transform_seconds;
    state.counters["transforms_per_s"] = transforms_per_round / seconds_per_round;
}
} // namespace

BENCHMARK (BM_process_per_audio_second)->Arg (2048)->Arg (16384)->UseManualTime()->Unit (benchmark::kMicrosecond)->MinTime (1.0);

BENCHMARK_MAIN();
