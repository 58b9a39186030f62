/*
 * Checks Quorvane_analyzer::make_curve bit for bit against plain_curve, the reference: over 600
 * layouts called repeatedly, on a vector changed in place between calls, and from four threads at
 * once. Then it pins single placements: which pixel column a bin lands in, how columns merge, how
 * levels become heights and how the filled form is laid out. It checks that the frequency–pixel
 * and dB–height mappings are each other's inverse. Last, it checks that the analyser's curve
 * readers use its own averaged and peak spectra and its sample rate.
 */
#include "Quorvane_analyzer.h"
#include "support/PlainCurve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Vertices = Quorvane_analyzer::Vertices;

using quorvane_test::plain_curve;

bool identical (const Vertices& a, const Vertices& b)
{
    // Compares with memcmp, not ==, so NaN points match when their bits do, while 0.0 and -0.0
    // differ. The empty check keeps memcmp from being given the data pointers of empty vectors.
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (a[0])) == 0);
}

/** Magnitudes spread over 200 dB, with the awkward values a merge meets:
    zeros of both signs, ties, denormals, NaN and infinity. */
std::vector<float> awkward_magnitudes (std::size_t n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> db (-200.0f, 0.0f);
    std::uniform_int_distribution<int> kind (0, 99);
    std::vector<float> values (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // k is uniform over 0..99. Values 0–4 give zero (5%), 5–7 negative zero, 8–11 a repeat of
        // the previous value, 12 NaN, 13 infinity, 14 a denormal, and the remaining 85% a random
        // level. At i == 0 a repeat has nothing to copy, so those k fall through to a random
        // level.
        const int k = kind (random);
        if (k < 5)
            values[i] = 0.0f;
        else if (k < 8)
            values[i] = -0.0f;
        else if (k < 12 && i > 0)
            values[i] = values[i - 1];
        else if (k == 12)
            values[i] = std::numeric_limits<float>::quiet_NaN();
        else if (k == 13)
            values[i] = std::numeric_limits<float>::infinity();
        else if (k == 14)
            values[i] = std::numeric_limits<float>::denorm_min() * 3.0f;
        else
            values[i] = std::pow (10.0f, db (random) / 20.0f);
    }
    // A stretch of zeros of mixed sign, where the first of equal values counts.
    for (std::size_t i = n / 2; i < std::min (n, n / 2 + 40); ++i)
        values[i] = (i % 3 == 0) ? -0.0f : 0.0f;
    return values;
}

//==============================================================================
struct Layout
{
    // The length of the magnitude vector, not the transform size.
    std::size_t bins;
    float sample_rate;
    int width;
    float lowest_frequency;
};

TEST (CurveColumns, CachedColumnsGiveThePointsOfThePlainAlgorithm)
{
    std::vector<Layout> layouts;
    // 8 × 5 × 5 × 3 gives 600 layouts, including widths of one pixel and vectors of one to three
    // bins.
    for (const std::size_t bins : { 1, 2, 3, 1000, 1024, 2048, 4096, 8192 })
        for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
            for (const int width : { 1, 17, 754, 1904, 3840 })
                for (const float lowest : { 10.0f, 16.0f, 21.6f })
                    layouts.push_back ({ bins, rate, width, lowest });

    // Twice round, so that every layout is met both freshly computed and
    // (for neighbours in the list) found in the cache.
    for (int round = 0; round < 2; ++round)
    {
        for (std::size_t l = 0; l < layouts.size(); ++l)
        {
            const auto& layout = layouts[l];
            // Seeded by the layout's index, so each layout gets its own values, and the same ones
            // in both rounds.
            const auto values = awkward_magnitudes (layout.bins, static_cast<unsigned> (l));
            // Two identical calls in a row per fill mode, so the same layout is asked for again
            // right after itself.
            for (int repeat = 0; repeat < 2; ++repeat)
                for (const bool fill : { false, true })
                {
                    const auto expected = plain_curve (values, layout.sample_rate, layout.width, 300, -192.0f, -12.0f,
                                                           fill, layout.lowest_frequency);
                    const auto actual = Quorvane_analyzer::make_curve (values, layout.sample_rate, layout.width, 300,
                                                                       -192.0f, -12.0f, fill, layout.lowest_frequency);
                    // ASSERT stops at the first mismatch, naming its layout rather than flooding
                    // the output.
                    ASSERT_TRUE (identical (actual, expected))
                        << "bins " << layout.bins << ", rate " << layout.sample_rate << ", width " << layout.width
                        << ", lowest " << layout.lowest_frequency << ", fill " << fill;
                }
        }
    }
}

