/*
 * Loads the built module through the test host and checks, as a VST3 host would, its
 * self-description, its parameter names and value texts, which bus layouts it takes, that audio
 * passes through untouched, and that state saved by one instance restores into another. Each test
 * loads its own instance at 48 kHz with 512-sample blocks.
 */
#include "support/ComponentState.h"
#include "support/PluginHost.h"

#include <gtest/gtest.h>

using namespace quorvane_host;

namespace
{
    // Records a non-fatal failure carrying the loader's error text, but still returns the null
    // pointer, so every caller must ASSERT on the result before using it.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = load_quorvane (48000.0, 512, &error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }
}

TEST (HostingVst3, TheModuleDescribesItselfAsAStereoAnalyserEffect)
{
    const auto d = describe_quorvane();
    EXPECT_EQ (d.name, "Quorvane");
    EXPECT_EQ (d.manufacturerName, "[OSTRAVEN]");
    EXPECT_EQ (d.version, "1.4.498");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_TRUE (d.category.contains ("Analyzer")) << d.category;
}

TEST (HostingVst3, AHostSeesEveryParameterWithItsNameAndTexts)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    // The names are compared by position against the host's first fourteen parameters; the
    // ASSERT_GE below lets the host list more, and any after these go unchecked.
    const char* const names[] = { "block size", "refresh", "average", "minDb", "maxDb", "c0", "c1", "graph",
                                  "range", "channel", "peaks", "logBase", "spectro", "instance Id" };
    auto params = p->getParameters();
    ASSERT_GE (params.size(), (int) std::size (names));
    for (int i = 0; i < (int) std::size (names); ++i)
        EXPECT_EQ (params[i]->getName (100), names[i]);

    // Each case maps a normalised value to the text the parameter should show for it; 0 and 1
    // probe the two ends of each range.
    struct Case { const char* name; float normalised; const char* text; };
    const Case cases[] = {
        { "block size", 0.0f, "2048" }, { "block size", 1.0f, "16384" },
        { "refresh", 0.0f, "40 ms" }, { "maxDb", 1.0f, "+40.00 dB" }, { "minDb", 0.0f, "-380.00 dB" },
        { "c0", 1.0f, "on" }, { "channel", 1.0f, "M/S" }, { "spectro", 0.0f, "gram" }, { "logBase", 1.0f, "10" },
    };
    for (const auto& c : cases)
    {
        auto* param = find_parameter (*p, c.name);
        ASSERT_NE (param, nullptr) << c.name;
        EXPECT_EQ (param->getText (c.normalised, 100), c.text) << c.name;
    }

    auto* max_db = find_parameter (*p, "maxDb");
    // The default of maxDb shows as -12.00 dB, and that text parses back to the middle of the
    // normalised range.
    EXPECT_NEAR (max_db->getValueForText ("-12.00 dB"), 0.5f, 1e-3f);
    EXPECT_EQ (max_db->getText (max_db->getDefaultValue(), 100), "-12.00 dB");
}

TEST (HostingVst3, StereoAndMonoLayoutsAreAcceptedAndSurroundIsRefused)
{
    auto p = load();
    ASSERT_NE (p, nullptr);

    using Set = juce::AudioChannelSet;
    struct Case { Set set; bool accepted; };
    const Case cases[] = { { Set::stereo(), true }, { Set::mono(), true }, { Set::create5point1(), false } };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.set);
        layout.outputBuses.add (c.set);
        // Each case puts the same set on one input and one output bus, so mixed pairs such as mono
        // in and stereo out are not probed.
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.accepted) << c.set.getDescription();
    }
}

TEST (HostingVst3, AudioLeavesBitIdenticalToHowItCame)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);

    // A fixed seed gives the same 50 blocks of noise in [-1, 1) on every run, so a failure names a
    // block that can be reproduced.
    juce::Random random (1234);
    juce::MidiBuffer midi;

    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        // The copy is taken before processing; memcmp compares raw bits, so even a rounding-sized
        // change or a flipped sign of zero fails.
        const juce::AudioBuffer<float> input (buffer);
        p->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 512 * sizeof (float)), 0)
                << "block " << block << " channel " << c;
    }

    p->releaseResources();
}

TEST (HostingVst3, StateSavedByOneInstanceIsRestoredIntoAnother)
{
    auto a = load();
    auto b = load();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    const std::pair<const char*, float> changes[] = { { "maxDb", 0.9f }, { "refresh", 0.25f }, { "peaks", 1.0f }, { "channel", 1.0f } };
    for (auto& [name, value] : changes)
        find_parameter (*a, name)->setValueNotifyingHost (value);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    b->setStateInformation (state.getData(), (int) state.getSize());
    // Runs the message loop so that anything the restore leaves to the message thread has run
    // before the values are read.
    pump_messages (100);

    for (auto& [name, value] : changes)
        EXPECT_NEAR (find_parameter (*b, name)->getValue(), value, 1e-4f) << name;
}
