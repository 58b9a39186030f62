// Frames of the analyser display drawn on a real OpenGL context (Mesa under
// Xvfb) and read back: the grid, the curves of analysers fed known signals,
// the spectrogram and the read-out box.
//
// Lines and curves blend additively over the background 0xff080808, so a
// pixel reads background + alpha x colour per component, saturating. Where a
// check concerns one drawing, the frame is compared with a reference frame
// drawn without it, and the difference is what that drawing added.
//
// How llvmpipe rasterises lines that lie on pixel edges: the drawing layer
// puts the caller's point (x, y) on the window's pixel corner (x + 1, y + 1);
// a vertical line at caller column x lights window column x, a horizontal
// line at caller row y lights window row y + 1.

#include "support/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

using namespace quorvane_test;
using Access = quillet::DisplayTestAccess;
using Display = quillet::Quorvane_analyzer_component;

namespace
{
constexpr int area_width = 1200;
constexpr int area_height = 300;
const juce::Colour background (0xff080808);
const juce::Colour black (0xff000000);
const juce::Colour white (0xffffffff);

constexpr float sample_rate = 44100.0f;

/** Column of a frequency on the display's axis (lowest frequency 10 Hz). */
int column_of (float frequency, float lowest_frequency = 10.0f)
{
    return (int) Quorvane_analyzer::frequency_to_x (frequency, sample_rate, (float) area_width, lowest_frequency);
}

int even (int c) { return c - c % 2; }

bool lit (juce::Colour c) { return c.getRed() > background.getRed() + 20; }

bool is_zero (juce::Colour c) { return c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0; }

//==============================================================================
class DisplayFrame : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { harness = std::make_unique<DisplayFrameHarness> (area_width, area_height); }
    static void TearDownTestSuite() { harness = nullptr; }

    void SetUp() override
    {
        reset_shared_analyzers();
        auto& d = display();
        d.set_visible_mask ({});
        d.line_mode = false;
        d.show_spectrogram = false;
        d.set_show_peaks (false);
        d.set_min_db (-192.0f);
        d.set_max_db (-12.0f);
        d.set_frequency_log_base (10.0f);
        d.set_sample_rate (sample_rate);
        Access::set_mouse_inside (d, false);
        Access::restart_peaks_and_spectrogram (d);
    }

    static Display& display() { return harness->display(); }

    static juce::Image frame()
    {
        auto f = harness->render();
        EXPECT_TRUE (f.isValid()) << "no frame came";
        return f;
    }

    /** A frame of the same display with no analyser visible. */
    static juce::Image reference()
    {
        const auto mask = display().get_visible_mask();
        display().set_visible_mask ({});
        auto f = frame();
        display().set_visible_mask (mask);
        return f;
    }

    /** A level range of 150 dB over 300 rows: 2 rows a dB, 0 dB on row 60. */
    static void use_wide_range()
    {
        display().set_min_db (-120.0f);
        display().set_max_db (30.0f);
    }

    static int row_of_db (float db) { return (int) Quorvane_analyzer::db_to_y (db, -120.0f, 30.0f, (float) area_height); }

    /** A full-scale sine on bin 8: bins 7 and 9 read -6 dB, the others nothing. */
    static void feed_bin_sine (int analyser, int bin = 8, float amplitude = 1.0f, float seconds = 3.0f)
    {
        auto& a = shared_analyzers[analyser];
        feed_sine (a, bin_frequency (a, bin), amplitude, seconds);
    }

    static int column_of_bin (int k) { return column_of (bin_frequency (shared_analyzers[0], k)); }

    /** Rows of one column where the frame differs from the reference. */
    static std::vector<int> added_rows (const juce::Image& f, const juce::Image& ref, int column)
    {
        std::vector<int> rows;
        for (int y = 0; y < area_height; ++y)
            if (! is_zero (difference (f.getPixelAt (column, y), ref.getPixelAt (column, y))))
                rows.push_back (y);
        return rows;
    }

    /** Between the columns of bins 7 and 8 (away from both ends), one pixel
        per column that the drawing added, of the colour given. */
    static void expect_rising_segment (const juce::Image& f, const juce::Image& ref, juce::Colour expected, int tolerance)
    {
        for (int x = column_of_bin (7) + 2; x <= column_of_bin (8) - 2; ++x)
        {
            const auto rows = added_rows (f, ref, x);
            ASSERT_EQ (rows.size(), 1u) << "column " << x;
            const auto got = difference (f.getPixelAt (x, rows[0]), ref.getPixelAt (x, rows[0]));
            EXPECT_TRUE (same_rgb (got, expected, tolerance))
                << "column " << x << ": " << describe (got) << ", expected " << describe (expected);
        }
    }

