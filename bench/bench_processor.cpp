// Eight stereo instances at the largest transform, 512-sample blocks at 48 kHz:
// the processBlock CPU time per second of audio, as a share of one core.

#include "PluginProcessor.h"
#include "Quorvane_analyzer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sample_rate = 48000.0;
constexpr int block = 512;
constexpr int blocks_per_second = (int) (sample_rate / block);

void EightStereoInstancesOneSecondOfAudio (benchmark::State& state)
{
    const auto fft_size = (size_t) state.range (0);

    for (auto& a : shared_analyzers)
    {
        a.set_buffer_size (fft_size);
        a.sample_rate = (float) sample_rate;
    }

    std::vector<std::unique_ptr<QuorvaneAudioProcessor>> instances;
    for (int i = 0; i < 8; ++i)
    {
        instances.push_back (std::make_unique<QuorvaneAudioProcessor>());
        instances.back()->prepareToPlay (sample_rate, block);
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample (c, i, std::sin ((float) i * 0.07f * (float) (c + 1)) * 0.5f + random.nextFloat() * 0.01f);

    juce::MidiBuffer midi;

    // Fill the histories first so every second below carries its transforms.
    for (int b = 0; b < blocks_per_second; ++b)
        for (auto& p : instances)
            p->processBlock (buffer, midi);

    for (auto _ : state)
        for (int b = 0; b < blocks_per_second; ++b)
            for (auto& p : instances)
                p->processBlock (buffer, midi);

    // Each iteration is one second of audio for all eight instances, so the
    // time per iteration over one second is the share of a core.
    state.counters["core_percent"] = benchmark::Counter (0.01, benchmark::Counter::kIsIterationInvariantRate
                                                                 | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (EightStereoInstancesOneSecondOfAudio)->Arg (2048)->Arg (16384)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
