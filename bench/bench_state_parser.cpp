// What restoring a state costs: the product's setStateInformation on its own
// state document, and a preset load (the file read from the presets folder,
// then restored). Beside them, the framework's part of that work (the bytes
// read as text and parsed as a document) through the parser as packaged and
// as we patch it, timed in turns within one run, so that the patch's cost
// reads as a ratio: mended_over_packaged (the goal: at most 1.1). Last, the
// mended parser on damaged documents of growing size: its time grows with
// their length.

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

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

// Documents a damaged or hostile project may hold: many entities whose names
// share one string hash (each name is sixteen blocks, "A\u00c8" or "Bc", of
// equal hash), and many different attribute names, each sorting before the
// last. The mended parser's time grows with their number (the fit reads
// O(N)); the packaged one's grew as its square (16384 of the first took it
// 10 s).
std::string colliding_entities (int n)
{
    const auto name = [] (int i)
    {
        std::string result;
        for (int bit = 0; bit < 16; ++bit)
            result += ((i >> bit) & 1) != 0 ? "A\xc3\x88" : "Bc";
        return result;
    };

    std::string document = "<!DOCTYPE a [";
    for (int i = 0; i < n; ++i)
        document += "<!ENTITY " + name (i) + " \"\"> ";
    return document + "]><a>&" + name (0) + ";</a>";
}

std::string distinct_names (int n)
{
    std::string document = "<a";
    for (int i = n; --i >= 0;)
        document += " q" + std::to_string (1000000 + i) + "=\"\"";
    return document + "/>";
}

// A root of a very long name before many children: every name the children
// look up in the string pool may be compared with the long one, which costs
// its length only when the pool counts it at every comparison.
std::string long_first_name (int n)
{
    const std::string root ((size_t) n, 'r');
    std::string document = "<" + root + ">";
    for (int i = 0; i < n / 8; ++i)
        document += "<b/>";
    return document + "</" + root + ">";
}

template <std::string (*make) (int)>
void DamagedDocumentParse (benchmark::State& st)
{
    const auto n = (int) st.range (0);
    const auto document = make (n);

    if (quorvane_probe_parse_mended (document.data(), document.size()) < 0)
    {
        st.SkipWithError ("the document does not parse");
        return;
    }

    for (auto _ : st)
        benchmark::DoNotOptimize (quorvane_probe_parse_mended (document.data(), document.size()));

    st.SetComplexityN (n);
    st.counters["bytes"] = (double) document.size();
}
} // namespace

BENCHMARK (SetStateInformation)->Unit (benchmark::kMicrosecond);
BENCHMARK (PresetLoad)->Unit (benchmark::kMicrosecond);
BENCHMARK (ParserPackagedAgainstMended)->ArgName ("preset")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (DamagedDocumentParse<colliding_entities>)->RangeMultiplier (4)->Range (1 << 10, 1 << 14)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
BENCHMARK (DamagedDocumentParse<distinct_names>)->RangeMultiplier (4)->Range (1 << 12, 1 << 16)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
BENCHMARK (DamagedDocumentParse<long_first_name>)->RangeMultiplier (4)->Range (1 << 14, 1 << 20)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);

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
