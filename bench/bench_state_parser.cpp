// What restoring a state costs: the product's setStateInformation on its own
// state document, and a preset load (the file read from the presets folder,
// then restored). Beside them, the framework's part of that work (the bytes
// read as text and parsed as a document) through the parser as packaged and
// as we patch it, timed in turns within one run, so that the patch's cost
// reads as a ratio: mended_over_packaged (the goal: at most 1.1).

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

extern "C" int quorvane_probe_parse_packaged (const void* data, size_t size);
extern "C" int quorvane_probe_parse_mended (const void* data, size_t size);

namespace
{
struct Subject
{
    Subject()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.getStateInformation (state);

        // A preset as the preset bar saves one: the current state document.
        PresetManager::getInstance()->save_preset ("Bench/Restore", state);
        preset = PresetManager::getInstance()->load_preset ("Bench/Restore");
    }

    QuorvaneAudioProcessor processor;
    juce::MemoryBlock state, preset;
};

// Made on first use and let go before the framework shuts down.
std::unique_ptr<Subject> the_subject;

Subject& subject()
{
    if (the_subject == nullptr)
        the_subject = std::make_unique<Subject>();
    return *the_subject;
}

void SetStateInformation (benchmark::State& st)
{
    auto& s = subject();
    for (auto _ : st)
        s.processor.setStateInformation (s.state.getData(), (int) s.state.getSize());
    st.counters["bytes"] = (double) s.state.getSize();
}

void PresetLoad (benchmark::State& st)
{
    auto& s = subject();
    for (auto _ : st)
    {
        const auto data = PresetManager::getInstance()->load_preset ("Bench/Restore");
        s.processor.setStateInformation (data.getData(), (int) data.getSize());
    }
}

// Each iteration parses the document with both builds, in alternating order,
// and times each on its own.
void ParserPackagedAgainstMended (benchmark::State& st)
{
    auto& s = subject();
    const auto& document = st.range (0) == 0 ? s.state : s.preset;
    using Clock = std::chrono::steady_clock;
    double packaged = 0, mended = 0;
    bool packaged_first = true;

    const auto time = [&] (auto parse)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize (parse (document.getData(), document.getSize()));
        return std::chrono::duration<double> (Clock::now() - start).count();
    };

    if (quorvane_probe_parse_packaged (document.getData(), document.getSize()) < 1
        || quorvane_probe_parse_mended (document.getData(), document.getSize()) < 1)
    {
        st.SkipWithError ("the document does not parse");
        return;
    }

    for (auto _ : st)
    {
        if (packaged_first)
        {
            packaged += time (quorvane_probe_parse_packaged);
            mended += time (quorvane_probe_parse_mended);
        }
        else
        {
            mended += time (quorvane_probe_parse_mended);
            packaged += time (quorvane_probe_parse_packaged);
        }
        packaged_first = ! packaged_first;
    }

    const auto n = (double) st.iterations();
    st.counters["packaged_us"] = packaged / n * 1e6;
    st.counters["mended_us"] = mended / n * 1e6;
    st.counters["mended_over_packaged"] = mended / packaged;
}
} // namespace

BENCHMARK (SetStateInformation)->Unit (benchmark::kMicrosecond);
BENCHMARK (PresetLoad)->Unit (benchmark::kMicrosecond);
BENCHMARK (ParserPackagedAgainstMended)->ArgName ("preset")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The preset goes into a home of the run's own, never the user's.
    char folder[] = "/tmp/quorvane-bench-XXXXXX";
    if (::mkdtemp (folder) == nullptr)
        return 1;
    ::setenv ("HOME", folder, 1);
    ::setenv ("XDG_CONFIG_HOME", (juce::String (folder) + "/.config").toRawUTF8(), 1);

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        the_subject.reset();
    }

    juce::File (folder).deleteRecursively();
    return 0;
}
