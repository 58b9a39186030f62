// The analyser display's axes: the grid's line lists, the labels painted
// around the drawing area (texts, places and pixels of a snapshot), the
// frequency texts and the hover read-out.

#include "support/DisplayTestAccess.h"
#include "support/GLTestSupport.h"
#include "support/TestSupport.h"

#include "Quorvane_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using Access = quillet::DisplayTestAccess;
using Display = quillet::Quorvane_analyzer_component;
using Vertices = Access::Vertices;

namespace
{
// The drawing area without the label strips. The display components below are 30 pixels wider and
// 14 taller, and label and read-out positions add those 30 and 14 as the left and top offsets.
constexpr int area_width = 754;
constexpr int area_height = 300;

// Builds the settings that the grid, the labels and the read-out are computed from. A sample rate
// of 44100 puts the right end of the frequency axis at 22050 Hz.
Access::Frame_settings axes (float min_db = -192.0f, float max_db = -12.0f, float base = 10.0f)
{
    Access::Frame_settings a;
    a.width = area_width;
    a.height = area_height;
    a.min_db = min_db;
    a.max_db = max_db;
    a.log_base = base;
    // Base ten starts the axis at 10 Hz and any other base at 16 Hz, which is where the expected
    // decade and octave lists below begin.
    a.lowest_frequency = base == 10.0f ? 10.0f : 16.0f;
    a.sample_rate = 44100.0f;
    return a;
}

// Maps a frequency logarithmically so that the lowest frequency falls at 0 and half the sample
// rate at the width. With the defaults, 1000 Hz gives ln 100 / ln 2205 = 4.605 / 7.698 = 0.598 of
// 754, about 451.0. Frequencies below the lowest give a negative x, and those above half the rate
// give an x past the width.
float x_of (float frequency, const Access::Frame_settings& a)
{
    return (std::log (frequency) - std::log (a.lowest_frequency)) / (std::log (a.sample_rate * 0.5f) - std::log (a.lowest_frequency))
         * (float) a.width;
}

// Drops the lowest bit of a whole number, so 451 becomes 450. For negatives, C++'s remainder keeps
// the sign, so -3 becomes -2, towards zero.
int even (int c) { return c - c % 2; }

/** The x of each vertical pair and the y of each horizontal pair. */
struct Lines
{
    // Kept in the order the pairs arrive, so they compare directly with expected lists.
    std::vector<float> vertical, horizontal;
};

// Reads a vertex list as consecutive pairs, each pair one line, and checks its shape. A pair with
// equal x must be a vertical line from row 0 to the area's height. Any other pair must be a
// horizontal line from column 0 to the width at a single y.
Lines split (const Vertices& pairs, const Access::Frame_settings& a)
{
    Lines lines;
    // An odd count fails here, and the loop below then ignores the last, unpaired vertex.
    EXPECT_EQ (pairs.size() % 2, 0u);

    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    {
        const auto& p = pairs[i];
        const auto& q = pairs[i + 1];

        if (p.x == q.x)
        {
            EXPECT_EQ (p.y, 0.0f);
            EXPECT_EQ (q.y, (float) a.height);
            lines.vertical.push_back (p.x);
        }
        else
        {
            EXPECT_EQ (p.x, 0.0f);
            EXPECT_EQ (q.x, (float) a.width);
            EXPECT_EQ (p.y, q.y);
            lines.horizontal.push_back (p.y);
        }
    }

    return lines;
}

/** Caller row of level L's line: y0 - (y0 mod 2) - 1. */
float row_of_level (float level, const Access::Frame_settings& a)
{
    // The value is truncated before its low bit is cleared, then reduced by one, so every line
    // lands on an odd row. With -192 .. -12 dB, -102 dB gives 300 - 0.5 × 300 = 150, so row 149.
    // -12 dB gives 0, so row -1, just above the area.
    const auto y0 = (int) ((float) a.height - (level - a.min_db) / (a.max_db - a.min_db) * (float) a.height);
    return (float) (y0 - y0 % 2 - 1);
}

//==============================================================================
// Grid

TEST (DisplayGrid, BaseTenHasSolidDecadesAndDottedMultiplesAlsoBeyondTheEdge)
{
    // Default axes: base ten from 10 Hz, with levels from -192 to -12 dB.
    const auto a = axes();
    Vertices solid, dashed;
    Access::make_grid (a, solid, dashed);

    const auto s = split (solid, a);
    const auto d = split (dashed, a);

    // Solid lines stand at the 100 Hz, 1 kHz and 10 kHz decades, each at the even column at or
    // below its x. The 10 Hz decade at the left end gets none.
    EXPECT_EQ (s.vertical, (std::vector<float> { (float) even ((int) x_of (100.0f, a)), (float) even ((int) x_of (1000.0f, a)),
                                                 (float) even ((int) x_of (10000.0f, a)) }));
    EXPECT_TRUE (s.horizontal.empty()) << "no 0 dB line below -6 dB";

    // Dotted lines are the multiples 2 .. 9 of each decade from 10 Hz to 10 kHz, 32 in all, in
    // ascending order. Those past 22050 Hz are kept rather than cut.
    std::vector<float> multiples;
    for (float decade : { 10.0f, 100.0f, 1000.0f, 10000.0f })
        for (int k = 2; k <= 9; ++k)
            multiples.push_back ((float) even ((int) x_of ((float) k * decade, a)));

    EXPECT_EQ (d.vertical, multiples);
    EXPECT_GT (d.vertical.back(), (float) area_width) << "90 kHz lies beyond the right edge";

    // Every column is even, in both lists.
    for (auto x : s.vertical)
        EXPECT_EQ ((int) x % 2, 0);
    for (auto x : d.vertical)
        EXPECT_EQ ((int) x % 2, 0);
}

TEST (DisplayGrid, BaseTwoHasSolidOctavesOnly)
{
    // Base two starts at 16 Hz, so the eleven octaves from 16 to 16384 Hz all get solid lines, the
    // first at x 0.
    const auto a = axes (-192.0f, -12.0f, 2.0f);
    Vertices solid, dashed;
    Access::make_grid (a, solid, dashed);

    std::vector<float> octaves;
    for (float d = 16.0f; d <= 16384.0f; d *= 2.0f)
        octaves.push_back ((float) even ((int) x_of (d, a)));

    EXPECT_EQ (split (solid, a).vertical, octaves);
    EXPECT_TRUE (split (dashed, a).vertical.empty());
}

// One level range and the horizontal lines it should give: a line every 6 dB from first_level to
// last_level. When zero_db_solid is set, 0 dB is drawn solid instead of dotted.
struct Level_lines_case
{
    float min_db, max_db;
    float first_level, last_level;
    bool zero_db_solid;
};

class DisplayGridLevels : public ::testing::TestWithParam<Level_lines_case> {};

TEST_P (DisplayGridLevels, RunEverySixDbOnOddRows)
{
    const auto c = GetParam();
    const auto a = axes (c.min_db, c.max_db);
    Vertices solid, dashed;
    Access::make_grid (a, solid, dashed);

    std::vector<float> expected_dashed, expected_solid;
    // Stepping by 6 from a whole number stays exact in float, so the test for 0 dB can compare
    // with ==.
    for (float level = c.first_level; level <= c.last_level; level += 6.0f)
        (level == 0.0f && c.zero_db_solid ? expected_solid : expected_dashed).push_back (row_of_level (level, a));

    EXPECT_EQ (split (dashed, a).horizontal, expected_dashed);
    EXPECT_EQ (split (solid, a).horizontal, expected_solid);

    // (int) of a negative odd row gives a remainder of -1, so rows above the area pass this check
    // too.
    for (auto y : split (dashed, a).horizontal)
        EXPECT_NE ((int) y % 2, 0) << y;
}

// The cases show the ends taken outward to the next multiple of 6: -190 becomes -192, -10 becomes
// -6, -5.5 becomes 0 and 13 becomes 18. A range already on multiples, such as -120 .. -6, keeps
// its ends.
INSTANTIATE_TEST_SUITE_P (
    Ranges, DisplayGridLevels,
    ::testing::Values (Level_lines_case { -192.0f, -12.0f, -192.0f, -12.0f, false }, // the default: all dotted
                       Level_lines_case { -190.0f, -10.0f, -192.0f, -6.0f, false },  // one line beyond each end
                       Level_lines_case { -120.0f, -6.0f, -120.0f, -6.0f, false },   // -6 dB: no 0 dB line yet
                       Level_lines_case { -120.0f, -5.5f, -120.0f, 0.0f, true },     // 0 dB joins, above the area
                       Level_lines_case { -100.0f, 13.0f, -102.0f, 18.0f, true },
                       Level_lines_case { 0.0f, 10.0f, 0.0f, 12.0f, true }));

TEST (DisplayGridLevels, OuterLinesOfAnUnevenRangeLieOutsideTheArea)
{
    // With -190 .. -10 dB, -192 dB lands at 300 + 3.3 = 303, which gives row 301, below the area.
    // -6 dB lands above row 0.
    const auto a = axes (-190.0f, -10.0f);
    Vertices solid, dashed;
    Access::make_grid (a, solid, dashed);
    const auto rows = split (dashed, a).horizontal;

    ASSERT_FALSE (rows.empty());
    EXPECT_GT (rows.front(), (float) area_height);
    EXPECT_LT (rows.back(), 0.0f);
}

TEST (DisplayGrid, DegenerateAxesNeverStall)
{
    // Each case only has to return; the checks show what is left of the grid.
    Vertices solid, dashed;

    auto no_axis = axes();
    // Half the rate is 7.5 Hz, below the 10 Hz start, so there is no frequency axis and no
    // vertical line.
    no_axis.sample_rate = 15.0f; // half of it below the lowest frequency
    Access::make_grid (no_axis, solid, dashed);
    EXPECT_TRUE (split (solid, no_axis).vertical.empty());
    EXPECT_TRUE (split (dashed, no_axis).vertical.empty());

    auto flat_base = axes();
    // With a base of 1, no solid vertical lines come out.
    flat_base.log_base = 1.0f;
    Access::make_grid (flat_base, solid, dashed);
    EXPECT_TRUE (split (solid, flat_base).vertical.empty());

    // A range of 2e30 dB yields no dotted horizontal lines at all.
    const auto huge = axes (-1.0e30f, 1.0e30f);
    Access::make_grid (huge, solid, dashed);
    EXPECT_TRUE (split (dashed, huge).horizontal.empty());

    // A range of zero width still gives labels. Three is the count of base-ten frequency labels.
    const auto flat = axes (-50.0f, -50.0f);
    Access::make_grid (flat, solid, dashed);
    EXPECT_TRUE (Access::make_labels (flat).size() >= 3u);
}

//==============================================================================
// Labels

struct Expected_label
{
    // The text and box that one label should have. Justification and shortening are checked in
    // expect_labels from the label's kind.
    juce::String text;
    juce::Rectangle<int> area;
};

// Expected frequency labels for the given frequencies and texts. x is the line's x plus the
// 30-pixel strip, truncated and made even, and the box starts 3 pixels left of it at row 2, 100 by
// 10. For 1 kHz on the default axes, 451.0 + 30 gives 481, then 480, so the box starts at 477.
std::vector<Expected_label> frequency_labels (const Access::Frame_settings& a, const std::vector<std::pair<float, const char*>>& decades)
{
    std::vector<Expected_label> labels;
    for (const auto& [frequency, text] : decades)
    {
        auto x = (int) (x_of (frequency, a) + 30.0f);
        x = even (x);
        labels.push_back ({ text, { x - 3, 2, 100, 10 } });
    }
    return labels;
}

// Expected level labels every 6 dB from first to last. Each sits at the level's y plus the
// 14-pixel top strip, truncated and made even, in a 28 by 10 box at the left edge centred on that
// y. With the defaults, -102 dB gives 150 + 14 = 164, so the box starts at row 159.
std::vector<Expected_label> level_labels (const Access::Frame_settings& a, int first, int last)
{
    std::vector<Expected_label> labels;
    for (int level = first; level <= last; level += 6)
    {
        auto y = (int) ((float) a.height - ((float) level - a.min_db) / (a.max_db - a.min_db) * (float) a.height + 14.0f);
        y = even (y);
        labels.push_back ({ juce::String (level), { 0, y - 5, 28, 10 } });
    }
    return labels;
}

void expect_labels (const std::vector<Access::Label_place>& got, const std::vector<Expected_label>& frequencies,
                    const std::vector<Expected_label>& levels)
{
    // make_labels must give the frequency labels first, then the levels, and nothing else.
    ASSERT_EQ (got.size(), frequencies.size() + levels.size());

    for (size_t i = 0; i < got.size(); ++i)
    {
        const auto is_frequency = i < frequencies.size();
        const auto& want = is_frequency ? frequencies[i] : levels[i - frequencies.size()];
        EXPECT_EQ (got[i].text, want.text) << i;
        EXPECT_EQ (got[i].area, want.area) << got[i].text;
        // Frequency labels are left-justified and may be shortened. Level labels are
        // right-justified and never shortened.
        EXPECT_EQ (got[i].justification,
                   is_frequency ? juce::Justification (juce::Justification::centredLeft) : juce::Justification (juce::Justification::centredRight))
            << got[i].text;
        EXPECT_EQ (got[i].shorten, is_frequency) << got[i].text;
    }
}

TEST (DisplayLabels, BaseTenShowsTheDecadesAndEverySixDb)
{
    const auto a = axes();
    // Frequency texts use the unit-less form of format_frequency, hence the trailing space below 1
    // kHz.
    expect_labels (Access::make_labels (a),
                   frequency_labels (a, { { 100.0f, "100 " }, { 1000.0f, "1.0 k" }, { 10000.0f, "10.0 k" } }),
                   level_labels (a, -192, -12));
}

TEST (DisplayLabels, BaseTwoShowsEveryOctave)
{
    const auto a = axes (-192.0f, -12.0f, 2.0f);
    // Above 1 kHz the texts round to tenths, so 4096 Hz reads 4.1 k.
    expect_labels (Access::make_labels (a),
                   frequency_labels (a, { { 16.0f, "16 " }, { 32.0f, "32 " }, { 64.0f, "64 " }, { 128.0f, "128 " },
                                          { 256.0f, "256 " }, { 512.0f, "512 " }, { 1024.0f, "1.0 k" }, { 2048.0f, "2.0 k" },
                                          { 4096.0f, "4.1 k" }, { 8192.0f, "8.2 k" }, { 16384.0f, "16.4 k" } }),
                   level_labels (a, -192, -12));
}

TEST (DisplayLabels, RangeEndsAreTakenOutToMultiplesOfSix)
{
    const auto a = axes (-100.0f, 13.0f);
    const auto labels = Access::make_labels (a);
    // Three frequency labels come first, then levels from -102 to 18 dB: (18 + 102) / 6 + 1 = 21.
    // Index 3 + 17 holds -102 + 17 × 6 = 0.
    ASSERT_EQ (labels.size(), 3u + 21u);
    EXPECT_EQ (labels[3].text, "-102");
    EXPECT_EQ (labels[3 + 17].text, "0");
    EXPECT_EQ (labels.back().text, "18");
}

class DisplayPaint : public ::testing::Test
{
protected:
    // Room for the drawing area plus the left and top label strips.
    void SetUp() override { display.setSize (area_width + 30, area_height + 14); }

