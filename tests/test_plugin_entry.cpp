#include "BuildSettings.h"
#include "PluginProcessor.h"
#include "vq_debugging/Logger.h"
#include "vq_debugging/Raven_juce.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

// The entry every plug-in wrapper calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    /** What the logger's crash-report record holds, and where it lives. */
    struct Record
    {
        std::string public_key, host, project_id;
        const void* address = nullptr;
    };

    Record held_record()
    {
        Record record;
        vq::Logger::getInstance()->with_raven ([&] (vq::Raven_juce* raven)
        {
            if (raven != nullptr)
                record = { raven->public_key, raven->host, raven->project_id, raven };
        });
        return record;
    }
}

TEST (PluginEntry, EveryInstanceHandsTheLoggerAFreshRecordOfTheBuildsDestination)
{
    vq::Logger::getInstance()->set_raven (std::make_unique<vq::Raven_juce> ("an older key", "older.example", "7"));
    auto previous = held_record();
    ASSERT_EQ (previous.project_id, "7");

    for (int instance = 0; instance < 2; ++instance)
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        EXPECT_NE (dynamic_cast<QuorvaneAudioProcessor*> (processor.get()), nullptr);

        // An identical record each time, but a new one: the one held before is
        // still alive while its successor is made, so they cannot share an address.
        const auto now = held_record();
        EXPECT_EQ (now.public_key, quorvane_build::crash_public_key) << instance;
        EXPECT_EQ (now.host, quorvane_build::crash_host) << instance;
        EXPECT_EQ (now.project_id, "16") << instance;
        EXPECT_NE (now.address, previous.address) << instance;
        previous = now;
    }
}

TEST (PluginEntry, TheConstructingThreadFlushesToZeroAndKeepsItsOtherFlags)
{
#if defined(__SSE__)
    constexpr unsigned flush_to_zero = 0x8000, denormals_are_zero = 0x0040, round_toward_zero = 0x6000;
    constexpr unsigned defaults = 0x1f80; // every exception masked, round to nearest
    constexpr unsigned exception_status = 0x003f; // set by whatever arithmetic the constructor does

    struct Case { const char* name; unsigned before; };
    const Case cases[] = {
        { "defaults", defaults },
        { "denormals-are-zero on", defaults | denormals_are_zero },
        { "flush-to-zero already on", defaults | flush_to_zero },
        { "rounding toward zero", defaults | round_toward_zero },
    };

    const unsigned saved = _mm_getcsr();

    for (const auto& c : cases)
    {
        _mm_setcsr (c.before);
        unsigned after = 0;
        {
            QuorvaneAudioProcessor processor;
            after = _mm_getcsr();
        }
        _mm_setcsr (saved);

        EXPECT_EQ (after & ~exception_status, (c.before | flush_to_zero) & ~exception_status) << c.name;
    }
#else
    GTEST_SKIP() << "no SSE control word on this processor";
#endif
}
