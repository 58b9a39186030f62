#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane_host
{
/** Where the built Quorvane.vst3 bundle lies. */
juce::String vst3_bundle_path();

/** Loads the built Quorvane.vst3 as a host would; null (and the reason) on failure. */
std::unique_ptr<juce::AudioPluginInstance> load_quorvane (double sample_rate = 48000.0,
                                                          int block_size = 512,
                                                          juce::String* error = nullptr);

/** The description the VST3 format reads from the bundle. */
juce::PluginDescription describe_quorvane();

void pump_messages (int milliseconds);
}
