// The frame's CPU work, apart from OpenGL: which vertex lists a frame draws
// in which colours and order, and the spectrogram row, computed on images.

#include "support/DisplayTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane_test;
using Access = quillet::DisplayTestAccess;
using Vertices = Access::Vertices;
using Row = Access::Spectrogram_row;
using Mode = quillet::GLGraphics::Mode;

namespace
{
// Size of the curve area that the reference vertex lists are computed for.
constexpr int width = 600;
constexpr int height = 200;

// Packs a pixel as 0xAARRGGBB so rows can be compared as numbers, whatever PixelARGB's byte order.
juce::uint32 argb (const juce::PixelARGB& p)
{
    return ((juce::uint32) p.getAlpha() << 24) | ((juce::uint32) p.getRed() << 16) | ((juce::uint32) p.getGreen() << 8) | p.getBlue();
}

// Transparent black, the state that add_to_row accumulates onto.
Row empty_row (int size) { return Row ((size_t) size, juce::PixelARGB (0, 0, 0, 0)); }

//==============================================================================
class DisplayCurves : public ::testing::Test
{
protected:
    // The analysers are shared, so each test starts from cleared ones and feeds three: 1000 Hz
    // into 1, 300 Hz into 5 and 5000 Hz into 6.
    void SetUp() override
    {
        reset_shared_analyzers();
        feed_sine (shared_analyzers[1], 1000.0f, 0.5f, 1.0f);
        feed_sine (shared_analyzers[5], 300.0f, 0.1f, 1.0f);
        feed_sine (shared_analyzers[6], 5000.0f, 0.3f, 1.0f);

        settings.width = width;
        settings.height = height;
        // Bits pick the visible analysers, here 1 and 5, so analyser 6's data must never show.
        settings.visible = std::bitset<16> ((1 << 1) | (1 << 5));
    }

    // Clears them again so no fed data leaks into other tests.
    void TearDown() override { reset_shared_analyzers(); }

    // Reference lists taken straight from the analyser with the frame's settings, so make_curves'
    // output can be compared vertex for vertex.
    Vertices average (int i, bool fill) const
    {
        return shared_analyzers[i].get_average_curve (width, height, settings.min_db, settings.max_db, fill, settings.lowest_frequency);
    }

    Vertices peaks (int i) const
    {
        return shared_analyzers[i].get_peaks_curve (width, height, settings.min_db, settings.max_db, settings.lowest_frequency);
    }

    // An analyser's channel colour at the given alpha.
    static juce::Colour at (int i, int alpha)
    {
        return juce::Colour (quillet::channel_colours[i]).withAlpha ((juce::uint8) alpha);
    }

