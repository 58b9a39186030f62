#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vq
{
/** Posts an asynchronous warning box to the message thread, from any thread;
    never waits for it. An empty button text gives the framework's own. */
void show_warning_box (const juce::String& title,
                       const juce::String& message,
                       const juce::String& button_text = {});
} // namespace vq