    static inline std::unique_ptr<DisplayFrameHarness> harness;
};

//==============================================================================
// Grid

/** The columns lit on every row, and those lit on every other row only
    (dotted), outside the level rows. */
struct Grid_columns
{
    std::set<int> solid, dotted;
};

Grid_columns vertical_lines (const juce::Image& f, const std::set<int>& level_rows)
{
    Grid_columns found;

    for (int x = 0; x < area_width; ++x)
    {
        int lit_rows = 0, rows = 0, alternations = 0;
        bool previous = false;

        for (int y = 0; y < area_height; ++y)
        {
            if (level_rows.count (y) != 0)
                continue;

            const auto on = lit (f.getPixelAt (x, y));
            if (rows > 0 && on != previous)
                ++alternations;
            previous = on;
            lit_rows += on ? 1 : 0;
            ++rows;
        }

        if (lit_rows == rows)
            found.solid.insert (x);
        else if (lit_rows > 0)
            found.dotted.insert (x);
    }

    return found;
}

/** Expected window rows of the level lines: caller rows y0 - (y0 mod 2) - 1. */
std::set<int> level_rows_of (float min_db, float max_db)
{
    std::set<int> rows;
    for (float level = std::floor (min_db / 6.0f) * 6.0f; level <= std::ceil (max_db / 6.0f) * 6.0f; level += 6.0f)
    {
        const auto y0 = (int) ((float) area_height - (level - min_db) / (max_db - min_db) * (float) area_height);
        const auto row = y0 - y0 % 2 - 1 + 1;
        if (row >= 0 && row < area_height)
            rows.insert (row);
    }
    return rows;
}