    Access::Frame_settings settings;
    std::vector<Access::Curve> curves;
    Row row;
};

TEST_F (DisplayCurves, EachVisibleAnalyserGivesFillPeaksAndAverageInIndexOrder)
{
    settings.show_peaks = true;
    Access::make_curves (shared_analyzers, settings, width, curves, row);

    struct Expected
    {
        juce::Colour colour;
        Vertices vertices;
        Mode mode;
    };

    // For each visible analyser, in index order: the filled average as a triangle strip at alpha
    // 63, then the peaks at 127, then the average line at 191.
    const std::vector<Expected> expected {
        { at (1, 63), average (1, true), Mode::TRIANGLE_STRIP },  { at (1, 127), peaks (1), Mode::LINE_STRIP },
        { at (1, 191), average (1, false), Mode::LINE_STRIP },    { at (5, 63), average (5, true), Mode::TRIANGLE_STRIP },
        { at (5, 127), peaks (5), Mode::LINE_STRIP },             { at (5, 191), average (5, false), Mode::LINE_STRIP },
    };

    ASSERT_EQ (curves.size(), expected.size());
    for (size_t i = 0; i < curves.size(); ++i)
    {
        EXPECT_EQ (curves[i].colour, expected[i].colour) << i;
        EXPECT_EQ (curves[i].mode, expected[i].mode) << i;
        EXPECT_EQ (curves[i].vertices, expected[i].vertices) << i;
    }

    EXPECT_TRUE (row.empty()) << "no spectrogram, no row";
}

TEST_F (DisplayCurves, LineModeWithoutPeaksDrawsTheAveragesOnly)
{
    // Line mode drops the fill, and peaks stay off by default.
    settings.line_mode = true;
    Access::make_curves (shared_analyzers, settings, width, curves, row);

    ASSERT_EQ (curves.size(), 2u);
    EXPECT_EQ (curves[0].colour, at (1, 191));
    EXPECT_EQ (curves[1].colour, at (5, 191));

    settings.visible.reset();
    // With nothing visible the list comes back empty, so make_curves replaces its contents rather
    // than appending to them.
    Access::make_curves (shared_analyzers, settings, width, curves, row);
    EXPECT_TRUE (curves.empty());
}

TEST_F (DisplayCurves, TheRowSumsTheAveragesOfTheVisibleAnalysers)
{
    settings.show_spectrogram = true;
    Access::make_curves (shared_analyzers, settings, width, curves, row);

    // The reference row adds each visible analyser's unfilled average, in index order and in its
    // own colour, onto a transparent row.
    auto expected = empty_row (width);
    Access::add_to_row (expected, average (1, false), height, quillet::channel_colours[1]);
    Access::add_to_row (expected, average (5, false), height, quillet::channel_colours[5]);

    ASSERT_EQ (row.size(), (size_t) width);
    for (int x = 0; x < width; ++x)
        ASSERT_EQ (argb (row[(size_t) x]), argb (expected[(size_t) x])) << x;

    // Nothing visible: a row of transparent pixels.
    settings.visible.reset();
    Access::make_curves (shared_analyzers, settings, width, curves, row);
    // The row is still sized to the width and cleared, even with no curve.
    ASSERT_EQ (row.size(), (size_t) width);
    for (const auto& p : row)
        ASSERT_EQ (argb (p), 0u);
}

TEST_F (DisplayCurves, AnalysersOfOneColourDoubleTheirContributionAndSaturate)
{
    // Analysers 2 and 3 share a colour.
    feed_sine (shared_analyzers[2], 1000.0f, 0.5f, 1.0f);
    feed_sine (shared_analyzers[3], 1000.0f, 0.5f, 1.0f);
    settings.show_spectrogram = true;
    settings.max_db = 20.0f;

    // One run with analyser 2 alone, then one with both analysers of that colour, to compare
    // column by column.
    settings.visible = std::bitset<16> (1 << 2);
    Row single;
    Access::make_curves (shared_analyzers, settings, width, curves, single);
    settings.visible = std::bitset<16> ((1 << 2) | (1 << 3));
    Access::make_curves (shared_analyzers, settings, width, curves, row);

    int saturated = 0, partly = 0;
    for (int x = 0; x < width; ++x)
    {
        const auto& one = single[(size_t) x];
        const auto& two = row[(size_t) x];

        // The second adds the same float product again before truncation.
        for (const auto [s, d] : { std::pair<int, int> { one.getRed(), two.getRed() }, { one.getGreen(), two.getGreen() },
                                   { one.getBlue(), two.getBlue() } })
        {
            // If one analyser gives p before truncation, two give 2p, and 2⌊p⌋ ≤ ⌊2p⌋ ≤ 2⌊p⌋ + 1,
            // capped at 255.
            EXPECT_GE (d, std::min (255, 2 * s)) << x;
            EXPECT_LE (d, std::min (255, 2 * s + 1)) << x;
        }

        // Columns where green reaches 255 but red doesn't show that each channel saturates on its
        // own.
        saturated += two.getGreen() == 255 ? 1 : 0;
        partly += two.getGreen() == 255 && two.getRed() < 255 ? 1 : 0;
    }

    EXPECT_GT (saturated, 0);
    EXPECT_GT (partly, 0) << "red (172) saturates later than green (240)";
}

TEST_F (DisplayCurves, ASilentAnalyserWritesOpaqueBlack)
{
    settings.show_spectrogram = true;
    // Analyser 9 is never fed, so its average lies at the bottom with intensity 0, yet every pixel
    // still gets full alpha.
    settings.visible = std::bitset<16> (1 << 9);
    Access::make_curves (shared_analyzers, settings, width, curves, row);

    for (const auto& p : row)
        ASSERT_EQ (argb (p), 0xff000000u);
}

//==============================================================================
// The row arithmetic on hand-made curves.

struct Row_case
{
    const char* name;
    Vertices curve;
    std::vector<juce::uint32> expected; // of a 10-pixel row, colour 0xff6496c8, height 100
};

class DisplayRowArithmetic : public ::testing::TestWithParam<Row_case> {};

// add_to_row takes intensity 1 at y 0 and 0 at the height, limited to that range. For each segment
// it adds colour × intensity to the columns from the segment's start up to, but not including, its
// end, interpolated across the segment.
TEST_P (DisplayRowArithmetic, InterpolatesTheIntensityAcrossEachSegment)
{
    auto row = empty_row (10);
    Access::add_to_row (row, GetParam().curve, 100, 0xff6496c8);

    std::vector<juce::uint32> got;
    for (const auto& p : row)
        got.push_back (argb (p));

    EXPECT_EQ (got, GetParam().expected);
}

// Colour (100, 150, 200) times the intensity, truncated.
constexpr juce::uint32 pixel (float k)
{
    // With 0.75 this gives 75, 112 and 150, since each product is truncated.
    return 0xff000000u | ((juce::uint32) (100.0f * k) << 16) | ((juce::uint32) (150.0f * k) << 8) | (juce::uint32) (200.0f * k);
}

// In falling, column 4 lies halfway from x 2 to x 6, so its intensity is halfway from 1 to 0: 0.5,
// giving 50, 75 and 100. Column 6, the segment's end, gets nothing. In limited, -50 and -10 both
// count as 1, so the second segment runs from 1 down to 0 over columns 2 and 3.
INSTANTIATE_TEST_SUITE_P (
    Curves, DisplayRowArithmetic,
    ::testing::Values (
        // Top (intensity 1) down to the bottom (0) over columns 2 .. 5.
        Row_case { "falling", { { 2, 0 }, { 6, 100 } }, { 0, 0, pixel (1), pixel (0.75f), pixel (0.5f), pixel (0.25f), 0, 0, 0, 0 } },
        // Above the top counts as the top, below the bottom as the bottom.
        Row_case { "limited", { { 0, -50 }, { 2, -10 }, { 4, 150 } }, { pixel (1), pixel (1), pixel (1), pixel (0.5f), 0, 0, 0, 0, 0, 0 } },
        // Columns left of the row start at 0; the segment's weights stay its own.
        Row_case { "from_the_left", { { -5, 50 }, { 3, 50 } }, { pixel (0.5f), pixel (0.5f), pixel (0.5f), 0, 0, 0, 0, 0, 0, 0 } },
        // Past the right end: cut at the row's end (the weights run over the
        // cut span), whose last pixel then repeats the one before it.
        Row_case { "past_the_end", { { 7, 0 }, { 12, 100 } },
                   { 0, 0, 0, 0, 0, 0, 0, pixel (1), pixel (1.0f - 1.0f / 3.0f), pixel (1.0f - 1.0f / 3.0f) } },
        // A point on the same column adds nothing; a step back neither.
        Row_case { "no_width", { { 4, 0 }, { 4, 0 }, { 2, 0 } }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        // At the bottom everywhere: black, but opaque.
        Row_case { "bottom", { { 0, 100 }, { 10, 100 } },
                   { 0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u,
                     0xff000000u, 0xff000000u } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (DisplayRowArithmeticMore, AddsUpPerComponentAndSaturates)
{
    // Two additions of a full-intensity curve: each channel adds, then caps at 255.
    auto row = empty_row (4);
    const Vertices top { { 0, 0 }, { 4, 0 } };
    Access::add_to_row (row, top, 100, 0xff6496c8);
    Access::add_to_row (row, top, 100, 0xff6496c8);
    EXPECT_EQ (argb (row[0]), 0xffc8ffffu) << "200, 255 (300), 255 (400)";

    // NaN heights read as no intensity rather than garbage.
    auto other = empty_row (4);
    Access::add_to_row (other, { { 0, std::nanf ("") }, { 4, std::nanf ("") } }, 100, 0xffffffff);
    // The pixel is opaque even when no colour is added.
    EXPECT_EQ (argb (other[1]), 0xff000000u);

    // An empty row takes nothing.
    Row none;
    // add_to_row leaves an empty row empty; it does not size it.
    Access::add_to_row (none, top, 100, 0xffffffff);
    EXPECT_TRUE (none.empty());
}

TEST (DisplaySpectrogramImage, RowsGoDownAndWrapWithTheWhiteLineBelowTheNewest)
{
    // Three rows of four pixels; the image starts transparent.
    juce::Image image (juce::Image::ARGB, 4, 3, true);
    Row row ((size_t) 4, juce::PixelARGB (255, 10, 20, 30));
    int index = 0;

    // Each write puts the row at index, paints the next row white (wrapping at the bottom), and
    // advances index by one, back to 0 after the last row.
    Access::write_spectrogram_row (image, index, row);
    EXPECT_EQ (index, 1);
    EXPECT_EQ (image.getPixelAt (2, 0).getARGB(), 0xff0a141eu);
    EXPECT_EQ (image.getPixelAt (2, 1).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0u);

    row.assign (4, juce::PixelARGB (255, 1, 2, 3));
    // Index goes to 1, then 2, and the second write's white line wraps onto row 0.
    Access::write_spectrogram_row (image, index, row);
    Access::write_spectrogram_row (image, index, row);
    EXPECT_EQ (index, 0) << "wrapped";
    EXPECT_EQ (image.getPixelAt (3, 2).getARGB(), 0xff010203u);
    EXPECT_EQ (image.getPixelAt (3, 0).getARGB(), 0xffffffffu) << "the line overwrites the oldest row";
    EXPECT_EQ (image.getPixelAt (3, 1).getARGB(), 0xff010203u);

    // A short buffer leaves the rest of its row clear.
    Access::write_spectrogram_row (image, index, Row ((size_t) 2, juce::PixelARGB (255, 9, 9, 9)));
    EXPECT_EQ (image.getPixelAt (1, 0).getARGB(), 0xff090909u);
    EXPECT_EQ (image.getPixelAt (2, 0).getARGB(), 0u);
}
} // namespace
