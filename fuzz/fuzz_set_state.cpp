// The processor's own state loader, fed whatever a host or a preset file holds.
#include "FuzzSupport.h"
#include "StateSupport.h"

#include "vq_debugging/Logger.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    // The parameters' normalised values, in the host's order.
    std::vector<float> values_of (const QuorvaneAudioProcessor& processor)
    {
        std::vector<float> result;
        for (auto* param : processor.getParameters())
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
            // so that a value reset to its default shows, and so does a saved
            // state that leaves out a value the input kept when a fresh
            // processor loads it.
            const auto away = quorvane_fuzz::state::away_document();
            processor->setStateInformation (away.toRawUTF8(), (int) away.getNumBytesAsUTF8());
            for (auto* param : processor->getParameters())
                if (param->getValue() == param->getDefaultValue())
                    quorvane_fuzz::fail ("the starting state holds a default");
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
    const auto before = values_of (processor);
    const auto slot_before = processor.get_instance_slot();

    processor.setStateInformation (data, (int) size);
    const auto after = values_of (processor);

    // A block the loader refuses leaves every parameter as it was, and so
    // does a document for each parameter it gives no value (a value that is
    // no number, or none, gives none); the slot moves only with a slot given.
    const auto named = quorvane_fuzz::state::named_ids (data, size);
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
        const bool given = named.has_value() && named->count (id) > 0;
        if (! given && after[(size_t) i] != before[(size_t) i])
            quorvane_fuzz::fail (named ? "a document changed a parameter it gives no value"
                                       : "a block that is not a document changed a parameter");
        if (id == "instanceId" && ! given && processor.get_instance_slot() != slot_before)
            quorvane_fuzz::fail ("a state that gives no slot moved the instance");
    }

    for (auto value : after)
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            quorvane_fuzz::fail ("a parameter left its range");

    // Every value, in the parameter's units, is one the editor and the
    // processor can make something of.
    for (auto* param : params)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto* known = quorvane_fuzz::state::find (ranged->getParameterID());
        if (known == nullptr)
            quorvane_fuzz::fail ("a parameter the fuzz program does not know");
        if (const auto* fault = quorvane_fuzz::state::fault_of (*known, ranged->convertFrom0to1 (ranged->getValue())))
            quorvane_fuzz::fail (fault);
    }
    if (processor.get_instance_slot() < -1 || processor.get_instance_slot() > 7)
        quorvane_fuzz::fail ("the instance holds a slot outside 0..7");

    // What is saved after the load gives every value, each a number, and
    // restores every value in a fresh processor.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (const auto* fault = quorvane_fuzz::state::fault_of_saved (saved.toString()))
        quorvane_fuzz::fail (fault);
    QuorvaneAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    if (! same_values (values_in_units_of (fresh), values_in_units_of (processor)))
        quorvane_fuzz::fail ("a state saved after a load did not restore the same values");

    quorvane_fuzz::run_posted_messages();
    return 0;
}