TEST (CurveColumns, SpectrumChangedInPlaceBetweenCurvesGivesTheNewPoints)
{
    // A reader hands the same vector again and again while a tick changes it;
    // two displays of different widths read it in turn.
    auto values = awkward_magnitudes (8192, 11);
    // A separate generator picks which bins change, keeping the spectrum's own seed independent of
    // it.
    std::mt19937 random (12);
    std::uniform_int_distribution<std::size_t> bin (0, values.size() - 1);
    for (int frame = 0; frame < 30; ++frame)
    {
        for (const int width : { 1904, 1200 })
            for (const bool fill : { true, false })
                ASSERT_TRUE (identical (Quorvane_analyzer::make_curve (values, 48000.0f, width, 400, -192.0f, -12.0f, fill, 10.0f),
                                        plain_curve (values, 48000.0f, width, 400, -192.0f, -12.0f, fill, 10.0f)))
                    << "frame " << frame << ", width " << width;

        // Some frames change a few bins, some decay all of them, some none.
        if (frame % 3 == 0)
            for (int i = 0; i < 20; ++i)
                values[bin (random)] *= 1.5f;
        else if (frame % 3 == 1)
            for (auto& v : values)
                v *= 0.97f;
    }
}

TEST (CurveColumns, ThreadsRenderingDifferentLayoutsAgreeWithThePlainAlgorithm)
{
    // Several layouts differ from another in one field only: the first two by rate and lowest
    // frequency, the first and last by width and lowest frequency.
    const Layout layouts[] = { { 8192, 44100.0f, 1904, 10.0f }, { 8192, 48000.0f, 1904, 16.0f }, { 1024, 44100.0f, 754, 10.0f },
                               { 4096, 96000.0f, 1200, 10.0f }, { 2048, 48000.0f, 1904, 10.0f }, { 8192, 44100.0f, 960, 16.0f } };
    const std::size_t count = std::size (layouts);

    std::vector<std::vector<float>> values;
    std::vector<Vertices> expected;
    for (std::size_t l = 0; l < count; ++l)
    {
        values.push_back (awkward_magnitudes (layouts[l].bins, 100 + static_cast<unsigned> (l)));
        // Every expected curve is made before any thread starts, so inside the threads the values
        // and expectations are only read.
        expected.push_back (plain_curve (values[l], layouts[l].sample_rate, layouts[l].width, 400, -150.0f, 0.0f, true,
                                             layouts[l].lowest_frequency));
    }

    // Each thread walks all layouts in its own order, more of them than one
    // thread's cache holds.
    std::vector<std::thread> threads;
    // Atomic because all four threads may bump it. It is read once, after every join.
    std::atomic<int> mismatches { 0 };
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            for (int i = 0; i < 60; ++i)
            {
                // With count = 6, thread t visits layout (5t + i(t + 1)) mod 6. Thread 0 goes 0,
                // 1, 2, …, and thread 1 goes 5, 1, 3, 5, ….
                const auto l = (t * 5 + static_cast<std::size_t> (i) * (t + 1)) % count;
                const auto actual = Quorvane_analyzer::make_curve (values[l], layouts[l].sample_rate, layouts[l].width, 400,
                                                                   -150.0f, 0.0f, true, layouts[l].lowest_frequency);
                if (! identical (actual, expected[l]))
                    ++mismatches;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (mismatches.load(), 0);
}

//==============================================================================
TEST (Curve, BinZeroIsColumnZeroAndAbsorbsBinsJustLeftOfTheArea)
{
    // N = 2048 at 44100 Hz: bin 1 is 21.533 Hz, a third of a pixel left of a
    // 21.6 Hz lowest frequency, so it truncates into column 0 with bin 0.
    std::vector<float> values (1024, 1e-6f);
    // The bins below are placed so that column 0 must pick the larger of bins 0 and 1: 1e-3
    // against 0.1.
    values[0] = 1e-3f;
    values[1] = 0.1f;
    values[2] = 0.5f;
    // With 1024 values at 44100 Hz each bin is 22050 / 1024 ≈ 21.533 Hz wide, so this is bin 1's
    // frequency.
    const float x1 = Quorvane_analyzer::frequency_to_x (44100.0f * 0.5f / 1024.0f, 44100.0f, 754.0f, 21.6f);
    ASSERT_GT (x1, -1.0f);
    ASSERT_LT (x1, 0.0f);

    const auto curve = Quorvane_analyzer::make_curve (values, 44100.0f, 754, 300, -192.0f, -12.0f, false, 21.6f);
    EXPECT_EQ (curve[0].x, 0.0f);
    // 20·log10(0.1) = -20 dB, the larger of the two merged bins, not bin 0's -60 dB.
    EXPECT_FLOAT_EQ (curve[0].y, Quorvane_analyzer::db_to_y (-20.0f, -192.0f, -12.0f, 300.0f)); // 0.1: the larger
    // Bin 2 (≈43.07 Hz) lies right of the edge and takes the next point.
    EXPECT_GT (curve[1].x, 0.0f);
    EXPECT_FLOAT_EQ (curve[1].y, Quorvane_analyzer::db_to_y (20.0f * std::log10 (0.5f), -192.0f, -12.0f, 300.0f));
}

TEST (Curve, BinsBelowTheLowestFrequencyLieLeftOfTheArea)
{
    // N = 16384 at 44100 Hz, lowest 16 Hz: bins 1 to 5 (2.7 .. 13.5 Hz) are left of x = 0.
    const std::vector<float> values (8192, 0.01f);
    // Bins are 22050 / 8192 ≈ 2.69 Hz apart, so bin 5 is ≈13.46 Hz and bin 6 ≈16.15 Hz, just above
    // the 16 Hz lowest frequency.
    const auto curve = Quorvane_analyzer::make_curve (values, 44100.0f, 1904, 300, -192.0f, -12.0f, false, 16.0f);
    // Bin 0 is 0 Hz, which frequency_to_x maps to x = 0, not to minus infinity.
    EXPECT_EQ (curve[0].x, 0.0f);
    for (int bin = 1; bin <= 5; ++bin)
    {
        EXPECT_LT (curve[static_cast<std::size_t> (bin)].x, 0.0f) << bin;
        // Truncation, not flooring: a negative x moves toward zero, which is how bin 1 in the test
        // above reaches column 0.
        EXPECT_EQ (curve[static_cast<std::size_t> (bin)].x,
                   std::trunc (Quorvane_analyzer::frequency_to_x (bin * 22050.0f / 8192.0f, 44100.0f, 1904.0f, 16.0f)));
    }
    EXPECT_GT (curve[6].x, 0.0f);
}

TEST (Curve, FirstAndLastBinColumnsAt2048PointsAnd754Pixels)
{
    const std::vector<float> values (1024, 0.01f);
    const auto curve = Quorvane_analyzer::make_curve (values, 44100.0f, 754, 300, -192.0f, -12.0f, false, 10.0f);
    EXPECT_NEAR (1.0f * 22050.0f / 1024.0f, 21.533f, 1e-3f);
    EXPECT_EQ (curve[0].x, 0.0f);
    // With a 10 Hz lowest frequency on 754 pixels, bin 1 at 21.533 Hz truncates to column 75.
    EXPECT_EQ (curve[1].x, 75.0f);
    EXPECT_NEAR (1023.0f * 22050.0f / 1024.0f, 22028.5f, 0.1f);
    // The top bin, ≈22028.5 Hz, lies just below the right edge and truncates to column 753, the
    // last pixel.
    EXPECT_EQ (curve.back().x, 753.0f);
}

TEST (Curve, LevelsMapOntoHeights)
{
    struct Case
    {
        float magnitude;
        float min_db, max_db;
        float expected_y;
    };
    const Case cases[] = {
        { 0.0f, -192.0f, -12.0f, 300.0f },   // silence sits on the bottom edge
        { 1e-12f, -192.0f, -12.0f, 300.0f }, // -240 dB: below the range, no lower
        { 1.0f, -192.0f, -12.0f, -20.0f },   // 0 dB: 12 dB above the top, no clamp
        { 1.0f, -100.0f, 0.0f, 0.0f },       // the top edge
        { 0.01f, -100.0f, 0.0f, 120.0f },    // -40 dB
    };
    for (const auto& c : cases)
        for (const bool fill : { false, true })
        {
            const std::vector<float> values (1024, c.magnitude);
            const auto curve = Quorvane_analyzer::make_curve (values, 44100.0f, 754, 300, c.min_db, c.max_db, fill, 10.0f);
            ASSERT_FALSE (curve.empty());
            for (std::size_t i = 0; i < curve.size(); ++i)
            {
                // In the filled form every even index is a bottom point at the height, whatever
                // the level.
                const bool bottom_point = fill && i % 2 == 0;
                EXPECT_NEAR (curve[i].y, bottom_point ? 300.0f : c.expected_y, 1e-3f) << c.magnitude << " point " << i;
            }
        }
}

TEST (Curve, FillWithNoOrOneBin)
{
    // No bins give no points in either mode.
    EXPECT_TRUE (Quorvane_analyzer::make_curve ({}, 44100.0f, 754, 300, -192.0f, -12.0f, true, 10.0f).empty());
    EXPECT_TRUE (Quorvane_analyzer::make_curve ({}, 44100.0f, 754, 300, -192.0f, -12.0f, false, 10.0f).empty());

    const auto curve = Quorvane_analyzer::make_curve ({ 0.1f }, 44100.0f, 754, 300, -192.0f, -12.0f, true, 10.0f);
    // One bin filled gives a bottom point and a value point, both in column 0.
    ASSERT_EQ (curve.size(), 2u);
    EXPECT_EQ (curve[0], quillet::GLGraphics::Vertex (0.0f, 300.0f));
    EXPECT_EQ (curve[1].x, 0.0f);
    EXPECT_FLOAT_EQ (curve[1].y, Quorvane_analyzer::db_to_y (-20.0f, -192.0f, -12.0f, 300.0f));
}

TEST (Curve, FilledCurveAlternatesBottomAndValuePointsPerColumn)
{
    const auto values = awkward_magnitudes (8192, 7);
    const auto line = Quorvane_analyzer::make_curve (values, 48000.0f, 1904, 500, -192.0f, -12.0f, false, 10.0f);
    const auto filled = Quorvane_analyzer::make_curve (values, 48000.0f, 1904, 500, -192.0f, -12.0f, true, 10.0f);
    ASSERT_EQ (filled.size(), 2 * line.size());
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        // The filled curve is the line curve with a bottom point at height 500 put before each of
        // its points. The value point is compared bit for bit, so NaN levels must carry through
        // unchanged.
        EXPECT_EQ (filled[2 * i], quillet::GLGraphics::Vertex (line[i].x, 500.0f));
        EXPECT_TRUE (std::memcmp (&filled[2 * i + 1], &line[i], sizeof (line[i])) == 0);
        if (i > 0)
            ASSERT_NE (line[i].x, line[i - 1].x);
        ASSERT_EQ (line[i].x, std::trunc (line[i].x));
    }
    // The dense upper part holds one point per pixel column up to the right edge.
    EXPECT_EQ (line.back().x, 1903.0f);
    // Fewer points than half the bins shows that the high bins were merged into shared columns.
    EXPECT_LT (line.size(), 8192u / 2);
}

