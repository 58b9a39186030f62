#pragma once

#include "PluginInstanceId.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvaneAudioProcessorEditor;

/** The plug-in instance: passes the audio through untouched and feeds up to two
    channels of every block, as left/right or mid/side, into the two analysers of
    its slot in the shared analyser table. */
class QuorvaneAudioProcessor : public juce::AudioProcessor,
                               private juce::ValueTree::Listener
{
public:
    QuorvaneAudioProcessor();
    ~QuorvaneAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** This instance's slot, 0 to 7, or -1 without one. */
    int get_instance_slot() const noexcept { return instance_id.getId(); }

    juce::AudioProcessorValueTreeState& get_parameters() noexcept { return parameters; }

    /** The open editor, when it is this product's. */
    QuorvaneAudioProcessorEditor* get_editor() const;

    /** The editor that processBlock serves. The editor sets itself once it is
        complete and clears itself first thing when it goes, both while holding
        the callback lock; processBlock reads it under a try-lock of that lock.
        (The framework's active-editor getter can block while an editor is being
        built, which the audio thread must never do.) */
    void set_audio_thread_editor (QuorvaneAudioProcessorEditor* editor) noexcept { audio_thread_editor = editor; }

    /** The most changes one transaction of the undo history holds. */
    static constexpr int changes_per_transaction = 100;

private:
    void create_parameters();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::UndoManager undo_manager;
    juce::AudioProcessorValueTreeState parameters;
    juce::CriticalSection lock;
    juce::RangedAudioParameter* channel_param = nullptr;
    juce::NormalisableRange<float> channel_range;
    juce::RangedAudioParameter* instance_id_param = nullptr;
    juce::NormalisableRange<float> instance_id_range;
    int current_program = 0;
    juce::AudioBuffer<float> buffer_copy;
    PluginInstanceId instance_id;

    QuorvaneAudioProcessorEditor* audio_thread_editor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessor)
};
