/*
 * Builds and drives the plugin editor for tests. create_editor makes it through the processor, as
 * a host does. open_bound_editor also stops its timer and runs the message loop until the
 * parameter attachments exist. click waits for a toggle to flip. prepared_processor sets the
 * layout and slot before preparing, and reset_shared_state restores process-wide state between
 * tests.
 */
#include "support/EditorTestSupport.h"

#include "support/DisplayTestSupport.h"
#include "support/ProcessorFixtures.h"
#include "support/TestSupport.h"

#include "PluginInstanceId.h"

namespace quorvane_test
{
std::unique_ptr<Editor> create_editor (QuorvaneAudioProcessor& processor)
{
    // The result is empty when the processor gives no editor or one of another type.
    return std::unique_ptr<Editor> (dynamic_cast<Editor*> (processor.createEditorIfNeeded()));
}

bool wait_for_attachments (Editor& editor)
{
    // Five sliders, six switches and the buttons whose "c" parameter exists.
    return pump_until ([&] { return Access::num_attachments (editor) >= 5 + 6; }, 10000);
}

std::unique_ptr<Editor> open_bound_editor (QuorvaneAudioProcessor& processor)
{
    auto editor = create_editor (processor);

    if (editor != nullptr)
    {
        // The timer is stopped before the wait, so no tick runs while the attachments are being
        // bound.
        editor->stopTimer();
        wait_for_attachments (*editor);
    }

    return editor;
}

void click (juce::Button& button)
{
    const auto before = button.getToggleState();
    button.triggerClick();
    // A button that never flips, such as a non-toggle one, makes this wait the full 5 s.
    pump_until ([&] { return button.getToggleState() != before; }, 5000);
}

std::unique_ptr<QuorvaneAudioProcessor> prepared_processor (int preferred_slot, int num_channels)
{
    auto processor = std::make_unique<QuorvaneAudioProcessor>();

    if (num_channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor->setBusesLayout (mono);
    }

    // The slot is set before prepareToPlay.
    if (preferred_slot >= 0)
        set_value (*processor, "instanceId", (float) preferred_slot);

    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    return processor;
}

void reset_shared_state()
{
    reset_shared_analyzers();
    channel_activity.store (0);
}
} // namespace quorvane_test
