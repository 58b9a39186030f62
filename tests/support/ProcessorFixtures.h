#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace quorvane_test
{
/** The normalised value of a parameter in its own units. */
float value_of (QuorvaneAudioProcessor& processor, const juce::String& id);

/** Sets a parameter from a value in its own units, notifying as a host would. */
void set_value (QuorvaneAudioProcessor& processor, const juce::String& id, float value);

juce::MemoryBlock state_of (QuorvaneAudioProcessor& processor);

/** Writes user presets (names may hold "/" for sub-folders) whose "maxDb"
    tells them apart. */
void write_user_presets (const std::vector<std::pair<juce::String, float>>& presets);

/** The alert windows on screen with the given title. */
juce::Array<juce::AlertWindow*> alert_windows_titled (const juce::String& title);

/** Closes every alert window on screen. */
void dismiss_alert_windows();
}