TEST (Curve, MergedColumnKeepsTheLargestMagnitude)
{
    // Near the top of the axis many bins share a column; a narrow peak survives.
    std::vector<float> values (8192, 1e-6f);
    // Bin 8000 is ≈21533 Hz, where many bins share one column. This peak's -6.02 dB must win over
    // its neighbours at -120 dB.
    values[8000] = 0.5f;
    const auto curve = Quorvane_analyzer::make_curve (values, 44100.0f, 754, 300, -192.0f, -12.0f, false, 10.0f);
    const float column = std::trunc (Quorvane_analyzer::frequency_to_x (8000.0f * 22050.0f / 8192.0f, 44100.0f, 754.0f, 10.0f));
    int found = 0;
    for (const auto& p : curve)
        if (p.x == column)
        {
            ++found;
            EXPECT_FLOAT_EQ (p.y, Quorvane_analyzer::db_to_y (20.0f * std::log10 (0.5f), -192.0f, -12.0f, 300.0f));
        }
    // One point per column, so exactly one point carries the peak's column.
    EXPECT_EQ (found, 1);
}

//==============================================================================
struct Axis
{
    float sample_rate;
    float width;
    float lowest_frequency;
};

void PrintTo (const Axis& a, std::ostream* os)
{
    *os << a.sample_rate << " Hz, " << a.width << " px, from " << a.lowest_frequency << " Hz";
}

