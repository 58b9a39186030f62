// The processor's own state loader, fed whatever a host or a preset file holds.
#include "FuzzSupport.h"

#include "vq_debugging/Logger.h"
#include "PluginProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    struct Subject
    {
        Subject()
        {
            quorvane_fuzz::sandbox();
            quorvane_fuzz::initialise_framework();
            processor = quorvane_fuzz::without_crash_handlers ([] { vq::Logger::getInstance(); return std::make_unique<QuorvaneAudioProcessor>(); });
            processor->getStateInformation (defaults);
        }

        // Every parameter but the slot's, which follows the slot only when a
        // state is saved.
        std::vector<float> values() const
        {
            std::vector<float> result;
            for (auto* param : processor->getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param); ranged == nullptr || ranged->getParameterID() != "instanceId")
                    result.push_back (param->getValue());
            return result;
        }

        std::unique_ptr<QuorvaneAudioProcessor> processor;
        juce::MemoryBlock defaults;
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

    processor.setStateInformation (s.defaults.getData(), (int) s.defaults.getSize());
    const auto before = s.values();

    processor.setStateInformation (data, (int) size);
    const auto after = s.values();

    // A block the loader refuses leaves every parameter as it was.
    if (after != before
        && juce::XmlDocument (juce::MemoryInputStream (data, size, false).readEntireStreamAsString()).getDocumentElement() == nullptr)
        quorvane_fuzz::fail ("a block that is not a document changed a parameter");

    for (auto value : after)
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            quorvane_fuzz::fail ("a parameter left its range");

    return 0;
}
