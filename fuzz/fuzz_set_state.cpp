// The processor's own state loader, fed whatever a host or a preset file holds.
#include "FuzzSupport.h"

#include "vq_debugging/Logger.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    bool is_slot (const juce::AudioProcessorParameter* param)
    {
        auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (param);
        return ranged != nullptr && ranged->getParameterID() == "instanceId";
    }

    // The parameters' values; the slot's follows the slot only when a state
    // is saved.
    std::vector<float> values_of (const QuorvaneAudioProcessor& processor, bool with_slot)
    {
        std::vector<float> result;
        for (auto* param : processor.getParameters())
            if (with_slot || ! is_slot (param))
                result.push_back (param->getValue());
        return result;
    }

    // The values in the parameters' own units, the units a state holds them
    // in.
    std::vector<float> values_in_units_of (const QuorvaneAudioProcessor& processor)
    {
        std::vector<float> result;
        for (auto* param : processor.getParameters())
        {
            auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (param);
            result.push_back (ranged != nullptr ? ranged->convertFrom0to1 (param->getValue()) : param->getValue());
        }
        return result;
    }

    // A state holds each value in the parameter's own units, and through a
    // skewed range (the decibel ones) a value and the normalised value it
    // maps to may come back a few float steps from where they were; any real
    // difference is far larger.
    bool same_values (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return false;

        for (size_t i = 0; i < a.size(); ++i)
        {
            const auto scale = std::max ({ std::abs (a[i]), std::abs (b[i]), 1.0f });
            if (! (std::abs (a[i] - b[i]) <= 4.0f * scale * std::numeric_limits<float>::epsilon()))
                return false;
        }

        return true;
    }

    struct Subject
    {
        Subject()
        {
            quorvane_fuzz::sandbox();
            quorvane_fuzz::initialise_framework();
            processor = quorvane_fuzz::without_crash_handlers ([] { vq::Logger::getInstance(); return std::make_unique<QuorvaneAudioProcessor>(); });

            // Each input is loaded over values that are none of the defaults,
            // so that a saved state that leaves out a value the input kept
            // shows when a fresh processor loads it.
            for (auto* param : processor->getParameters())
                param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 0.75f : 0.25f);
            processor->getStateInformation (start);
        }

        std::unique_ptr<QuorvaneAudioProcessor> processor;
        juce::MemoryBlock start;
    };

    Subject& subject()
    {
        static Subject s;
        return s;
    }

    quorvane_fuzz::SandboxCleanup cleanup;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    subject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quorvane_fuzz::current_input().replaceAll (data, size);
    auto& s = subject();
    auto& processor = *s.processor;

    processor.setStateInformation (s.start.getData(), (int) s.start.getSize());
    const auto before = values_of (processor, false);

    processor.setStateInformation (data, (int) size);
    const auto after = values_of (processor, false);

    // A block the loader refuses leaves every parameter as it was.
    if (after != before
        && juce::XmlDocument (juce::MemoryInputStream (data, size, false).readEntireStreamAsString()).getDocumentElement() == nullptr)
        quorvane_fuzz::fail ("a block that is not a document changed a parameter");

    for (auto value : after)
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            quorvane_fuzz::fail ("a parameter left its range");

    // What is saved after the load restores every value in a fresh processor.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    QuorvaneAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    if (! same_values (values_in_units_of (fresh), values_in_units_of (processor)))
        quorvane_fuzz::fail ("a state saved after a load did not restore the same values");

    return 0;
}