class FrequencyMapping : public ::testing::TestWithParam<Axis>
{
};

TEST_P (FrequencyMapping, PixelsAndFrequenciesAreInverse)
{
    const auto a = GetParam();
    // The edges map exactly: x = 0 gives the lowest frequency and x = width gives half the sample
    // rate. Frequency 0 is a special case that maps to x = 0.
    EXPECT_EQ (Quorvane_analyzer::x_to_frequency (0.0f, a.sample_rate, a.width, a.lowest_frequency), a.lowest_frequency);
    EXPECT_FLOAT_EQ (Quorvane_analyzer::x_to_frequency (a.width, a.sample_rate, a.width, a.lowest_frequency), a.sample_rate / 2);
    EXPECT_EQ (Quorvane_analyzer::frequency_to_x (0.0f, a.sample_rate, a.width, a.lowest_frequency), 0.0f);
    EXPECT_NEAR (Quorvane_analyzer::frequency_to_x (a.lowest_frequency, a.sample_rate, a.width, a.lowest_frequency), 0.0f, 1e-4f);
    EXPECT_NEAR (Quorvane_analyzer::frequency_to_x (a.sample_rate / 2, a.sample_rate, a.width, a.lowest_frequency), a.width,
                 a.width * 1e-6f);

    // Steps of width/97 from 50 pixels left of the area to 50 right of it, so the mapping is
    // inverted outside the area too. The tolerance grows with width, e.g. 0.0404 px at 3840.
    for (float x = -50.0f; x <= a.width + 50.0f; x += a.width / 97.0f)
    {
        const float f = Quorvane_analyzer::x_to_frequency (x, a.sample_rate, a.width, a.lowest_frequency);
        EXPECT_NEAR (Quorvane_analyzer::frequency_to_x (f, a.sample_rate, a.width, a.lowest_frequency), x, 2e-3f + a.width * 1e-5f)
            << x;
    }
    // Frequencies from the lowest up to half the sample rate, each 1.37 times the last, must
    // round-trip within a relative 2e-5.
    for (float f = a.lowest_frequency; f < a.sample_rate / 2; f *= 1.37f)
    {
        const float x = Quorvane_analyzer::frequency_to_x (f, a.sample_rate, a.width, a.lowest_frequency);
        EXPECT_NEAR (Quorvane_analyzer::x_to_frequency (x, a.sample_rate, a.width, a.lowest_frequency), f, f * 2e-5f) << f;
    }
}