    juce::Image snapshot() { return display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f); }

    Display display;
};

TEST_F (DisplayPaint, LabelsAppearInTheirPlacesAndNothingElseIsPainted)
{
    for (const float base : { 10.0f, 2.0f })
    {
        display.set_frequency_log_base (base);
        // A top of 12 dB brings in level labels above 0 dB as well.
        display.set_max_db (12.0f);
        const auto image = snapshot();
        const auto labels = Access::make_labels (Access::frame_settings (display));
        const auto bounds = display.getLocalBounds();
        const juce::Colour background (0xff080808);

        juce::RectangleList<int> painted;
        for (const auto& label : labels)
        {
            // The default font is taller than the 10-pixel boxes: glyphs may
            // reach a pixel or two above and below.
            const auto area = label.area.getIntersection (bounds);
            // The full, unclipped box widened by two rows counts as painted, so glyphs that
            // overhang the box or the edge are not taken as stray.
            painted.add (label.area.expanded (0, 2));

            // Boxes with fewer than 8 visible rows are left out of the brightness check but still
            // count as painted.
            if (area.getHeight() < 8)
                continue; // mostly beyond the edge

            // The green channel serves as brightness; the background has 8 in it.
            int brightest = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    brightest = std::max (brightest, (int) image.getPixelAt (x, y).getGreen());

            // Half-transparent white: bright, never full white.
            EXPECT_GT (brightest, 90) << label.text;
            EXPECT_LT (brightest, 230) << label.text;
        }

        // Every pixel outside all label boxes must be exactly the background colour, for both
        // bases.
        int stray = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! painted.containsPoint ({ x, y }) && image.getPixelAt (x, y) != background)
                    ++stray;

        EXPECT_EQ (stray, 0) << "base " << base;
    }
}

