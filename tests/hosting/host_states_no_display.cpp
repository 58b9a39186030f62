// A host without a display (run with DISPLAY unset), as a headless render or
// a validator is: the built module restores damaged states and meets a failed
// assertion. Every box it would show goes to the standard error stream
// instead, and the host process lives on.

#include "support/DamagedStates.h"
#include "support/PluginHost.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quorvane_host;

namespace
{
std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::String error;
    auto instance = load_quorvane (48000.0, 512, &error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

const juce::String& failed_to_load = failed_to_load_printed;

//==============================================================================
TEST (HostWithoutDisplay, DamagedStatesAreRefusedWithTheirTextOnStandardError)
{
    ASSERT_EQ (std::getenv ("DISPLAY"), nullptr) << "run this suite with run_isolated.sh --no-display";

    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);

    const std::vector<std::string> damaged = {
        std::string ("\x01\x02\xff\xfe garbage \x00\x7f", 16),
        std::string ("<?xml version=\"1.0\"?><QuorvaneState><PARAM id=\"maxDb\" val"),
        std::string (300, '\0'),
        std::string ("VC2!E"),
    };

    // A valid state first: the host's view of every parameter is then fresh
    // (the slot taken in prepareToPlay reaches it no earlier).
    juce::MemoryBlock valid;
    p->getStateInformation (valid);
    p->setStateInformation (valid.getData(), (int) valid.getSize());

    const auto before = values_of (*p);
    ErrorOutputCapture err;

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const auto state = state_with_processor_data (*p, juce::MemoryBlock (damaged[i].data(), damaged[i].size()));
        ASSERT_GT (state.getSize(), 0u);

        p->setStateInformation (state.getData(), (int) state.getSize());

        // Each is told, on standard error (more than once when the wrapper
        // hands the chunk on twice; never lost).
        EXPECT_TRUE (err.wait_for (failed_to_load, (int) i + 1)) << "state " << i;
        EXPECT_EQ (values_of (*p), before) << "state " << i;
    }

    EXPECT_EQ (err.count (failed_to_load), (int) damaged.size());

    // Still a working plug-in. Audio on a thread of its own: the module takes
    // a thread that processes for an audio thread for as long as it is loaded.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 7, 0.5f);
    std::thread ([&] { juce::MidiBuffer midi; p->processBlock (buffer, midi); }).join();
    EXPECT_EQ (buffer.getSample (0, 7), 0.5f);

    p->releaseResources();
}

TEST (HostWithoutDisplay, AFailedAssertionIsReportedOnStandardError)
{
    // Three presets when the module is made: the wrapper's program parameter
    // has three steps. Two go, and a host's program change to the last step
    // reaches the processor with an index past the programs it has now.
    const auto presets = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvane/Presets");
    ASSERT_TRUE (presets.createDirectory());
    for (auto name : { "A", "B", "C" })
        ASSERT_TRUE (presets.getChildFile (juce::String (name) + ".preset")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneState/>\r\n"));

    // The module keeps its preset list for a second; it may have listed the
    // folder in this process before.
    juce::Thread::sleep (1100);

    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->getNumPrograms(), 3);
    p->prepareToPlay (48000.0, 512);

    ASSERT_TRUE (presets.getChildFile ("B.preset").deleteFile());
    ASSERT_TRUE (presets.getChildFile ("C.preset").deleteFile());
    juce::Thread::sleep (1100);

    ErrorOutputCapture err;

    p->setCurrentProgram (2);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);

    // The report's title runs into its text; the product's report (its frames
    // lie in the module) would be a box, and is printed framed instead.
    EXPECT_TRUE (err.wait_for ("**** FAILED ASSERTION ****expression:index < getNumPrograms()\n"));
    EXPECT_TRUE (err.wait_for ("***** **** FAILED ASSERTION **** *****\nexpression:index < getNumPrograms()\n"));

    p->releaseResources();
}
} // namespace
