#include "PluginProcessor.h"

#include "Parameters.h"
#include "Quorvane_analyzer.h"
#include "UI/PluginEditor.h"
#include "vq_utils/UI/LookAndFeel.h"
#include "presets/PresetManager.h"

#include "BuildSettings.h"
#include "vq_debugging/Logger.h"
#include "vq_debugging/MessageBoxes.h"
#include "vq_debugging/Raven_juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace
{
    juce::String on_off_text (float v) { return v > 0.5f ? "on" : "off"; }

    juce::String truncated_text (float v) { return juce::String ((int) v); }

    float float_reading (const juce::String& text) { return parameter_texts::number_reading (text); }

    /** A two-state parameter whose texts name its two values. */
    juce::RangedAudioParameter* add_switch (juce::AudioProcessorValueTreeState& parameters,
                                            const juce::String& id,
                                            float default_value,
                                            std::function<juce::String (float)> value_to_text,
                                            std::function<float (const juce::String&)> text_to_value)
    {
        return add_float_parameter (parameters, id, id, {}, { 0.0f, 1.0f, 1.0f, 1.0f }, default_value,
                                    std::move (value_to_text), std::move (text_to_value));
    }

    std::function<float (const juce::String&)> one_when (const juce::String& word)
    {
        return [word] (const juce::String& text) { return text == word ? 1.0f : 0.0f; };
    }

    std::function<float (const juce::String&)> zero_when (const juce::String& word)
    {
        return [word] (const juce::String& text) { return text == word ? 0.0f : 1.0f; };
    }

    void show_failed_to_load_state()
    {
        vq::show_warning_box ("Failed to load state", "The given data does not appear to be valid XML.");
    }

    /** Makes a loaded document a whole parameter tree. The framework sets a
        parameter that the tree has no value for to its default, so every
        parameter the document leaves out, or gives a value that is no number,
        gets its current value here and so keeps it. Every direct child with
        a parameter's "id" counts, as it does for the framework; the rest of
        the document stays as it came. Answers the IDs that are given a
        value. */
    juce::StringArray complete_state (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters,
                                      const juce::Array<juce::AudioProcessorParameter*>& all)
    {
        static const juce::Identifier id_key ("id"), value_key ("value"), param_type ("PARAM");

        auto current_value = [&] (const juce::String& id) { return (double) parameters.getRawParameterValue (id)->load(); };

        juce::StringArray named, present;

        for (auto child : tree)
        {
            const auto id = child.getProperty (id_key).toString();

            if (parameters.getParameter (id) == nullptr)
                continue;

            present.addIfNotAlreadyThere (id);

            // Of children that share an ID, the framework's parameter ends
            // with the last one's value.
            if (const auto number = parameter_texts::stored_number (child.getProperty (value_key)))
            {
                named.addIfNotAlreadyThere (id);

                // Held to the range as the parameter holds it (an infinity
                // among them), so that a later save writes the value the
                // parameter took, not the text that was loaded.
                const auto& range = parameters.getParameter (id)->getNormalisableRange();
                if (! (*number >= range.start && *number <= range.end))
                    child.setProperty (value_key, (double) (*number < range.start ? range.start : range.end), nullptr);
            }
            else
            {
                named.removeString (id);
                child.setProperty (value_key, current_value (id), nullptr);
            }
        }

        // In the order the framework adds the missing ones, so a document
        // saved afterwards lists them as it did.
        juce::StringArray missing;
        for (auto* parameter : all)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (! present.contains (ranged->getParameterID()))
                    missing.add (ranged->getParameterID());
        std::sort (missing.begin(), missing.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });

        for (const auto& id : missing)
            tree.appendChild (juce::ValueTree (param_type, { { id_key, id }, { value_key, current_value (id) } }), nullptr);

        return named;
    }
} // namespace

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    vq::Logger::getInstance()->set_raven (std::make_unique<vq::Raven_juce> (quorvane_build::crash_public_key,
                                                                            quorvane_build::crash_host,
                                                                            "16"));
    return new QuorvaneAudioProcessor();
}

//==============================================================================
QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undo_manager)
{
    juce::FloatVectorOperations::enableFlushToZeroMode (true);

    create_parameters();

    // A listener of the tree object, not of what it holds, so it follows the
    // tree through every state load. Added before the tree has children
    // that the parameters' timer could write to.
    parameters.state.addListener (this);
    parameters.state = juce::ValueTree ("QuorvaneState");
}

void QuorvaneAudioProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // A change of a value goes into the undo history's open transaction, and
    // a host's automation comes without gestures, so it would all pile up in
    // one transaction, which the history never trims however long it grows.
    // Closed after a bounded number of changes, the transactions stay small,
    // and the history drops the oldest of them beyond its limits (the
    // framework's defaults: 30000 units, each change counting the size of
    // its record, but never fewer than 30 transactions): 31 transactions of
    // at most this many changes.
    if (undo_manager.getNumActionsInCurrentTransaction() >= changes_per_transaction)
        undo_manager.beginNewTransaction();
}

void QuorvaneAudioProcessor::create_parameters()
{
    using namespace parameter_texts;

    add_float_parameter (parameters, "blockSize", "block size", {}, { 11.0f, 14.0f, 1.0f, 1.0f }, 11.0f,
                         block_size_text, block_size_reading);
    add_float_parameter (parameters, "refresh", "refresh", " ms", { 40.0f, 200.0f, 0.0f, 1.0f }, 40.0f,
                         [] (float v) { return truncated_text (v) + " ms"; }, float_reading);
    add_float_parameter (parameters, "average", "average", {}, { 1.0f, 8.0f, 1.0f, 1.0f }, 1.0f,
                         truncated_text, float_reading);
    add_decibel_parameter (parameters, "minDb", "minDb", " dB", -192.0f, -380.0f, 30.0f, -192.0f);
    add_decibel_parameter (parameters, "maxDb", "maxDb", " dB", -12.0f, -200.0f, 40.0f, -12.0f);

    for (int i = 0; i < getTotalNumInputChannels(); ++i)
        add_switch (parameters, "c" + juce::String (i), (i == 0 || i == 2) ? 1.0f : 0.0f, on_off_text, one_when ("on"));

    add_switch (parameters, "graph", 1.0f, [] (float v) { return v > 0.5f ? "line" : "fill"; }, one_when ("line"));
    add_switch (parameters, "range", 1.0f, [] (float v) { return v > 0.5f ? "auto" : "manual"; }, one_when ("auto"));

    channel_param = add_switch (parameters, "channel", 0.0f,
                                [] (float v) { return v < 1.0f ? "Stereo" : "M/S"; }, zero_when ("Stereo"));
    channel_range = parameters.getParameterRange ("channel");

    parameters.createAndAddParameter (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "peaks" }, "peaks",
                                                                                   juce::StringArray { "Off", "On" }, 0));
    parameters.createAndAddParameter (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "logBase" }, "logBase",
                                                                                   juce::StringArray { "2", "10" }, 1));

    add_switch (parameters, "spectro", 0.0f, [] (float v) { return v < 1.0f ? "gram" : "graph"; }, zero_when ("gram"));

    instance_id_param = add_float_parameter (parameters, "instanceId", "instance Id", {}, { -1.0f, 7.0f, 1.0f, 1.0f }, -1.0f,
                                             truncated_text,
                                             [] (const juce::String& t) { return (float) integer_reading (t); });
    instance_id_range = parameters.getParameterRange ("instanceId");
}

QuorvaneAudioProcessor::~QuorvaneAudioProcessor()
{
    parameters.state.removeListener (this);

    if (instance_id.isValid())
        channel_activity_set::clear_slot (instance_id.getId());
}

const juce::String QuorvaneAudioProcessor::getName() const
{
    return "Quorvane";
}

void QuorvaneAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (auto* editor = get_editor())
        editor->set_sample_rate (sampleRate);

    if (! instance_id.isValid())
    {
        const auto preferred = parameter_values::slot (instance_id_range.convertFrom0to1 (instance_id_param->getValue()));
        const auto slot = instance_id.acquire (preferred);
        instance_id_param->setValue (instance_id_range.convertTo0to1 ((float) slot));
    }

    if (instance_id.isValid())
        channel_activity_set::refresh_slot (instance_id.getId(), getTotalNumInputChannels());

    buffer_copy.setSize (2, juce::jmax (1, maximumExpectedSamplesPerBlock), false, false, true);
}

void QuorvaneAudioProcessor::releaseResources()
{
}

void QuorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Averages that decay toward silence would otherwise run through denormals.
    const juce::ScopedNoDenormals no_denormals;

    // Program queries that the host makes on this thread must never wait.
    PresetManager::mark_current_thread_as_audio_thread();

    const int n = buffer.getNumSamples();
    const int slot = instance_id.getId();
    const int host_channels = buffer.getNumChannels();

    if (slot >= 0 && slot < InstanceManager::num_slots && host_channels > 0)
    {
        if (buffer_copy.getNumChannels() != 2 || buffer_copy.getNumSamples() != n)
            buffer_copy.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
            buffer_copy.copyFrom (c, 0, buffer, c % host_channels, 0, n);

        const float mode = channel_range.convertFrom0to1 (channel_param->getValue());

        if (mode == 1.0f)
        {
            auto* left = buffer_copy.getWritePointer (0);
            auto* right = buffer_copy.getWritePointer (1);

            for (int i = 0; i < n; ++i)
            {
                const float l = left[i];
                const float r = right[i];
                left[i] = (l + r) * 0.5f;
                right[i] = (l - r) * 0.5f;
            }
        }

        for (int c = 0; c < 2; ++c)
            shared_analyzers[2 * slot + c].process (buffer_copy.getReadPointer (c), (size_t) n);

        channel_activity_set::refresh_slot (slot, getTotalNumInputChannels());
    }

    // The one place where the audio thread reaches the user interface: the
    // editor withdraws itself under this lock before it goes away, and the
    // audio thread never waits for it.
    const juce::ScopedTryLock try_lock (getCallbackLock());

    if (try_lock.isLocked() && audio_thread_editor != nullptr)
        audio_thread_editor->update_auto_range (n);
}

double QuorvaneAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool QuorvaneAudioProcessor::acceptsMidi() const
{
    return false;
}

bool QuorvaneAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* QuorvaneAudioProcessor::createEditor()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (vq::LookAndFeel::getInstance());
    return new QuorvaneAudioProcessorEditor (*this);
}

bool QuorvaneAudioProcessor::hasEditor() const
{
    return true;
}

QuorvaneAudioProcessorEditor* QuorvaneAudioProcessor::get_editor() const
{
    return dynamic_cast<QuorvaneAudioProcessorEditor*> (getActiveEditor());
}

int QuorvaneAudioProcessor::getNumPrograms()
{
    return juce::jmax (1, PresetManager::getInstance()->list_presets().size());
}

int QuorvaneAudioProcessor::getCurrentProgram()
{
    return current_program;
}

void QuorvaneAudioProcessor::setCurrentProgram (int index)
{
    VQ_ASSERT (index >= 0);
    VQ_ASSERT (index < getNumPrograms());

    auto& store = *PresetManager::getInstance();
    const auto presets = store.list_presets();

    if (presets.isEmpty())
        return;

    if (index < 0)
        return;

    if (index >= presets.size())
    {
        VQ_ASSERT (index < presets.size());
        return;
    }

    const auto data = store.load_preset (presets[index]);

    if (data.isEmpty())
        return;

    setStateInformation (data.getData(), (int) data.getSize());
    current_program = index;

    // Hosts re-read every parameter: a program change loaded all of them, and
    // the single notifications may not reach a host whose thread is not this
    // module's message thread.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String QuorvaneAudioProcessor::getProgramName (int index)
{
    const auto presets = PresetManager::getInstance()->list_presets();

    // Hosts list the one program there is without presets; an unnamed program
    // is refused by VST3 validation, so it carries the preset bar's first name.
    if (presets.isEmpty())
        return index == 0 ? juce::String ("init") : juce::String();

    if (index >= presets.size())
    {
        VQ_ASSERT (index < presets.size());
        return {};
    }

    if (index < 0)
        return {};

    return presets[index];
}

void QuorvaneAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void QuorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (lock);

    instance_id_param->setValue (instance_id_range.convertTo0to1 ((float) instance_id.getId()));

    // copyState first writes the parameters' current values into the tree; the
    // tree on its own follows them only on the framework's timer, so a value set
    // a moment ago (the slot just above) would otherwise be missing.
    const auto xml = parameters.copyState().createXml();

    juce::MemoryOutputStream out (destData, false);
    xml->writeTo (out);
}

void QuorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::MemoryInputStream in (data, (size_t) juce::jmax (0, sizeInBytes), false);
    const auto text = in.readEntireStreamAsString();

    juce::XmlDocument document (text);
    const auto xml = document.getDocumentElement();

    if (xml == nullptr)
    {
        show_failed_to_load_state();
        return;
    }

    const juce::ScopedLock sl (lock);

    auto tree = juce::ValueTree::fromXml (*xml);
    const auto named = complete_state (tree, parameters, getParameters());
    parameters.replaceState (tree);

    // A document that gives no slot leaves the instance where it is, even
    // when the parameter still holds a slot that an earlier load preferred
    // and did not get.
    const auto preferred = named.contains ("instanceId") || ! instance_id.isValid()
                               ? parameter_values::slot (instance_id_range.convertFrom0to1 (instance_id_param->getValue()))
                               : instance_id.getId();
    instance_id.acquire (preferred);
}

bool QuorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();

    return input == output && ! input.isDisabled() && input.size() <= 2;
}