TEST_F (DisplayPaint, TakesThePixelScaleOfItsContext)
{
    // The context's 2× transform is the only thing setting a scale here, so the display records
    // the scale of the Graphics it paints with.
    juce::Image image (juce::Image::ARGB, 2 * (area_width + 30), 2 * (area_height + 14), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    display.paint (g);
    EXPECT_FLOAT_EQ (Access::pixel_scale (display), 2.0f);
}

//==============================================================================
// Frequency texts and the read-out

struct Frequency_text_case
{
    float frequency;
    bool with_unit;
    const char* text;
};

class DisplayFrequencyText : public ::testing::TestWithParam<Frequency_text_case> {};

TEST_P (DisplayFrequencyText, IsWholeHertzBelowAThousandElseTenthsOfKilohertz)
{
    // Below 1000 Hz the text is whole hertz, truncated, so 999.9 gives 999. From 1000 Hz it is
    // kilohertz to one decimal, rounded, so 4096 gives 4.1. Without the unit, the text keeps a
    // trailing space or a bare k.
    EXPECT_EQ (Display::format_frequency (GetParam().frequency, GetParam().with_unit), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P (Cases, DisplayFrequencyText,
                          ::testing::Values (Frequency_text_case { 866.4f, true, "866 Hz" },
                                             Frequency_text_case { 999.9f, true, "999 Hz" },
                                             Frequency_text_case { 1000.0f, true, "1.0 kHz" },
                                             Frequency_text_case { 1500.0f, true, "1.5 kHz" },
                                             Frequency_text_case { 10.0f, true, "10 Hz" },
                                             Frequency_text_case { 16.0f, false, "16 " },
                                             Frequency_text_case { 1000.0f, false, "1.0 k" },
                                             Frequency_text_case { 4096.0f, false, "4.1 k" },
                                             Frequency_text_case { 16384.0f, false, "16.4 k" },
                                             Frequency_text_case { 22050.0f, true, "22.0 kHz" }));

/** Display x at which the read-out shows the frequency (it reads x - 30). */
int display_x_of (float frequency, const Access::Frame_settings& a)
{
    // Rounding to the nearest column keeps the read-back frequency close enough for the note name.
    return (int) std::lround (x_of (frequency, a)) + 30;
}

struct Read_out_case
{
    const char* name;
    // Computed from the case's settings, so a position can follow a frequency's x.
    std::function<juce::Point<int> (const Access::Frame_settings&)> position;
    float min_db, max_db;
    const char* frequency; // empty: not checked
    const char* note;
    const char* level;
};

class DisplayReadOutTexts : public ::testing::TestWithParam<Read_out_case> {};

TEST_P (DisplayReadOutTexts, ReadTheAxesUnderTheMouse)
{
    const auto c = GetParam();
    const auto a = axes (c.min_db, c.max_db);
    // Three texts: frequency, note and level, in that order.
    const auto texts = Access::read_out_texts (c.position (a), a);

    ASSERT_EQ (texts.size(), 3);
    if (juce::String (c.frequency).isNotEmpty())
        EXPECT_EQ (texts[0], c.frequency);
    if (juce::String (c.note).isNotEmpty())
        EXPECT_EQ (texts[1], c.note);
    if (juce::String (c.level).isNotEmpty())
        EXPECT_EQ (texts[2], c.level);
}

// 440 Hz reads A3 and 261.6 Hz reads C3, so the octave is the note number divided by 12, minus 2.
// Above the area at row 0, the 14 rows at 0.6 dB per row add 8.4 dB to -12, giving -3.6, shown as
// -4 dB. The frequency text truncates, so 7.3 Hz reads 7 Hz.
INSTANTIATE_TEST_SUITE_P (
    Positions, DisplayReadOutTexts,
    ::testing::Values (
        // The area's edges: the lowest frequency and the top level, half the
        // sample rate and the bottom level.
        Read_out_case { "top_left", [] (auto&) { return juce::Point<int> (30, 14); }, -192.0f, -12.0f, "10 Hz", "D#-2", "-12 dB" },
        Read_out_case { "bottom_right", [] (auto&) { return juce::Point<int> (30 + area_width, 14 + area_height); }, -192.0f, -12.0f,
                        "22.0 kHz", "F9", "-192 dB" },
        // Over the label strips: below the lowest frequency, above the top level.
        Read_out_case { "above_the_area", [] (auto&) { return juce::Point<int> (30, 0); }, -192.0f, -12.0f, "10 Hz", "", "-4 dB" },
        Read_out_case { "a3", [] (auto& a) { return juce::Point<int> (display_x_of (440.0f, a), 100); }, -192.0f, -12.0f, "", "A3", "" },
        Read_out_case { "c3", [] (auto& a) { return juce::Point<int> (display_x_of (261.6f, a), 100); }, -192.0f, -12.0f, "", "C3", "" },
        Read_out_case { "a4", [] (auto& a) { return juce::Point<int> (display_x_of (866.0f, a), 100); }, -192.0f, -12.0f, "", "A4", "" },
        // About 7.3 Hz: note number -2.
        Read_out_case { "negative_note", [] (auto& a) { return juce::Point<int> (display_x_of (7.3f, a), 100); }, -192.0f, -12.0f, "7 Hz",
                        "D-2", "" },
        // 150 dB over 300 rows: row 54 of the area reads +3 dB.
        // Note number -13: "C#" and octave 13 / 12 - 2.
        Read_out_case { "note_minus_13", [] (auto& a) { return juce::Point<int> (display_x_of (3.88f, a), 100); }, -192.0f, -12.0f, "3 Hz",
                        "C#-1", "" },
        Read_out_case { "plus_sign", [] (auto&) { return juce::Point<int> (300, 14 + 54); }, -120.0f, 30.0f, "", "", "+3 dB" },
        Read_out_case { "zero", [] (auto&) { return juce::Point<int> (300, 14 + 60); }, -120.0f, 30.0f, "", "", "+0 dB" },
        Read_out_case { "minus_infinity", [] (auto&) { return juce::Point<int> (300, 14 + area_height); }, -1000.0f, 30.0f, "", "", "-INF dB" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (DisplayReadOutTexts, OverTheLevelStripReadsBelowTheLowestFrequency)
{
    // x = 10 lies 20 pixels left of the drawing area: e < 0, so the reading
    // falls below the lowest frequency (about 8.2 Hz, note C-2 here).
    const auto a = axes();
    const juce::Point<int> p (10, 100);

    // e is the mouse's share of the width, negative here: -20 / 754 = -0.0265.
    const auto e = (double) (p.x - 30) / a.width;
    // The inverse of x_of, lowest^(1 - e) × (rate / 2)^e. Here that is 10 × 2205^-0.0265, about
    // 8.15 Hz.
    const auto f = std::pow ((double) a.lowest_frequency, 1.0 - e) * std::pow (2.0, -e) * std::pow ((double) a.sample_rate, e);
    ASSERT_LT (f, a.lowest_frequency);
    ASSERT_GT (f, 1.0);

    // The note number as the read-out takes it, 69 at 440 Hz; about -0.05 rounds to 0 here. Taking
    // the absolute value makes a negative number name its note and octave as its positive twin
    // does, as with D-2 above.
    const auto n = std::abs (juce::roundToInt (12.0 * std::log (f / 440.0) / std::log (2.0) + 69.0));
    const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const auto texts = Access::read_out_texts (p, a);
    ASSERT_EQ (texts.size(), 3);
    // The frequency text truncates, so 8.15 Hz reads 8 Hz.
    EXPECT_EQ (texts[0], juce::String ((int) f) + " Hz");
    EXPECT_EQ (texts[1], juce::String (names[n % 12]) + juce::String (n / 12 - 2));
}

class DisplayReadOutBox : public ::testing::Test
{
protected:
    void SetUp() override { display.setSize (area_width + 30, area_height + 14); }
    Display display;
};

TEST_F (DisplayReadOutBox, SetsTheBoxTextsAndCapturesItOncePerPosition)
{
    // 440 Hz, at row 150 of the area.
    const juce::Point<int> p (display_x_of (440.0f, axes()), 14 + 150);
    Access::update_info_box_at (display, p);

    const auto texts = Access::info_box_texts (Access::info_box (display));
    // The box shows exactly what read_out_texts gives for the display's own settings.
    EXPECT_EQ (texts, Access::read_out_texts (p, Access::frame_settings (display)));
    EXPECT_EQ (texts[1], "A3");
    EXPECT_EQ (Access::last_mouse_position (display), p);

    const auto first = Access::info_box_image (display);
    // At scale 1 the capture has the box's size.
    ASSERT_EQ (first.getWidth(), 80);
    ASSERT_EQ (first.getHeight(), 64);

    // The capture shows the texts: something bright on the black box.
    int bright = 0;
    // This span covers the three labels' bounds: 8 .. 72 across and 8 .. 56 down.
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 72; ++x)
            bright += first.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (bright, 20);

    // The same position again: no new capture.
    Access::update_info_box_at (display, p);
    // getPixelData compares the data object, so equality means the old capture was kept, not
    // redrawn.
    EXPECT_EQ (Access::info_box_image (display).getPixelData(), first.getPixelData());

    // One pixel on: a new one.
    Access::update_info_box_at (display, p + juce::Point<int> (1, 0));
    EXPECT_NE (Access::info_box_image (display).getPixelData(), first.getPixelData());
}

TEST_F (DisplayReadOutBox, KeepsItsTextsWhileTheMouseRests)
{
    const juce::Point<int> p (300, 100);
    Access::update_info_box_at (display, p);
    const auto before = Access::info_box_texts (Access::info_box (display));

    // New settings alone don't refresh the texts while the position is unchanged.
    display.set_max_db (20.0f);
    display.set_frequency_log_base (2.0f);
    Access::update_info_box_at (display, p);
    EXPECT_EQ (Access::info_box_texts (Access::info_box (display)), before);

    // One row down counts as a move, and the level text then changes.
    Access::update_info_box_at (display, p + juce::Point<int> (0, 1));
    EXPECT_NE (Access::info_box_texts (Access::info_box (display))[2], before[2]);
}

TEST_F (DisplayReadOutBox, CapturesAtThePixelScale)
{
    // Painting once through a 2× transform sets the pixel scale that the capture uses.
    juce::Image image (juce::Image::ARGB, 2 * (area_width + 30), 2 * (area_height + 14), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        display.paint (g);
    }

    Access::update_info_box_at (display, { 100, 100 });
    // Twice the box's 80 by 64.
    EXPECT_EQ (Access::info_box_image (display).getWidth(), 160);
    EXPECT_EQ (Access::info_box_image (display).getHeight(), 128);
}

//==============================================================================
TEST (InfoBox, HasThreeBoldRightAlignedLabels)
{
    // A fresh box with its default texts.
    quillet::InfoBoxComponent box;
    EXPECT_EQ (box.getWidth(), 80);
    EXPECT_EQ (box.getHeight(), 64);

    const auto labels = Access::info_box_labels (box);
    ASSERT_EQ (box.getNumChildComponents(), 3);
    const juce::StringArray texts { "866 Hz", "F#4", "-100.0 dB" };

    for (int i = 0; i < 3; ++i)
    {
        auto* label = labels[(size_t) i];
        EXPECT_EQ (box.getChildComponent (i), label);
        EXPECT_EQ (label->getName(), "new label");
        EXPECT_EQ (label->getText(), texts[i]);
        EXPECT_TRUE (label->isVisible());
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 16.0f);
        EXPECT_EQ (label->getFont().getTypefaceStyle(), "Bold");
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredRight));
        EXPECT_FALSE (label->isEditable());
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::white);
        EXPECT_EQ (label->findColour (juce::TextEditor::textColourId), juce::Colours::black);
        EXPECT_EQ (label->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));
        // The labels stack 16 pixels apart from (8, 8), inside an 8-pixel margin.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (8, 8 + 16 * i, 64, 16));
    }

    // set_texts fills frequency, note and level, in that order.
    box.set_texts ("1.5 kHz", "F#5", "-3 dB");
    EXPECT_EQ (Access::info_box_texts (box), (juce::StringArray { "1.5 kHz", "F#5", "-3 dB" }));
}

TEST (InfoBox, PaintsABlackRoundedBoxWithAGreyRim)
{
    quillet::InfoBoxComponent box;
    const auto image = box.createComponentSnapshot (box.getLocalBounds(), false, 1.0f);

    // Inside the rim at mid-height, the fill is opaque black.
    EXPECT_EQ (image.getPixelAt (4, 32), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    const auto rim = image.getPixelAt (40, 1);
    // The rim is a grey: red equals blue, near 0xaf.
    EXPECT_NEAR (rim.getRed(), 0xaf, 40);
    EXPECT_EQ (rim.getRed(), rim.getBlue());
}
} // namespace
