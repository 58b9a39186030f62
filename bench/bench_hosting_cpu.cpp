// The CPU share of the threads of a busy session: eight instances of the built
// Quorvane.vst3 processing a live signal in real time, one editor on screen
// showing all sixteen channels. Counters are per cent of one core. Without a
// display of its own the program runs itself again on an X server of its own.

#include "support/HostSession.h"
#include "support/PluginHost.h"

#include <benchmark/benchmark.h>

#include <iostream>

using namespace quorvane_host;

namespace
{
    constexpr double seconds_per_run = 3.0;

    void BM_CpuShareEightInstancesOneEditorAllChannels (benchmark::State& state)
    {
        CpuShares last;

        for (auto _ : state)
        {
            juce::String error;
            last = measure_cpu_shares (seconds_per_run, error);

            if (error.isNotEmpty())
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
        }

        state.counters["audio_total_pct"] = last.audio_total;
        state.counters["audio_per_thread_pct"] = last.audio_per_thread;
        state.counters["message_pct"] = last.message;
        state.counters["render_pct"] = last.render;
        state.counters["all_channels_on"] = last.all_channels_on ? 1.0 : 0.0;
        state.SetLabel (last.describe().toStdString());
    }

    BENCHMARK (BM_CpuShareEightInstancesOneEditorAllChannels)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace

int main (int argc, char** argv)
{
    if (! on_private_display())
    {
        const juce::ScopedJuceInitialiser_GUI juce_initialiser;
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (argv[i]);

        juce::uint32 exit_code = 0;
        std::cout << run_on_a_private_display (arguments, exit_code) << std::flush;
        return (int) exit_code;
    }

    prepare_x_for_threads();
    const juce::ScopedJuceInitialiser_GUI juce_initialiser;

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
