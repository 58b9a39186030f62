// A host automating two parameters without gestures for a long session: the
// heap the undo history of the parameter tree takes, as the figure of how much
// the process grows over that many automated changes.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
std::size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

void AlternatingAutomationOfTwoLevels (benchmark::State& state)
{
    const auto changes = (int) state.range (0);
    double growth = 0.0, units = 0.0;

    for (auto _ : state)
    {
        QuorvaneAudioProcessor processor;
        auto& parameters = processor.get_parameters();
        auto* max_db = parameters.getParameter ("maxDb");
        auto* min_db = parameters.getParameter ("minDb");
        parameters.copyState();

        const auto before = heap_in_use();

        // Two changes between two flushes of the tree, as the framework's
        // timer takes them at its fastest.
        for (int i = 0; i < changes; i += 2)
        {
            const float v = (float) ((i / 2) % 1000) / 1000.0f;
            max_db->setValueNotifyingHost (v);
            min_db->setValueNotifyingHost (1.0f - v);
            parameters.copyState();
        }

        growth = (double) heap_in_use() - (double) before;
        units = parameters.undoManager->getNumberOfUnitsTakenUpByStoredCommands();
    }

    state.counters["heap_growth_MB"] = growth / (1024.0 * 1024.0);
    state.counters["history_units"] = units;
}
} // namespace

BENCHMARK (AlternatingAutomationOfTwoLevels)->Arg (2000)->Arg (20000)->Arg (200000)->Unit (benchmark::kMillisecond)->Iterations (1);

BENCHMARK_MAIN();