TEST_F (DisplayFrame, DecadeLinesAreSolidOnEvenColumnsAndTheMultiplesBetweenDotted)
{
    const auto f = frame();
    const auto rows = level_rows_of (-192.0f, -12.0f);
    const auto found = vertical_lines (f, rows);

    // 10 Hz is the left edge and gets no line.
    EXPECT_EQ (found.solid, (std::set<int> { even (column_of (100.0f)), even (column_of (1000.0f)), even (column_of (10000.0f)) }));

    std::set<int> dotted;
    for (float decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
        for (int k = 2; k <= 9; ++k)
            if (const auto c = even (column_of ((float) k * decade)); c < area_width)
                dotted.insert (c);
    EXPECT_EQ (found.dotted, dotted);

    for (auto c : found.solid)
        EXPECT_EQ (c % 2, 0) << c;

    // Dotted: lit and dark rows alternate.
    const auto c = even (column_of (300.0f));
    for (int y = 1; y + 1 < area_height; ++y)
        if (rows.count (y) == 0 && rows.count (y + 1) == 0)
            EXPECT_NE (lit (f.getPixelAt (c, y)), lit (f.getPixelAt (c, y + 1))) << "row " << y;

    // The grid's white at alpha 127 over the background.
    EXPECT_TRUE (same_rgb (f.getPixelAt (even (column_of (1000.0f)), 3), added (background, white, 127)))
        << describe (f.getPixelAt (even (column_of (1000.0f)), 3));
}

TEST_F (DisplayFrame, OctaveLinesAreSolidAndThereAreNoDottedVerticals)
{
    display().set_frequency_log_base (2.0f);
    const auto f = frame();
    const auto found = vertical_lines (f, level_rows_of (-192.0f, -12.0f));

    std::set<int> octaves;
    for (float d = 16.0f; d <= 16384.0f; d *= 2.0f)
        octaves.insert (even (column_of (d, 16.0f)));

    EXPECT_EQ (found.solid, octaves);
    EXPECT_TRUE (found.dotted.empty()) << *found.dotted.begin();
}

struct Level_case
{
    float min_db, max_db;
    bool solid_zero_row;
};

class DisplayLevelLines : public DisplayFrame, public ::testing::WithParamInterface<Level_case> {};

TEST_P (DisplayLevelLines, FallOnOddCallerRowsAndOnlyZeroDbIsSolid)
{
    const auto [min_db, max_db, solid_zero_row] = GetParam();
    display().set_min_db (min_db);
    display().set_max_db (max_db);
    const auto f = frame();
    const auto columns = vertical_lines (f, level_rows_of (min_db, max_db));

    std::set<int> vertical (columns.solid);
    vertical.insert (columns.dotted.begin(), columns.dotted.end());

    std::set<int> dotted_rows, solid_rows;
    for (int y = 0; y < area_height; ++y)
    {
        // A line from caller x = 0 starts on the window's pixel corner 1:
        // column 0 stays dark.
        int on = 0, count = 0;
        for (int x = 1; x < area_width; ++x)
        {
            if (vertical.count (x) != 0)
                continue;
            on += lit (f.getPixelAt (x, y)) ? 1 : 0;
            ++count;
        }
        if (on == count)
            solid_rows.insert (y);
        else if (on > count / 3)
            dotted_rows.insert (y);
    }

    auto expected = level_rows_of (min_db, max_db);
    std::set<int> expected_solid;
    if (solid_zero_row)
    {
        const auto y0 = (int) ((float) area_height - (0.0f - min_db) / (max_db - min_db) * (float) area_height);
        expected_solid.insert (y0 - y0 % 2);
        expected.erase (y0 - y0 % 2);
    }

    EXPECT_EQ (dotted_rows, expected);
    EXPECT_EQ (solid_rows, expected_solid);
}

INSTANTIATE_TEST_SUITE_P (Ranges, DisplayLevelLines,
                          ::testing::Values (Level_case { -192.0f, -12.0f, false },
                                             Level_case { -190.0f, -10.0f, false },
                                             Level_case { -120.0f, -6.0f, false },
                                             Level_case { -120.0f, 30.0f, true },
                                             Level_case { -100.0f, 13.0f, true }));

//==============================================================================
// Curves

TEST_F (DisplayFrame, AverageCurvePeaksAtTheSineColumnInItsColourAtThreeQuarters)
{
    use_wide_range();
    display().line_mode = true;
    display().set_visible_mask (1);
    feed_bin_sine (0);

    const auto ref = reference();
    const auto f = frame();
    const auto colour = juce::Colour (quillet::channel_colours[0]);

    // The highest point the curve adds is the sine's: bin 8 at 0 dB.
    int top_row = area_height, top_column = -1;
    for (int y = 0; y < area_height && top_column < 0; ++y)
        for (int x = 0; x < area_width; ++x)
            if (! is_zero (difference (f.getPixelAt (x, y), ref.getPixelAt (x, y))))
            {
                top_row = y;
                top_column = x;
                break;
            }

    EXPECT_NEAR (top_column, column_of_bin (8), 1);
    EXPECT_NEAR (top_row, row_of_db (0.0f) + 1, 1);

    // Between the columns of bins 7 and 8 the curve climbs 6 dB (12 rows) over
    // some 20 columns: one pixel per column, each in the colour at alpha 191.
    expect_rising_segment (f, ref, added (black, colour, 191), 2);
}

TEST_F (DisplayFrame, FillUnderTheAverageIsTheColourAtAQuarter)
{
    use_wide_range();
    display().set_visible_mask (1);
    feed_bin_sine (0);

    const auto ref = reference();
    const auto f = frame();
    const auto colour = juce::Colour (quillet::channel_colours[0]);
    const auto fill = added (black, colour, 63);
    const auto x = (column_of_bin (7) + column_of_bin (8)) / 2;

    const auto rows = added_rows (f, ref, x);
    ASSERT_FALSE (rows.empty());

    // The line lies between -6 and 0 dB here; everything below it down to the
    // bottom edge is fill, nothing above it is drawn.
    const auto line_row = rows.front();
    EXPECT_GT (line_row, row_of_db (0.0f));
    EXPECT_LE (line_row, row_of_db (-6.0f) + 1);
    EXPECT_EQ (rows.back(), area_height - 1);

    for (int y = line_row + 2; y < area_height; ++y)
    {
        const auto got = difference (f.getPixelAt (x, y), ref.getPixelAt (x, y));
        EXPECT_TRUE (same_rgb (got, fill)) << "row " << y << ": " << describe (got) << ", expected " << describe (fill);
    }
}

TEST_F (DisplayFrame, PeakCurveStaysAboveTheAverageAtHalfTheColour)
{
    use_wide_range();
    display().line_mode = true;
    display().set_show_peaks (true);
    display().set_visible_mask (1);

    // The peaks hold 0 dB at bin 8; the average settles 12 dB lower.
    feed_bin_sine (0, 8, 1.0f, 1.0f);
    feed_bin_sine (0, 8, 0.25f, 4.0f);

    const auto ref = reference();
    const auto f = frame();
    const auto colour = juce::Colour (quillet::channel_colours[0]);
    const auto x = (column_of_bin (7) + column_of_bin (8)) / 2;

    const auto rows = added_rows (f, ref, x);
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_GE (rows[1] - rows[0], 20) << "12 dB apart";

    const auto peak = difference (f.getPixelAt (x, rows[0]), ref.getPixelAt (x, rows[0]));
    const auto average = difference (f.getPixelAt (x, rows[1]), ref.getPixelAt (x, rows[1]));
    EXPECT_TRUE (same_rgb (peak, added (black, colour, 127))) << describe (peak);
    EXPECT_TRUE (same_rgb (average, added (black, colour, 191))) << describe (average);
}

TEST_F (DisplayFrame, CurvesOfTwoAnalysersAddUp)
{
    use_wide_range();
    display().line_mode = true;
    display().set_visible_mask (0b11);
    feed_bin_sine (0);
    feed_bin_sine (1);

    const auto ref = reference();
    const auto f = frame();
    const auto both = added (added (black, juce::Colour (quillet::channel_colours[0]), 191),
                             juce::Colour (quillet::channel_colours[1]), 191);

    expect_rising_segment (f, ref, both, 3);
}

//==============================================================================
// Spectrogram

TEST_F (DisplayFrame, SpectrogramWritesOneRowPerFrameAboveAWhiteLine)
{
    use_wide_range();
    display().line_mode = true;
    display().set_visible_mask (0b1100);
    feed_bin_sine (2);
    feed_bin_sine (3);

    const auto curves = frame();
    display().show_spectrogram = true;

    for (int frames = 1; frames <= 3; ++frames)
    {
        const auto f = frame();
        const auto image = Access::spectrogram_image (display());
        ASSERT_EQ (Access::spectrogram_row (display()), frames);

        for (int x = 0; x < area_width; ++x)
        {
            // Every column is reached, so the rows written are opaque and
            // show as they are; the line below the newest is white.
            for (int y = 0; y < frames; ++y)
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
                ASSERT_TRUE (same_rgb (f.getPixelAt (x, y), image.getPixelAt (x, y), 1)) << x << ", " << y;
            }

            ASSERT_TRUE (same_rgb (f.getPixelAt (x, frames), white, 0)) << x;
        }

        // Below, the image is clear and the grid and the curves show through.
        for (int y = frames + 1; y < area_height; ++y)
            for (int x = 0; x < area_width; x += 3)
                ASSERT_TRUE (same_rgb (f.getPixelAt (x, y), curves.getPixelAt (x, y), 0)) << x << ", " << y;
    }

    // Analysers 2 and 3 share a colour: at the sine they add up past 255.
    const auto image = Access::spectrogram_image (display());
    const auto at_sine = image.getPixelAt (column_of_bin (8), 0);
    EXPECT_TRUE (same_rgb (at_sine, white, 0)) << describe (at_sine);
}

