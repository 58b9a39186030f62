// The readings of the parameters' texts, as a host hands over what a user typed.
#include "FuzzSupport.h"

#include "vq_debugging/Logger.h"
#include "Parameters.h"
#include "PluginProcessor.h"

#include <cmath>
#include <memory>

namespace
{
    // Built on the first call and shared by every input after it; the sandbox and the framework
    // are set up before the logger and the processor exist.
    QuorvaneAudioProcessor& processor()
    {
        static std::unique_ptr<QuorvaneAudioProcessor> p = []
        {
            quorvane_fuzz::sandbox();
            quorvane_fuzz::initialise_framework();
            return quorvane_fuzz::without_crash_handlers ([] { vq::Logger::getInstance(); return std::make_unique<QuorvaneAudioProcessor>(); });
        }();
        return *p;
    }

    quorvane_fuzz::SandboxCleanup cleanup;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quorvane_fuzz::current_input().replaceAll (data, size);
    juce::String text;
    // Inputs that as_text does not turn into text are skipped.
    if (! quorvane_fuzz::as_text (data, size, text))
        return 0;

    // Only NaN fails here; an infinite level passes.
    for (auto minimum : { -380.0f, -192.0f, 0.0f })
    {
        const auto level = parameter_texts::decibel_reading (text, minimum);
        if (std::isnan (level))
            quorvane_fuzz::fail ("a decibel reading is not a number");
    }

    // These two readings are only run, not checked; a crash inside them is what the fuzzer
    // catches.
    const auto integer = parameter_texts::integer_reading (text);
    (void) integer;
    (void) parameter_texts::block_size_reading (text);

    // What the host sets from the text must be a normalised value.
    for (auto* param : processor().getParameters())
    {
        const auto value = param->getValueForText (text);
        // isfinite rules out NaN and infinities first; NaN alone would pass both range
        // comparisons, since every comparison with it is false.
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            quorvane_fuzz::fail ("a text read as a value outside 0..1");
    }

    return 0;
}
