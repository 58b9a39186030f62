/*
 * Test helpers that read and set a processor's parameters in their own units, take a snapshot of
 * its state, write user preset files built from fresh processors, and find or close the alert
 * windows on the desktop.
 */
#include "support/ProcessorFixtures.h"

#include "presets/PresetManager.h"

#include <gtest/gtest.h>

namespace quorvane_test
{
// Reads the parameter's normalised value and maps it back through its range; for example, 0.5 on a
// linear 0 to 100 range gives 50.
float value_of (QuorvaneAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.get_parameters().getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

void set_value (QuorvaneAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.get_parameters().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

juce::MemoryBlock state_of (QuorvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void write_user_presets (const std::vector<std::pair<juce::String, float>>& presets)
{
    const auto folder = PresetManager::getInstance()->get_presets_folder (false);

    for (const auto& [name, max_db] : presets)
    {
        // Each preset comes from a freshly built processor, so presets differ from the defaults
        // and from each other only in "maxDb".
        QuorvaneAudioProcessor source;
        set_value (source, "maxDb", max_db);
        const auto state = state_of (source);
        const auto file = folder.getChildFile (name + ".preset");
        // Creating the parent folder covers names holding "/" whose sub-folder does not exist yet.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Written in place: replaceWithData writes a temporary file first,
        // whose name is longer than the preset's.
        ASSERT_TRUE (file.deleteFile());
        // Appending to the file that was just deleted creates it and writes the whole state in one
        // go.
        ASSERT_TRUE (file.appendData (state.getData(), state.getSize()));
    }
}

// Matches the exact title and returns the windows in the desktop's component order.
juce::Array<juce::AlertWindow*> alert_windows_titled (const juce::String& title)
{
    juce::Array<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->getName() == title)
                found.add (alert);

    return found;
}

void dismiss_alert_windows()
{
    // Collected first: each dismissal brings the other modal windows to the
    // front, which reorders the desktop's list.
    auto& desktop = juce::Desktop::getInstance();
    // A SafePointer turns null when its alert is deleted by an earlier dismissal, so the second
    // loop skips that alert.
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> alerts;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            alerts.add (alert);

    for (auto& alert : alerts)
        if (alert != nullptr)
            alert->exitModalState (0);
}
}