INSTANTIATE_TEST_SUITE_P (Axes, FrequencyMapping,
                          ::testing::Values (Axis { 44100.0f, 754.0f, 10.0f }, Axis { 48000.0f, 1904.0f, 16.0f },
                                             Axis { 96000.0f, 300.0f, 10.0f }, Axis { 192000.0f, 3840.0f, 16.0f }));

TEST (LevelMapping, EdgesAndInverse)
{
    struct Range
    {
        float min_db, max_db, height;
    };
    for (const auto& r : { Range { -192.0f, -12.0f, 300.0f }, Range { -380.0f, -200.0f, 977.0f }, Range { -100.0f, 40.0f, 64.0f } })
    {
        EXPECT_EQ (Quorvane_analyzer::db_to_y (r.max_db, r.min_db, r.max_db, r.height), 0.0f);
        EXPECT_EQ (Quorvane_analyzer::db_to_y (r.min_db, r.min_db, r.max_db, r.height), r.height);
        EXPECT_EQ (Quorvane_analyzer::y_to_db (0.0f, r.min_db, r.max_db, r.height), r.max_db);
        EXPECT_EQ (Quorvane_analyzer::y_to_db (r.height, r.min_db, r.max_db, r.height), r.min_db);
        // Levels up to 30 dB outside the range, in 7.25 dB steps, must still round-trip.
        for (float db = r.min_db - 30.0f; db <= r.max_db + 30.0f; db += 7.25f)
        {
            const float y = Quorvane_analyzer::db_to_y (db, r.min_db, r.max_db, r.height);
            EXPECT_NEAR (Quorvane_analyzer::y_to_db (y, r.min_db, r.max_db, r.height), db, 1e-3f);
        }
        // db_to_y does not clamp: a level above the range goes above 0, and one below goes past
        // the height. The silence case in LevelsMapOntoHeights shows make_curve itself keeping low
        // levels on the bottom edge.
        EXPECT_LT (Quorvane_analyzer::db_to_y (r.max_db + 1.0f, r.min_db, r.max_db, r.height), 0.0f);
        EXPECT_GT (Quorvane_analyzer::db_to_y (r.min_db - 1.0f, r.min_db, r.max_db, r.height), r.height);
    }
}

