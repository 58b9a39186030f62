#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/* The exact bytes a VST3 host stores for the module's component
   (IComponent::getState) and hands back to it (IComponent::setState). The
   framework's host wraps them in a document of its own; these helpers unwrap
   and wrap them, so a test controls every byte the module's wrapper sees. */
namespace quorvane_host
{
inline juce::MemoryBlock component_state (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock host_state;
    instance.getStateInformation (host_state);

    juce::MemoryBlock bytes;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (host_state.getData(), (int) host_state.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    return bytes;
}

inline void set_component_state (juce::AudioPluginInstance& instance, const void* data, size_t size)
{
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());

    juce::MemoryBlock host_state;
    juce::AudioProcessor::copyXmlToBinary (wrapper, host_state);
    instance.setStateInformation (host_state.getData(), (int) host_state.getSize());
}

inline void set_component_state (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    set_component_state (instance, bytes.getData(), bytes.getSize());
}

/** Every parameter's normalised value, in the host's order. */
inline std::vector<float> parameter_values (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* param : instance.getParameters())
        values.push_back (param->getValue());
    return values;
}

inline juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* param : instance.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}
}
