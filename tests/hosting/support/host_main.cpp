#include "support/PluginHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
    int ignore_x_errors (Display*, XErrorEvent*) { return 0; }
}

namespace quorvane_host
{
juce::String vst3_bundle_path()
{
    // The module's binary sits at <bundle>/Contents/<architecture>/.
    return juce::File (QUORVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> load_quorvane (double sample_rate, int block_size, juce::String* error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3_bundle_path());

    if (types.isEmpty())
    {
        if (error != nullptr)
            *error = "no plug-in found in " + vst3_bundle_path();
        return {};
    }

    juce::String message;
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    auto instance = manager.createPluginInstance (*types[0], sample_rate, block_size, message);

    if (error != nullptr)
        *error = message;

    return instance;
}

juce::PluginDescription describe_quorvane()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3_bundle_path());
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

void pump_messages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace quorvane_host

int main (int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler (ignore_x_errors);

    ::testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce_initialiser;
    return RUN_ALL_TESTS();
}
