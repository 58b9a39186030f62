#pragma once

#include "support/EditorTestAccess.h"

#include "PluginProcessor.h"

#include <memory>

namespace quorvane_test
{
using Editor = QuorvaneAudioProcessorEditor;
using Access = EditorTestAccess;

/** The processor's editor, made as a host makes it (createEditorIfNeeded),
    so the processor knows it as its active editor; deleting it closes it as a
    host would. */
std::unique_ptr<Editor> create_editor (QuorvaneAudioProcessor& processor);

/** Runs the message loop until the editor's controls are bound to the
    parameters; answers whether they were within the time-out. */
bool wait_for_attachments (Editor& editor);

/** An editor whose controls are bound and whose own 100 ms timer is stopped,
    so a test decides when a tick happens (timerCallback). */
std::unique_ptr<Editor> open_bound_editor (QuorvaneAudioProcessor& processor);

/** A click on a toggle button as the user makes it, delivered through the
    message loop; returns once the button has flipped (or the time is up). */
void click (juce::Button& button);

/** A processor prepared at 48 kHz in the slot it prefers (-1: the lowest
    free one), with a mono or stereo layout. */
std::unique_ptr<QuorvaneAudioProcessor> prepared_processor (int preferred_slot = -1, int num_channels = 2);

/** Puts the shared analysers back to their start-up settings and clears the
    channel-activity set. */
void reset_shared_state();
} // namespace quorvane_test
