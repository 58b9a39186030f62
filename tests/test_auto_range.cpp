// The automatic level range: one step per audio block moves the display's
// range after the visible analysers' held peak and floor.

#include "support/DisplayTestAccess.h"

#include "Quorvane_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Display = quillet::Quorvane_analyzer_component;

namespace
{
/** The smoothing factor of one block: a time constant of 100 ms of audio. */
float factor (float sample_rate, int samples)
{
    return (float) std::exp (-1.0 / (double) (sample_rate / (float) samples * 0.1f));
}

struct Analyser_levels
{
    int index;
    float floor_db, peak_db;
};

struct Range_case
{
    const char* name;
    std::vector<Analyser_levels> analysers; // all others: floor 1000 dB below, peak far below (they must not count)
    std::vector<int> visible;
    bool automatic;
    float min_db, max_db; // before the step
    float sample_rate;
    int samples;
    float expected_min, expected_max;
};

class DisplayAutoRange : public ::testing::TestWithParam<Range_case>
{
protected:
    void TearDown() override
    {
        for (auto& a : shared_analyzers)
        {
            a.auto_floor_db = -192.0f;
            a.peak_max_db = -12.0f;
        }
    }
};

TEST_P (DisplayAutoRange, Step)
{
    const auto& c = GetParam();

    // Levels that would show if an invisible analyser counted.
    for (auto& a : shared_analyzers)
    {
        a.auto_floor_db = -900.0f;
        a.peak_max_db = 39.0f;
    }
    for (const auto& a : c.analysers)
    {
        shared_analyzers[a.index].auto_floor_db = a.floor_db;
        shared_analyzers[a.index].peak_max_db = a.peak_db;
    }

    Display display;
    std::bitset<16> mask;
    for (auto i : c.visible)
        mask.set ((size_t) i);
    display.set_visible_mask (mask);
    display.set_sample_rate (c.sample_rate);
    display.set_auto_range (c.automatic);
    display.set_min_db (c.min_db);
    display.set_max_db (c.max_db);

    display.update_auto_range (c.samples);

    EXPECT_FLOAT_EQ (display.display_min_db, c.expected_min);
    EXPECT_FLOAT_EQ (display.display_max_db, c.expected_max);
}

const float f512_48k = factor (48000.0f, 512);
const float f256_44k = factor (44100.0f, 256);

INSTANTIATE_TEST_SUITE_P (
    Cases, DisplayAutoRange,
    ::testing::Values (
        // No visible analyser: the peak stays -1000, so the top becomes -200;
        // the floor stays 1000, so the bottom glides toward the old top - 100.
        Range_case { "nothing_visible", {}, {}, true, -192.0f, -12.0f, 48000.0f, 512,
                     (1.0f - f512_48k) * -112.0f + f512_48k * -192.0f, -200.0f },
        // Manual range: nothing changes.
        Range_case { "manual", { { 0, -150.0f, -3.0f } }, { 0 }, false, -170.0f, -20.0f, 48000.0f, 512, -170.0f, -20.0f },
        // Silence after its first transform: the top drops to -200 and the
        // bottom glides toward the floor, limited to 180 dB below the old top.
        Range_case { "silence", { { 0, -380.0f, -200.0f } }, { 0 }, true, -192.0f, -12.0f, 48000.0f, 512,
                     (1.0f - f512_48k) * -192.0f + f512_48k * -192.0f, -200.0f },
        Range_case { "silence_later", { { 0, -380.0f, -200.0f } }, { 0 }, true, -250.0f, -200.0f, 48000.0f, 512,
                     (1.0f - f512_48k) * -380.0f + f512_48k * -250.0f, -200.0f },
        // A target 5 dB above the bottom leaves it; 7 dB above moves it up by
        // (1 - f) x 7 dB.
        Range_case { "five_above", { { 0, -145.0f, -10.0f } }, { 0 }, true, -150.0f, -10.0f, 48000.0f, 512, -150.0f, -10.0f },
        Range_case { "seven_above", { { 0, -143.0f, -10.0f } }, { 0 }, true, -150.0f, -10.0f, 48000.0f, 512,
                     (1.0f - f512_48k) * -143.0f + f512_48k * -150.0f, -10.0f },
        // A fall is followed at once, smoothed.
        Range_case { "fall", { { 0, -170.0f, -10.0f } }, { 0 }, true, -150.0f, -10.0f, 44100.0f, 256,
                     (1.0f - f256_44k) * -170.0f + f256_44k * -150.0f, -10.0f },
        // The target stays 100 .. 180 dB below the top as it was before the step.
        Range_case { "target_below_window", { { 0, -300.0f, 0.0f } }, { 0 }, true, -150.0f, -10.0f, 48000.0f, 512,
                     (1.0f - f512_48k) * -190.0f + f512_48k * -150.0f, 0.0f },
        Range_case { "target_above_window", { { 0, -20.0f, 0.0f } }, { 0 }, true, -150.0f, -10.0f, 48000.0f, 512,
                     (1.0f - f512_48k) * -110.0f + f512_48k * -150.0f, 0.0f },
        // A held peak of 3 dB puts the top there; the top is kept to -200 .. 40.
        Range_case { "peak", { { 0, -150.0f, 3.0f } }, { 0 }, true, -150.0f, -10.0f, 48000.0f, 512, -150.0f, 3.0f },
        Range_case { "peak_too_high", { { 0, -150.0f, 55.0f } }, { 0 }, true, -150.0f, -10.0f, 48000.0f, 512, -150.0f, 40.0f },
        Range_case { "peak_too_low", { { 0, -150.0f, -250.0f } }, { 0 }, true, -150.0f, -10.0f, 48000.0f, 512, -150.0f, -200.0f },
        // Every visible analyser counts, whichever instance feeds it: the
        // lowest floor and the highest peak.
        Range_case { "several", { { 3, -160.0f, -30.0f }, { 10, -145.0f, -8.0f }, { 15, -170.0f, -20.0f } }, { 3, 10, 15 }, true,
                     -150.0f, -10.0f, 48000.0f, 512, (1.0f - f512_48k) * -170.0f + f512_48k * -150.0f, -8.0f },
        Range_case { "others_ignored", { { 4, -150.0f, -10.0f } }, { 4 }, true, -150.0f, -10.0f, 48000.0f, 512, -150.0f, -10.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (DisplayAutoRangeFactor, IsATimeConstantOfAHundredMillisecondsOfAudio)
{
    EXPECT_NEAR (factor (48000.0f, 512), 0.899f, 0.001f);

    // Ten blocks of 480 samples at 48 kHz are 100 ms: the bottom covers
    // 1 - 1/e of a fall.
    for (auto& a : shared_analyzers)
        a.auto_floor_db = -192.0f;
    shared_analyzers[0].auto_floor_db = -200.0f;
    shared_analyzers[0].peak_max_db = -10.0f;

    Display display;
    display.set_visible_mask (1);
    display.set_sample_rate (48000.0f);
    display.set_auto_range (true);
    display.set_min_db (-150.0f);
    display.set_max_db (-10.0f);

    for (int block = 0; block < 10; ++block)
        display.update_auto_range (480);

    EXPECT_NEAR (display.display_min_db, -150.0f - 40.0f * (1.0f - std::exp (-1.0f)), 0.01f);

    shared_analyzers[0].auto_floor_db = -192.0f;
    shared_analyzers[0].peak_max_db = -12.0f;
}

TEST (DisplayAutoRangeFactor, AnEmptyBlockMovesNothing)
{
    Display display;
    display.set_visible_mask (1);
    display.set_auto_range (true);
    display.update_auto_range (0);
    EXPECT_EQ (display.display_min_db, -192.0f);
    EXPECT_EQ (display.display_max_db, -12.0f);
}
} // namespace