TEST_F (DisplayFrame, SpectrogramOfASilentAnalyserIsOpaqueBlack)
{
    display().show_spectrogram = true;
    display().set_visible_mask (1 << 4);

    const auto f = frame();
    for (int x = 0; x < area_width; ++x)
    {
        ASSERT_TRUE (same_rgb (f.getPixelAt (x, 0), black, 0)) << x << ": " << describe (f.getPixelAt (x, 0));
        ASSERT_TRUE (same_rgb (f.getPixelAt (x, 1), white, 0)) << x;
    }

    EXPECT_EQ (Access::spectrogram_image (display()).getPixelAt (0, 0).getARGB(), 0xff000000u);
}

TEST_F (DisplayFrame, SpectrogramWithoutAnalysersAddsOnlyTheWhiteLine)
{
    const auto ref = reference();
    display().show_spectrogram = true;
    const auto f = frame();

    for (int x = 0; x < area_width; ++x)
    {
        ASSERT_TRUE (same_rgb (f.getPixelAt (x, 0), ref.getPixelAt (x, 0), 0)) << x;
        ASSERT_TRUE (same_rgb (f.getPixelAt (x, 1), white, 0)) << x;
    }

    EXPECT_EQ (Access::spectrogram_image (display()).getPixelAt (5, 0).getARGB(), 0u);
}

//==============================================================================
// Read-out