//==============================================================================
TEST (CurveReaders, UseTheAnalysersSpectraAndSampleRate)
{
    Quorvane_analyzer a;
    // Set directly, so the readers below must take the rate from this field.
    a.sample_rate = 48000.0f;
    std::vector<float> block (512);
    // Forty blocks of 512 samples, each holding a strong low tone and a quieter higher one. The
    // phase runs on across blocks because the argument uses n + i.
    for (std::size_t n = 0; n < 40 * block.size(); n += block.size())
    {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = 0.3f * std::sin (0.05f * static_cast<float> (n + i)) + 0.01f * std::sin (1.7f * static_cast<float> (n + i));
        a.process (block.data(), block.size());
    }
    // After the reset, four more passes over the last block, which is not refilled, make the peaks
    // differ from the averages. The ASSERT below makes sure they do, so a reader using the wrong
    // spectrum fails.
    a.reset_peaks();
    for (int b = 0; b < 4; ++b)
        a.process (block.data(), block.size());

    const auto averaged = a.get_averaged_magnitudes();
    const auto peaks = a.get_peak_magnitudes();
    ASSERT_NE (averaged, peaks);

    for (const bool fill : { false, true })
        EXPECT_TRUE (identical (a.get_average_curve (1904, 400, -150.0f, 0.0f, fill, 16.0f),
                                plain_curve (averaged, 48000.0f, 1904, 400, -150.0f, 0.0f, fill, 16.0f)));
    // The peaks reader takes no fill flag and matches the unfilled reference.
    EXPECT_TRUE (identical (a.get_peaks_curve (1904, 400, -150.0f, 0.0f, 16.0f),
                            plain_curve (peaks, 48000.0f, 1904, 400, -150.0f, 0.0f, false, 16.0f)));
    // The reference made at 44100 Hz differs, so the average reader must be using the analyser's
    // 48000 Hz.
    EXPECT_FALSE (identical (a.get_average_curve (1904, 400, -150.0f, 0.0f, false, 16.0f),
                             plain_curve (averaged, 44100.0f, 1904, 400, -150.0f, 0.0f, false, 16.0f)));
}
} // namespace
