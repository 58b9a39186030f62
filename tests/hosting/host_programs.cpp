/*
 * Writes three presets into a factory library folder, names that folder in the per-user settings
 * file and only then loads the built module as a host does. The host must list the presets as
 * programs, named by their path below the library's Presets folder and in sorted order. Choosing
 * each program, then playing blocks while pumping messages, must leave maxDb at that preset's
 * value.
 */
#include "support/ComponentState.h"
#include "support/PluginHost.h"

#include <gtest/gtest.h>

using namespace quorvane_host;

TEST (HostingPrograms, AHostSeesTheFactoryPresetsOfTheConfiguredFolderAsPrograms)
{
    // Presets as the plug-in writes them (a state document), one level apart each.
    const auto library = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("factory-library");
    const auto presets = library.getChildFile ("Presets");
    ASSERT_TRUE (presets.getChildFile ("Mixing").createDirectory());

    // Each entry's index is the program it should become, as the names sort in this order; the
    // loop below relies on that.
    const std::pair<const char*, const char*> made[] = { { "Mixing/Bright", "-30" }, { "Mixing/Dark", "-60" }, { "Wide", "10" } };
    for (auto& [name, max_db] : made)
    {
        const juce::String document = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneState>\r\n")
                                    + "  <PARAM id=\"maxDb\" value=\"" + max_db + "\"/>\r\n</QuorvaneState>\r\n";
        ASSERT_TRUE (presets.getChildFile (juce::String (name) + ".preset").replaceWithText (document));
    }

    // The per-user settings file names the factory library.
    {
        juce::PropertiesFile settings (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                           .getChildFile ("Quorvane").getChildFile ("Quorvane.settings"),
                                       settings_file_options());
        // Saved before load_quorvane, since the module finds its factory library through this
        // setting.
        settings.setValue ("FACTORY_LIBRARY_DIRECTORY", library.getFullPathName());
        ASSERT_TRUE (settings.save());
    }

    auto host = load_quorvane();
    ASSERT_NE (host, nullptr);
    host->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    ASSERT_EQ (host->getNumPrograms(), 3);
    EXPECT_EQ (host->getProgramName (0), "Mixing/Bright");
    EXPECT_EQ (host->getProgramName (1), "Mixing/Dark");
    EXPECT_EQ (host->getProgramName (2), "Wide");

    // No program is chosen twice in a row, and the order ends back on program 0.
    for (int program : { 1, 2, 0 })
    {
        host->setCurrentProgram (program);

        // The host hands the change over with the next blocks, as a host does.
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            host->processBlock (buffer, midi);
            pump_messages (50);
        }

        EXPECT_EQ (host->getCurrentProgram(), program);
        const auto expected = juce::String (made[program].second).getFloatValue();
        auto* max_db = find_parameter (*host, "maxDb");
        // The expected text is built from the preset's value: "10" gives "+10.00 dB", "-30" gives
        // "-30.00 dB".
        EXPECT_EQ (max_db->getCurrentValueAsText(), juce::String (expected >= 0 ? "+" : "") + juce::String (expected, 2) + " dB")
            << made[program].first;
    }
}