TEST_F (DisplayFrame, WithoutGraphicsTheFrameIsOnlyTheBackground)
{
    display().set_visible_mask (0xffff);
    display().show_spectrogram = true;
    Access::set_mouse_inside (display(), true);
    feed_bin_sine (0);

    harness->remove_graphics();
    const auto f = frame();
    harness->install_graphics();

    for (int y = 0; y < area_height; ++y)
        for (int x = 0; x < area_width; ++x)
            ASSERT_TRUE (same_rgb (f.getPixelAt (x, y), background, 0)) << x << ", " << y << ": " << describe (f.getPixelAt (x, y));

    EXPECT_EQ (Access::spectrogram_row (display()), 0) << "no frame, no row";
}
/** A small area, so that a few frames fill the spectrogram down to the box. */
class DisplayReadOut : public ::testing::Test
{
protected:
    static constexpr int box_area_width = 200;
    static constexpr int box_area_height = 90;
    static constexpr int sine_bin = 219; // 4.7 kHz: over the box's middle

    void SetUp() override
    {
        reset_shared_analyzers();
        harness = std::make_unique<DisplayFrameHarness> (box_area_width, box_area_height);
    }

    void TearDown() override { harness = nullptr; }

    Display& display() { return harness->display(); }

    juce::Image frame()
    {
        auto f = harness->render();
        EXPECT_TRUE (f.isValid()) << "no frame came";
        return f;
    }

    std::unique_ptr<DisplayFrameHarness> harness;
};

TEST_F (DisplayReadOut, SitsFivePixelsInsideTheBottomRightCornerOverTheSpectrogram)
{
    // A white analyser with a sine high up the axis, where the box will be:
    // its spectrogram column is bright on every row.
    display().show_spectrogram = true;
    display().set_visible_mask (1 << 12);
    auto& white_analyser = shared_analyzers[12];
    feed_sine (white_analyser, bin_frequency (white_analyser, sine_bin), 1.0f, 3.0f);
    const auto sine_column = (int) Quorvane_analyzer::frequency_to_x (bin_frequency (white_analyser, sine_bin), sample_rate,
                                                                     (float) box_area_width, 10.0f);

    Access::update_info_box_at (display(), { 30 + box_area_width / 2, 14 + box_area_height / 2 });
    const auto box = Access::info_box_image (display());
    ASSERT_EQ (box.getWidth(), 80);
    ASSERT_EQ (box.getHeight(), 64);

    const auto fill_spectrogram = [&]
    {
        Access::restart_peaks_and_spectrogram (display());
        for (int y = 0; y < box_area_height - 2; ++y)
            frame();
    };

    fill_spectrogram();
    const auto ref = frame();
    fill_spectrogram();
    Access::set_mouse_inside (display(), true);
    const auto f = frame();

    const auto left = box_area_width - 80 - 5;
    const auto top = box_area_height - 64 - 5;
    int differing = 0;

    for (int y = 0; y < box_area_height; ++y)
    {
        for (int x = 0; x < box_area_width; ++x)
        {
            const auto under = ref.getPixelAt (x, y);
            auto expected = under;

            if (x >= left && x < left + 80 && y >= top && y < top + 64)
            {
                // Premultiplied: the box's pixel plus what lies under it times
                // its transparency.
                const auto p = box.getPixelAt (x - left, y - top);
                const auto keep = 255 - p.getAlpha();
                const auto over = [&] (int src, int dst) { return (juce::uint8) std::min (255, src + (dst * keep + 127) / 255); };
                const auto premultiplied = p.getPixelARGB();
                expected = juce::Colour (over (premultiplied.getRed(), under.getRed()),
                                         over (premultiplied.getGreen(), under.getGreen()),
                                         over (premultiplied.getBlue(), under.getBlue()));
            }

            if (! same_rgb (f.getPixelAt (x, y), expected, 3) && ++differing <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << describe (f.getPixelAt (x, y)) << ", expected "
                              << describe (expected);
        }
    }

    EXPECT_EQ (differing, 0);

    // The box is really there, over the spectrogram: its black inside hides
    // the sine's bright column, and its rim is grey.
    ASSERT_GT (sine_column, left + 12);
    ASSERT_LT (sine_column, left + 68);
    EXPECT_TRUE (lit (ref.getPixelAt (sine_column, top + 4))) << describe (ref.getPixelAt (sine_column, top + 4));
    EXPECT_TRUE (same_rgb (f.getPixelAt (sine_column, top + 4), black, 2)) << describe (f.getPixelAt (sine_column, top + 4));
    EXPECT_TRUE (lit (f.getPixelAt (sine_column, top - 2)));
    EXPECT_TRUE (same_rgb (f.getPixelAt (left + 40, top + 1), juce::Colour (0xffafafaf), 40)) << describe (f.getPixelAt (left + 40, top + 1));
}

} // namespace
