/*
 * Checks the GLGraphics drawing layer against a real OpenGL context. A harness window and one
 * GLGraphics shared by the suite are created on the render thread. Each drawing test clears the
 * frame, draws through GLGraphics, reads the frame back and compares every pixel with a rule
 * through mismatches. Other suites swap shader resources with GlShaderSourceSet, capture stderr
 * with StreamCapture, and make entry points unresolvable with GlEntryPointFailure. They check that
 * each failure is reported on stderr and in an alert box, and that program building stops at the
 * first failure. Alert boxes are dismissed after each test, so tests that count them start from
 * none.
 */
#include "support/GLTestSupport.h"
#include "support/TestSupport.h"

#include "BinaryData.h"
#include "UI/GLGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace juce::gl;
using quillet::GLGraphics;
using Access = quillet::GLGraphicsTestAccess;
using quorvane_test::GlAlertBoxes;
using quorvane_test::GlEntryPointFailure;
using quorvane_test::GlRenderHarness;
using quorvane_test::GlShaderSourceSet;
using quorvane_test::StreamCapture;

namespace
{
// The harness window and viewport are this size, and line_pixel_of maps caller points with these
// same numbers, so changing one changes the expected pixel of every drawing test.
constexpr int area_width = 64;
constexpr int area_height = 48;
// The default background of draw and the expected colour of every unlit pixel; it is opaque,
// although the comparisons look only at red, green and blue.
const juce::Colour black (0xff000000);

// Prints only the red, green and blue channels, matching what same_rgb compares; alpha is left out
// of failure messages.
std::string describe (juce::Colour c)
{
    std::ostringstream s;
    s << "(" << (int) c.getRed() << ", " << (int) c.getGreen() << ", " << (int) c.getBlue() << ")";
    return s.str();
}

// Alpha is ignored, and each channel may differ by up to the tolerance to absorb driver rounding.
// For example, (100, 50, 25) matches (101, 49, 27) with the default of 2.
bool same_rgb (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Compares every pixel with what the rule expects; an empty text means all matched. */
std::string mismatches (const juce::Image& frame, const std::function<juce::Colour (int column, int row)>& expected)
{
    // Only the first eight differing pixels are written out, so a wholly wrong frame does not
    // flood the test log.
    std::ostringstream s;
    int count = 0;

    for (int row = 0; row < frame.getHeight(); ++row)
    {
        for (int column = 0; column < frame.getWidth(); ++column)
        {
            const auto want = expected (column, row);
            const auto got = frame.getPixelAt (column, row);

            // The && short-circuits, so the count rises only for pixels that differ; matching
            // pixels never touch it.
            if (! same_rgb (want, got) && ++count <= 8)
                s << "pixel (" << column << ", " << row << ") is " << describe (got) << ", expected " << describe (want) << "\n";
        }
    }

    // With 10 differing pixels the text has eight pixel lines followed by "... 10 pixels differ".
    if (count > 8)
        s << "... " << count << " pixels differ\n";

    return s.str();
}

/** The window pixel on which the drawing layer puts the caller's point (x, y)
    of draw_lines: x' = 2(x + 1)/W - 1, y' = 1 - 2(y + 1)/H, read back as
    columns from the left and rows from the top. */
juce::Point<int> line_pixel_of (float x, float y)
{
    // Worked through for (40.5, 30.5): ndc_x = 2 × 41.5 / 64 - 1 = 0.296875, so the column is
    // floor(1.296875 × 32) = floor(41.5) = 41. Likewise ndc_y = 1 - 63 / 48 = -0.3125, so the row
    // is floor(1.3125 × 24) = 31. In effect the pixel is (floor(x + 1), floor(y + 1)).
    const auto ndc_x = 2.0f * (x + 1.0f) / area_width - 1.0f;
    const auto ndc_y = 1.0f - 2.0f * (y + 1.0f) / area_height;
    return { (int) std::floor ((ndc_x + 1.0f) * 0.5f * area_width),
             (int) std::floor ((1.0f - ndc_y) * 0.5f * area_height) };
}

// The quotes are part of the string, because the assertion report prints the whole expression,
// literal included, after the entry point's name.
const std::string insufficient_support = "\"Your machine does not have sufficient OpenGL support. Please update your drivers and/or OS.\"";

// Compares the first start.size() characters in place, so a text shorter than start gives false.
bool starts_with (const std::string& text, const std::string& start)
{
    return text.compare (0, start.size(), start) == 0;
}

// Counts non-overlapping occurrences by resuming the search after each match. "aaaa" holds "aa"
// twice.
int count_of (const std::string& text, const std::string& part)
{
    int n = 0;

    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
        ++n;

    return n;
}

//==============================================================================
/** One window and one drawing layer for the whole suite. */
class GlDrawing : public ::testing::Test
{
protected:
    // GLGraphics is built inside a render-thread job because it compiles and links its shaders in
    // its constructor, which needs the context. If the job fails, graphics stays null and SetUp
    // stops every test.
    static void SetUpTestSuite()
    {
        harness = std::make_unique<GlRenderHarness> (area_width, area_height);
        ASSERT_TRUE (harness->run_on_render_thread ([] { graphics = std::make_unique<GLGraphics> (harness->context()); }));
    }

    // The drawing layer is released on the render thread first, then the harness whose context it
    // was built from.
    static void TearDownTestSuite()
    {
        if (harness != nullptr)
            harness->run_on_render_thread ([] { graphics = nullptr; });

        harness = nullptr;
        GlAlertBoxes::dismiss_all();
    }

    void SetUp() override
    {
        // Gives a direct message for every test when suite setup left no drawing layer, instead of
        // a null dereference.
        ASSERT_NE (graphics, nullptr) << "no OpenGL context";
    }

    void TearDown() override
    {
        // Tests that provoke failures raise alert boxes; clearing them here keeps the alert-box
        // counts of later tests at zero.
        GlAlertBoxes::dismiss_all();
    }

    /** Clears the frame, draws and reads the frame back. */
    static juce::Image draw (const std::function<void (GLGraphics&)>& drawing, juce::Colour background = black)
    {
        // Clear, draw and read-back run in one render-thread job, so the frame holds exactly this
        // drawing. If the job does not run, the returned image is empty.
        juce::Image frame;
        EXPECT_TRUE (harness->run_on_render_thread ([&]
        {
            GlRenderHarness::clear (background);
            drawing (*graphics);
            frame = GlRenderHarness::read_frame();
        }));
        return frame;
    }

    static void run (const std::function<void()>& job)
    {
        // Runs one job on the render thread and waits for it, for tests that query or set GL state
        // directly.
        EXPECT_TRUE (harness->run_on_render_thread (job));
    }

    // Shared by every fixture-based test, so any GL state a test changes outside GLGraphics stays
    // for the next one unless the test puts it back.
    static std::unique_ptr<GlRenderHarness> harness;
    static std::unique_ptr<GLGraphics> graphics;
};

std::unique_ptr<GlRenderHarness> GlDrawing::harness;
std::unique_ptr<GLGraphics> GlDrawing::graphics;

//==============================================================================
TEST_F (GlDrawing, RunsOnAnOpenGL32CoreContext)
{
    // Each value starts at 0, so a context that answers nothing fails the checks below.
    GLint major = 0, minor = 0, profile = 0;
    GLint viewport[4] {};
    run ([&]
    {
        glGetIntegerv (GL_MAJOR_VERSION, &major);
        glGetIntegerv (GL_MINOR_VERSION, &minor);
        glGetIntegerv (GL_CONTEXT_PROFILE_MASK, &profile);
        glGetIntegerv (GL_VIEWPORT, viewport);
    });

    // The version is folded into one number: 3.2 gives 32 and 4.1 gives 41, so any version from
    // 3.2 up passes.
    EXPECT_GE (major * 10 + minor, 32);
    EXPECT_NE (profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    // The viewport must match the area, since line_pixel_of assumes the drawing covers exactly
    // area_width by area_height pixels.
    EXPECT_EQ (viewport[2], area_width);
    EXPECT_EQ (viewport[3], area_height);
}

// A private harness is used so that construction from nothing is observed, and the suite's shared
// instance does not need to be rebuilt.
TEST (GlBuilding, BuildsThreeProgramsSilentlyFromTheResourceTable)
{
    GlRenderHarness harness (32, 32);
    // With an empty map no resource is replaced; the recorder only notes the names looked up, in
    // order.
    GlShaderSourceSet recorder ({});
    StreamCapture err (StreamCapture::Stream::err);

    std::unique_ptr<GLGraphics> graphics;
    GLint linked[3] {};
    ASSERT_TRUE (harness.run_on_render_thread ([&]
    {
        graphics = std::make_unique<GLGraphics> (harness.context());
        const GLuint programs[] = { Access::line_program (*graphics), Access::dashed_line_program (*graphics), Access::image_program (*graphics) };

        for (int i = 0; i < 3; ++i)
            glGetProgramiv (programs[i], GL_LINK_STATUS, &linked[i]);
    }));

    EXPECT_EQ (err.text(), "");
    // The dashed program reuses the line vertex shader, which is why line_vert is looked up twice.
    EXPECT_EQ (recorder.requested(),
               (std::vector<std::string> { "line_vert", "line_frag", "line_vert", "dashed_line_frag", "image_vert", "image_frag" }));

    for (auto status : linked)
        EXPECT_EQ (status, GL_TRUE);

    // Lets any alert posted to the message thread appear before the boxes are counted.
    quorvane_test::pump_messages (50);
    EXPECT_EQ (GlAlertBoxes::count(), 0);

    // The harness was declared first, so it is destroyed after this; the drawing layer must go on
    // the render thread while the context still exists.
    harness.run_on_render_thread ([&] { graphics = nullptr; });
}

//==============================================================================
TEST_F (GlDrawing, SolidLinesLandOnTheProjectedColumnAndRow)
{
    const juce::Colour colour (0xff3080c0);
    const float x = 40.5f, y = 30.5f;
    const auto pixel = line_pixel_of (x, y);
    // The worked projection of (40.5, 30.5) must land on (41, 31), or the expected lines below
    // would be off by one pixel.
    ASSERT_EQ (pixel, juce::Point<int> (41, 31));

    const auto frame = draw ([&] (GLGraphics& g)
    {
        // Caller coordinates run from -1 to W - 1 edge to edge: x = -1 gives ndc -1 and x = 63
        // gives ndc 1. So these four points span the full column and the full row.
        g.draw_lines (area_width, area_height, colour,
                      { { x, -1.0f }, { x, area_height - 1.0f }, { -1.0f, y }, { area_width - 1.0f, y } },
                      false, GLGraphics::Mode::LINES);
    });

    // The line ends may or may not take their last pixel; everything in
    // between is lit and nothing off the two lines is.
    EXPECT_EQ (mismatches (frame, [&] (int column, int row)
    {
        // The column is lit from row 1 to row H - 2; rows 0 and H - 1 are the uncertain end
        // pixels.
        const bool on_column = column == pixel.x && row > 0 && row < area_height - 1;
        const bool on_row = row == pixel.y && column > 0 && column < area_width - 1;
        const bool line_end = (column == pixel.x && (row == 0 || row == area_height - 1))
                           || (row == pixel.y && (column == 0 || column == area_width - 1));

        // Returning the frame's own pixel makes these positions pass whatever they hold.
        if (line_end)
            return frame.getPixelAt (column, row);

        // Where the lines cross, the additive blending adds the colour twice.
        if (on_column && on_row)
            return juce::Colour ((juce::uint8) std::min (255, 2 * colour.getRed()),
                                 (juce::uint8) std::min (255, 2 * colour.getGreen()),
                                 (juce::uint8) std::min (255, 2 * colour.getBlue()));

        // With colour 0xff3080c0 the crossing is expected at (96, 255, 255), since doubled blue
        // 384 is capped at 255.
        return on_column || on_row ? colour : black;
    }), "");
}

// A point in caller coordinates, and whether its pixel must come out white after the three-point
// drawing.
struct Probe
{
    float x, y;
    bool lit;
};

// One primitive mode and the probes that tell it apart from the other two.
struct Mode_case
{
    GLGraphics::Mode mode;
    std::vector<Probe> probes;
};

class GlModes : public GlDrawing, public ::testing::WithParamInterface<Mode_case> {};

TEST_P (GlModes, ModeSelectsThePrimitive)
{
    // Three points: A to B along a row, B to C down a column. LINES ignores the
    // odd last point, LINE_STRIP joins all three, TRIANGLE_STRIP fills ABC.
    const GLGraphics::Vertices points { { 4.5f, 10.5f }, { 40.5f, 10.5f }, { 40.5f, 40.5f } };
    // Drawn in white on black, so a probe is lit exactly when its pixel matches white within
    // tolerance.
    const auto frame = draw ([&] (GLGraphics& g)
    {
        g.draw_lines (area_width, area_height, juce::Colours::white, points, false, GetParam().mode);
    });

    for (const auto& probe : GetParam().probes)
    {
        // Probes go through the same projection as the vertices, so each lands on the pixel the
        // layer maps that point to.
        const auto pixel = line_pixel_of (probe.x, probe.y);
        EXPECT_EQ (same_rgb (frame.getPixelAt (pixel.x, pixel.y), juce::Colours::white), probe.lit)
            << "at (" << probe.x << ", " << probe.y << ")";
    }
}

// Probes: on AB, on BC, inside ABC; for the triangle, inside and beyond AC
// (its edges belong to whichever side the rasteriser picks).
INSTANTIATE_TEST_SUITE_P (Modes, GlModes,
                          ::testing::Values (Mode_case { GLGraphics::Mode::LINES, { { 20.0f, 10.5f, true }, { 40.5f, 25.0f, false }, { 34.0f, 19.0f, false } } },
                                             Mode_case { GLGraphics::Mode::LINE_STRIP, { { 20.0f, 10.5f, true }, { 40.5f, 25.0f, true }, { 34.0f, 19.0f, false } } },
                                             Mode_case { GLGraphics::Mode::TRIANGLE_STRIP, { { 34.0f, 19.0f, true }, { 30.0f, 12.5f, true }, { 20.0f, 30.0f, false } } }));

// Alpha 128 with additive blending puts 200 × 128 / 255 ≈ 100 red on the row for one segment,
// which gives (100, 50, 25). Where the two segments overlap the colour is added twice, which gives
// about (200, 100, 50).
TEST_F (GlDrawing, OverlappingLinesAddUpAndAlphaZeroAddsNothing)
{
    const auto colour = juce::Colour ((juce::uint8) 200, (juce::uint8) 100, (juce::uint8) 50, (juce::uint8) 128);
    const float y = 20.5f;
    // y = 20.5 projects to row floor(21.5) = 21.
    const auto row = line_pixel_of (0.0f, y).y;

    // Two segments of one row overlapping from x = 20 to x = 40, in one call.
    const auto frame = draw ([&] (GLGraphics& g)
    {
        g.draw_lines (area_width, area_height, colour,
                      { { -1.0f, y }, { 40.0f, y }, { 20.0f, y }, { area_width - 1.0f, y } },
                      false, GLGraphics::Mode::LINES);
    });

    const juce::Colour half (100, 50, 25);
    const juce::Colour full (200, 100, 50);

    // The first segment covers columns 0 to 41 and the second 21 to 63. Each checked range keeps a
    // margin from both segment ends, whose last pixel may or may not be drawn.
    for (int column = 2; column < 18; ++column)
        EXPECT_TRUE (same_rgb (frame.getPixelAt (column, row), half)) << column << ": " << describe (frame.getPixelAt (column, row));

    for (int column = 23; column < 39; ++column)
        EXPECT_TRUE (same_rgb (frame.getPixelAt (column, row), full)) << column << ": " << describe (frame.getPixelAt (column, row));

    for (int column = 44; column < area_width - 1; ++column)
        EXPECT_TRUE (same_rgb (frame.getPixelAt (column, row), half)) << column << ": " << describe (frame.getPixelAt (column, row));

    // A strip over the whole area at alpha 0: with the source scaled by its alpha, every pixel
    // gains nothing and stays black.
    const auto invisible = draw ([&] (GLGraphics& g)
    {
        g.draw_lines (area_width, area_height, juce::Colours::white.withAlpha ((juce::uint8) 0),
                      { { -1.0f, -1.0f }, { -1.0f, area_height - 1.0f }, { area_width - 1.0f, -1.0f }, { area_width - 1.0f, area_height - 1.0f } },
                      false, GLGraphics::Mode::TRIANGLE_STRIP);
    });
    EXPECT_EQ (mismatches (invisible, [] (int, int) { return black; }), "");
}

TEST_F (GlDrawing, DottedShaderLeavesTheFixedCheckerboard)
{
    // A strip over the whole area: every fragment is tested against the pattern.
    const auto frame = draw ([&] (GLGraphics& g)
    {
        g.draw_lines (area_width, area_height, juce::Colours::white,
                      { { -1.0f, -1.0f }, { -1.0f, area_height - 1.0f }, { area_width - 1.0f, -1.0f }, { area_width - 1.0f, area_height - 1.0f } },
                      true, GLGraphics::Mode::TRIANGLE_STRIP);
    });

    // The pixel centre (column + 0.5, row + 0.5) is the point (column - 0.5,
    // row - 0.5) of the layer; the fragment stays when floor x + floor y is odd.
    EXPECT_EQ (mismatches (frame, [] (int column, int row)
    {
        // Column 0, row 1 gives floor(-0.5) + floor(0.5) = -1 + 0 = -1. In C++, -1 % 2 is -1,
        // which is why the test is != 0 rather than == 1.
        const auto sum = (int) std::floor (column - 0.5f) + (int) std::floor (row - 0.5f);
        return (sum % 2 != 0) ? juce::Colours::white : black;
    }), "");

    // The three points the pattern is known by: (-0.5, 0.5) and (1.5, 0.5)
    // survive, (0.5, 0.5) does not.
    EXPECT_TRUE (same_rgb (frame.getPixelAt (0, 1), juce::Colours::white));
    // Pixel (1, 1) is the point (0.5, 0.5), and 0 + 0 is even, so it is dropped.
    EXPECT_TRUE (same_rgb (frame.getPixelAt (1, 1), black));
    // Pixel (2, 1) is the point (1.5, 0.5); 1 + 0 is odd, so it stays.
    EXPECT_TRUE (same_rgb (frame.getPixelAt (2, 1), juce::Colours::white));
}

TEST_F (GlDrawing, TriangleStripFillsExactlyItsRectangle)
{
    // The filled area is columns 10 to 19 and rows 5 to 14, one pixel past each caller coordinate
    // because of the +1 in the projection.
    const juce::Colour colour (0xff60a020);
    const auto frame = draw ([&] (GLGraphics& g)
    {
        g.draw_lines (area_width, area_height, colour, { { 9.0f, 4.0f }, { 9.0f, 14.0f }, { 19.0f, 4.0f }, { 19.0f, 14.0f } },
                      false, GLGraphics::Mode::TRIANGLE_STRIP);
    });

    // Corners (9, 4) and (19, 14) fall on the pixel corners (10, 5) and (20, 15).
    EXPECT_EQ (mismatches (frame, [&] (int column, int row)
    {
        // Half-open bounds: pixels 20 and 15 lie on the far edges and must stay black.
        return column >= 10 && column < 20 && row >= 5 && row < 15 ? colour : black;
    }), "");
}

TEST_F (GlDrawing, EmptyVertexListDrawsNothing)
{
    GLenum error = GL_NO_ERROR;
    const auto frame = draw ([&] (GLGraphics& g)
    {
        // Pending errors are drained first, so the error read afterwards belongs to the empty draw
        // alone.
        while (glGetError() != GL_NO_ERROR) {}
        g.draw_lines (area_width, area_height, juce::Colours::white, {}, false, GLGraphics::Mode::LINE_STRIP);
        error = glGetError();
    });

    // No error may be raised, and nothing may be drawn.
    EXPECT_EQ (error, (GLenum) GL_NO_ERROR);
    EXPECT_EQ (mismatches (frame, [] (int, int) { return black; }), "");
}

//==============================================================================
class GlImages : public GlDrawing, public ::testing::WithParamInterface<float> {};

TEST_P (GlImages, PremultipliedImageLandsAtItsCornerAndScale)
{
    // Runs at scale 1 and at 0.5; at 0.5 the 20 by 12 image covers 10 by 6 pixels starting at (30,
    // 20).
    const float scale = GetParam();
    const int x = 30, y = 20;
    const juce::Colour background (0xff204060);

    // Quadrants of even size, so that at half size every pixel covers four
    // texels of one colour.
    juce::Image image (juce::Image::ARGB, 20, 12, true);
    {
        // JUCE stores ARGB images premultiplied, so the half-transparent red quadrant is held with
        // red near 128, not 255.
        juce::Graphics g (image);
        g.setColour (juce::Colour (255, 0, 0).withAlpha ((juce::uint8) 128));
        g.fillRect (0, 0, 10, 6);
        g.setColour (juce::Colour (0, 255, 0));
        g.fillRect (10, 0, 10, 6);
        g.setColour (juce::Colour (0, 0, 255));
        g.fillRect (0, 6, 10, 6);
        g.setColour (juce::Colour (255, 255, 255).withAlpha ((juce::uint8) 64));
        g.fillRect (10, 6, 10, 6);
    }

    // A coloured background is used so that the blending of the translucent quadrants is visible
    // in the result.
    const auto frame = draw ([&] (GLGraphics& g) { g.draw_image (x, y, area_width, area_height, image, scale); }, background);

    // The stored pixels are read back directly so that the expected colour uses the same
    // premultiplied values the texture was given.
    const juce::Image::BitmapData stored (image, juce::Image::BitmapData::readOnly);
    // Truncation gives 20 by 12 at scale 1 and 10 by 6 at 0.5.
    const int drawn_width = (int) (image.getWidth() * scale);
    const int drawn_height = (int) (image.getHeight() * scale);

    EXPECT_EQ (mismatches (frame, [&] (int column, int row)
    {
        if (column < x || column >= x + drawn_width || row < y || row >= y + drawn_height)
            return background;

        // Stored colour (premultiplied) over the background: src + dst × (1 - alpha).
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (stored.getPixelPointer ((int) ((column - x) / scale),
                                                                                         (int) ((row - y) / scale)));
        // For the red quadrant, keep = 1 - 128 / 255 ≈ 0.498, so the expected red is about 128 +
        // 32 × 0.498 ≈ 144 over background red 0x20.
        const auto keep = 1.0f - p->getAlpha() / 255.0f;
        return juce::Colour ((juce::uint8) juce::roundToInt (p->getRed() + background.getRed() * keep),
                             (juce::uint8) juce::roundToInt (p->getGreen() + background.getGreen() * keep),
                             (juce::uint8) juce::roundToInt (p->getBlue() + background.getBlue() * keep));
    }), "");
}

INSTANTIATE_TEST_SUITE_P (Scales, GlImages, ::testing::Values (1.0f, 0.5f));

TEST_F (GlDrawing, NullImageDrawsNothing)
{
    const juce::Colour background (0xff204060);
    // A default-constructed juce::Image is null; the call must leave the background untouched.
    const auto frame = draw ([&] (GLGraphics& g) { g.draw_image (0, 0, area_width, area_height, juce::Image(), 1.0f); }, background);

    EXPECT_EQ (mismatches (frame, [&] (int, int) { return background; }), "");
}

//==============================================================================
struct State_case
{
    // Names the instantiated test; the generator passed to INSTANTIATE_TEST_SUITE_P returns it.
    const char* name;
    // The GLGraphics call whose leftover state is inspected.
    std::function<void (GLGraphics&)> call;
    // The blend factors the call must leave for both the colour and the alpha channels.
    GLenum source_factor, destination_factor;
    // Picks the program the call must leave bound, read from the drawing layer through the test
    // access.
    std::function<GLuint (const GLGraphics&)> program;
};

class GlState : public GlDrawing, public ::testing::WithParamInterface<State_case> {};

TEST_P (GlState, LeavesTheListedStateBehind)
{
    // The values start at -1, and the expected program at -2, so a value that was never read
    // cannot match its expectation by chance.
    GLint blend = -1, source = -1, destination = -1, source_alpha = -1, destination_alpha = -1;
    GLint depth_test = -1, depth_writes = -1, cull_face = -1, program = -1, expected_program = -2;
    GLint texture = -1, array_buffer = -1, vertex_array = -1;
    GLenum error = GL_NO_ERROR;

    run ([&]
    {
        // Cleared so that the call draws into a known frame.
        GlRenderHarness::clear (black);

        // Everything the call must change or put back, set the other way.
        GLuint own_texture = 0, own_buffer = 0, own_array = 0;
        // A texture, buffer and vertex array of the test's own are bound, so that leaving them
        // bound is caught by the binding checks below.
        glGenTextures (1, &own_texture);
        glBindTexture (GL_TEXTURE_2D, own_texture);
        glGenBuffers (1, &own_buffer);
        glBindBuffer (GL_ARRAY_BUFFER, own_buffer);
        glGenVertexArrays (1, &own_array);
        glBindVertexArray (own_array);
        // Depth test and writes on, culling on, blending off with zero factors: every check below
        // passes only if the call itself sets that state.
        glEnable (GL_DEPTH_TEST);
        glDepthMask (GL_TRUE);
        glEnable (GL_CULL_FACE);
        glDisable (GL_BLEND);
        glBlendFunc (GL_ZERO, GL_ZERO);
        glUseProgram (0);
        // Drained so that the error read after the call comes from the call alone.
        while (glGetError() != GL_NO_ERROR) {}

        GetParam().call (*graphics);

        // Read before the state queries, so that any error belongs to the call.
        error = glGetError();
        blend = glIsEnabled (GL_BLEND);
        glGetIntegerv (GL_BLEND_SRC_RGB, &source);
        glGetIntegerv (GL_BLEND_DST_RGB, &destination);
        glGetIntegerv (GL_BLEND_SRC_ALPHA, &source_alpha);
        glGetIntegerv (GL_BLEND_DST_ALPHA, &destination_alpha);
        depth_test = glIsEnabled (GL_DEPTH_TEST);
        glGetIntegerv (GL_DEPTH_WRITEMASK, &depth_writes);
        cull_face = glIsEnabled (GL_CULL_FACE);
        glGetIntegerv (GL_CURRENT_PROGRAM, &program);
        // Read inside the job, next to the bound program it is compared with.
        expected_program = (GLint) GetParam().program (*graphics);
        glGetIntegerv (GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv (GL_ARRAY_BUFFER_BINDING, &array_buffer);
        glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &vertex_array);

        // Culling is switched off and the test's objects are deleted, because the context is
        // shared with every later test in the suite.
        glDisable (GL_CULL_FACE);
        glBindTexture (GL_TEXTURE_2D, 0);
        glDeleteTextures (1, &own_texture);
        glDeleteBuffers (1, &own_buffer);
        glDeleteVertexArrays (1, &own_array);
    });

    // Culling and the texture binding are checked for the image call only; the line calls are not
    // required to change them.
    const bool draws_image = GetParam().program (*graphics) == Access::image_program (*graphics);

    EXPECT_EQ (error, (GLenum) GL_NO_ERROR);
    EXPECT_EQ (blend, GL_TRUE);
    EXPECT_EQ (source, (GLint) GetParam().source_factor);
    EXPECT_EQ (destination, (GLint) GetParam().destination_factor);
    EXPECT_EQ (source_alpha, (GLint) GetParam().source_factor);
    EXPECT_EQ (destination_alpha, (GLint) GetParam().destination_factor);
    EXPECT_EQ (depth_test, GL_FALSE);
    EXPECT_EQ (depth_writes, GL_FALSE);
    EXPECT_EQ (program, expected_program);
    // Every call must leave no array buffer or vertex array bound, not even the ones set before
    // it.
    EXPECT_EQ (array_buffer, 0);
    EXPECT_EQ (vertex_array, 0);

    if (draws_image)
    {
        EXPECT_EQ (cull_face, GL_FALSE);
        EXPECT_EQ (texture, 0);
    }
}

// A single diagonal segment; the state tests look only at GL state, not at pixels.
const GLGraphics::Vertices some_line { { 2.0f, 2.0f }, { 30.0f, 20.0f } };

// The line calls must leave additive blending (SRC_ALPHA, ONE). The image call must leave
// premultiplied blending (ONE, ONE_MINUS_SRC_ALPHA), which GlImages relies on.
INSTANTIATE_TEST_SUITE_P (
    Calls, GlState,
    ::testing::Values (
        State_case { "solid", [] (GLGraphics& g) { g.draw_lines (area_width, area_height, juce::Colours::red, some_line, false, GLGraphics::Mode::LINES); },
                     GL_SRC_ALPHA, GL_ONE, Access::line_program },
        State_case { "dotted", [] (GLGraphics& g) { g.draw_lines (area_width, area_height, juce::Colours::red, some_line, true, GLGraphics::Mode::LINE_STRIP); },
                     GL_SRC_ALPHA, GL_ONE, Access::dashed_line_program },
        State_case { "image", [] (GLGraphics& g) { g.draw_image (3, 4, area_width, area_height, juce::Image (juce::Image::ARGB, 8, 8, true), 1.0f); },
                     GL_ONE, GL_ONE_MINUS_SRC_ALPHA, Access::image_program }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (GlDrawing, MissingResourceIsReportedAndGivesAnEmptyText)
{
    StreamCapture err (StreamCapture::Stream::err);
    juce::String text ("not looked up");
    // The text starts non-empty, so an empty result proves the lookup actually ran.
    run ([&] { text = Access::get_shader_source ("missing.vert"); });

    EXPECT_EQ (text, "");
    // The report gives both the file name and the resource name, formed by turning the last dot
    // into an underscore.
    EXPECT_EQ (err.text(), "********[failed to load shader]********\n"
                           "resource not found:\nfile name:missing.vert\nresource_name:missing_vert\n");

    // The same failure is also shown in an alert box with its title and a single "ok" button.
    auto* box = GlAlertBoxes::wait_for ("failed to load shader");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (GlAlertBoxes::button_texts (*box), juce::StringArray ("ok"));
}

TEST (GlShaderSources, FileNamesBecomeResourceNames)
{
    // Only the last dot becomes an underscore; a name without a dot, and the empty name, are
    // looked up unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "line.vert", "line_vert" },
        { "dashed_line.frag", "dashed_line_frag" },
        { "a.b.vert", "a.b_vert" },
        { "noext", "noext" },
        { "", "" },
    };

    for (const auto& [file_name, resource_name] : cases)
    {
        // A fresh recorder and capture for each case, so each holds exactly one lookup.
        GlShaderSourceSet recorder ({});
        StreamCapture err (StreamCapture::Stream::err);
        const auto text = Access::get_shader_source (file_name);

        EXPECT_EQ (recorder.requested(), std::vector<std::string> { resource_name }) << file_name;

        int size = 0;
        // When the resource exists, its text is returned behind a "#version 150" line. Otherwise
        // an empty text comes back, with the report on stderr.
        if (const auto* stored = BinaryData::getNamedResource (resource_name, size))
        {
            EXPECT_EQ (text, "#version 150\n" + juce::String::fromUTF8 (stored, size)) << file_name;
            EXPECT_EQ (err.text(), "");
        }
        else
        {
            EXPECT_EQ (text, "") << file_name;
            EXPECT_EQ (err.text(), std::string ("********[failed to load shader]********\nresource not found:\nfile name:")
                                       + file_name + "\nresource_name:" + resource_name + "\n");
        }
    }

    // This is a plain TEST with no TearDown, so the boxes raised by the missing names are
    // dismissed here.
    GlAlertBoxes::dismiss_all();
}

// A missing resource does not end the build by itself: the empty text is still handed to the
// compiler.
TEST_F (GlDrawing, MissingResourceStillGoesOnToTheCompiler)
{
    StreamCapture err (StreamCapture::Stream::err);
    bool built = true;
    run ([&]
    {
        juce::OpenGLShaderProgram program (harness->context());
        // The attribute list names position, which the real line shaders use, so only the missing
        // vertex text can cause failure.
        built = Access::compile_and_link (*graphics, program, "probe.glsl", "missing.vert", "line.frag", { "position" });
    });

    EXPECT_FALSE (built);
    const auto text = err.text();
    const std::string first = "********[failed to load shader]********\n";
    // The first report must be the load failure, before anything from the compiler.
    ASSERT_EQ (text.substr (0, first.size()), first);

    // Whatever the driver makes of the empty text is the next report.
    const auto next = text.find ("********[", first.size());
    // A second report must follow the first.
    ASSERT_NE (next, std::string::npos) << text;
    const auto next_report = text.substr (next);
    EXPECT_TRUE (starts_with (next_report, "********[failed to compile missing.vert]********\n")
                 || starts_with (next_report, "********[failed to link shader program probe.glsl]********\n"))
        << text;
}

//==============================================================================
const std::string valid_vertex = R"(
uniform mat4 mvp;
in vec4 position;
in vec4 spare;
void main() { gl_Position = mvp * position; }
)";

// Compiles, but leaves the linker without a main function.
const std::string fragment_without_main = R"(
out vec4 out_FragColor;
void paint() { out_FragColor = vec4 (1.0); }
)";

struct Program_failure
{
    // Used as the test name by the name generator.
    const char* name;
    // Resource names mapped to replacement texts; names not listed fall through to the built-in
    // resources.
    std::map<std::string, std::string> sources;
    const char* vertex_file;
    const char* fragment_file;
    // The attribute names bound to locations before linking.
    std::vector<juce::String> attributes;
    std::string title;
    std::string message; // empty: the driver's log, which only has to be there
    // Resource names that must be looked up, in order; a step that is never reached must not
    // appear.
    std::vector<std::string> requested;
};

class GlProgramFailures : public GlDrawing, public ::testing::WithParamInterface<Program_failure> {};

TEST_P (GlProgramFailures, AreReportedAndEndTheBuilding)
{
    const auto& failure = GetParam();
    // Installs this case's replacement sources for the length of the test.
    GlShaderSourceSet sources (failure.sources);
    StreamCapture err (StreamCapture::Stream::err);

    bool built = true;
    run ([&]
    {
        juce::OpenGLShaderProgram program (harness->context());
        built = Access::compile_and_link (*graphics, program, "probe.glsl", failure.vertex_file, failure.fragment_file,
                                          { failure.attributes.begin(), failure.attributes.end() });
    });

    EXPECT_FALSE (built);
    const auto text = err.text();
    const auto heading = "********[" + failure.title + "]********\n";
    // Exactly one report: the build stops at the first failing step.
    EXPECT_EQ (count_of (text, "********["), 1) << text;
    ASSERT_EQ (text.substr (0, heading.size()), heading) << text;

    // An empty expected message means only that some driver log must follow the heading; its
    // wording is left to the driver.
    if (failure.message.empty())
        EXPECT_GT (text.size(), heading.size() + 1) << "no driver log";
    else
        EXPECT_EQ (text.substr (heading.size()), failure.message + "\n");

    // VertexDoesNotCompile requests only probe_vert, which shows the fragment shader is not
    // fetched once the vertex shader has failed.
    EXPECT_EQ (sources.requested(), failure.requested);
    EXPECT_NE (GlAlertBoxes::wait_for (failure.title), nullptr);
}

// gl_reserved is rejected because OpenGL refuses attribute names starting with gl_, so the report
// ends with an error code. spare is declared but not used by main, and its report carries no error
// code.
INSTANTIATE_TEST_SUITE_P (
    Steps, GlProgramFailures,
    ::testing::Values (
        Program_failure { "VertexDoesNotCompile", { { "probe_vert", "void main() { not glsl }" } }, "probe.vert", "line.frag",
                          { "position" }, "failed to compile probe.vert", "", { "probe_vert" } },
        Program_failure { "FragmentDoesNotCompile", { { "probe_frag", "void main() { not glsl }" } }, "line.vert", "probe.frag",
                          { "position" }, "failed to compile probe.frag", "", { "line_vert", "probe_frag" } },
        Program_failure { "BindingRaisesAnError", {}, "line.vert", "line.frag",
                          { "gl_reserved" }, "failed to bind attribute location",
                          "name: gl_reserved\nprogram: probe.glsl\nvertext shader:line.vert\nfragment shader:line.frag\nerror:502",
                          { "line_vert", "line_frag" } },
        Program_failure { "LinkFails", { { "probe_frag", fragment_without_main } }, "line.vert", "probe.frag",
                          { "position" }, "failed to link shader program probe.glsl", "", { "line_vert", "probe_frag" } },
        Program_failure { "UnusedAttribute", { { "probe_vert", valid_vertex } }, "probe.vert", "line.frag",
                          { "position", "spare" }, "failed to bind attribute location",
                          "name: spare\nprogram: probe.glsl\nvertext shader:probe.vert\nfragment shader:line.frag",
                          { "probe_vert", "line_frag" } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct Build_failure
{
    // The single resource replaced with text that does not compile.
    const char* broken_resource;
    std::string title;
    // Resource names that must be looked up, in order, up to and including the broken one.
    std::vector<std::string> requested;
    // Whether a solid rectangle still draws once the build has failed.
    bool lines_usable;
};

// No shared fixture: each case builds its own drawing layer with one broken shader, so the suite's
// instance is not disturbed.
class GlBuildFailures : public ::testing::TestWithParam<Build_failure> {};

TEST_P (GlBuildFailures, FirstFailureStopsTheBuildingAndEarlierProgramsStayUsable)
{
    const auto& failure = GetParam();
    GlRenderHarness harness (area_width, area_height);
    // Only the named resource is replaced; the others come from the built-in resources.
    GlShaderSourceSet sources (std::map<std::string, std::string> { { failure.broken_resource, "void main() { broken }" } });
    StreamCapture err (StreamCapture::Stream::err);

    std::unique_ptr<GLGraphics> graphics;
    juce::Image frame;
    ASSERT_TRUE (harness.run_on_render_thread ([&]
    {
        // Construction runs the build, and the rectangle is then drawn through whatever programs
        // it produced.
        graphics = std::make_unique<GLGraphics> (harness.context());
        GlRenderHarness::clear (black);
        graphics->draw_lines (area_width, area_height, juce::Colours::white,
                              { { 9.0f, 4.0f }, { 9.0f, 14.0f }, { 19.0f, 4.0f }, { 19.0f, 14.0f } }, false, GLGraphics::Mode::TRIANGLE_STRIP);
        // Read back inside the same job, before anything else can draw.
        frame = GlRenderHarness::read_frame();
    }));

    const auto text = err.text();
    // One report only, so the programs after the broken one are never built.
    EXPECT_EQ (count_of (text, "********["), 1) << text;
    EXPECT_TRUE (starts_with (text, "********[" + failure.title + "]********\n")) << text;
    // The build order is the line program, then the dashed program, then the image program, and
    // the lookups stop at the broken resource.
    EXPECT_EQ (sources.requested(), failure.requested);
    // Pixel (15, 10) lies inside the rectangle of columns 10 to 19 and rows 5 to 14. It is white
    // only when the line program was built before the failure.
    EXPECT_EQ (same_rgb (frame.getPixelAt (15, 10), juce::Colours::white), failure.lines_usable);

    auto* box = GlAlertBoxes::wait_for (failure.title);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (GlAlertBoxes::button_texts (*box), juce::StringArray ("ok"));
    // Messages are pumped so that any second box would have time to appear; exactly one must
    // exist.
    quorvane_test::pump_messages (50);
    EXPECT_EQ (GlAlertBoxes::count(), 1);
    GlAlertBoxes::dismiss_all();

    // The drawing layer is released on the render thread before the harness goes out of scope.
    harness.run_on_render_thread ([&] { graphics = nullptr; });
}

// Each instantiated test is named after its broken resource.
INSTANTIATE_TEST_SUITE_P (
    Shaders, GlBuildFailures,
    ::testing::Values (
        Build_failure { "line_vert", "failed to compile line.vert", { "line_vert" }, false },
        Build_failure { "line_frag", "failed to compile line.frag", { "line_vert", "line_frag" }, false },
        Build_failure { "dashed_line_frag", "failed to compile dashed_line.frag",
                        { "line_vert", "line_frag", "line_vert", "dashed_line_frag" }, true },
        Build_failure { "image_frag", "failed to compile image.frag",
                        { "line_vert", "line_frag", "line_vert", "dashed_line_frag", "image_vert", "image_frag" }, true }),
    [] (const auto& info) { return std::string (info.param.broken_resource); });

//==============================================================================
struct Wrapper_case
{
    // The entry point to make unresolvable, also used as the test name.
    const char* name;
    // Calls the quillet wrapper of that entry point once.
    std::function<void()> call;
};

class GlMissingEntryPoints : public GlDrawing, public ::testing::WithParamInterface<Wrapper_case> {};

TEST_P (GlMissingEntryPoints, AreReportedEveryCallAndTheCallIsSkipped)
{
    const std::string name = GetParam().name;
    // Only the named entry point fails to resolve; all others resolve as usual.
    GlEntryPointFailure missing ({ name });
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    // Calling through the missing pointer would crash the test.
    run ([&] { GetParam().call(); GetParam().call(); });

    const auto text = err.text();
    // The assertion prints its expression, which pairs the entry point with the support message,
    // so one call produces exactly one such line.
    const auto expression = "**** FAILED ASSERTION ****expression:" + name + " && " + insufficient_support + "\n";
    // Both calls must be reported, so a failure is not remembered and silenced after the first
    // report.
    EXPECT_EQ (count_of (text, expression), 2) << text;
    EXPECT_EQ (count_of (text, "\nfunction: " + name + "\n"), 2) << text;
    // The report gives the source file name and a line for where the check fired.
    EXPECT_NE (text.find ("GLGraphics.cpp\nline: "), std::string::npos) << text;

    // Resolved anew on every call.
    EXPECT_EQ (missing.requested(), (std::vector<std::string> { name, name }));
}

// A non-zero handle, so the delete wrappers receive an ordinary argument; the call is skipped
// before it reaches the driver.
GLuint handle_left = 1;

// The generate wrappers must leave their output at 0, because the skipped call writes nothing.
INSTANTIATE_TEST_SUITE_P (
    Wrappers, GlMissingEntryPoints,
    ::testing::Values (
        Wrapper_case { "glGenBuffers", [] { GLuint b = 0; quillet::gl::glGenBuffers (1, &b); EXPECT_EQ (b, 0u); } },
        Wrapper_case { "glGenVertexArrays", [] { GLuint a = 0; quillet::gl::glGenVertexArrays (1, &a); EXPECT_EQ (a, 0u); } },
        Wrapper_case { "glBindVertexArray", [] { quillet::gl::glBindVertexArray (0); } },
        Wrapper_case { "glBindBuffer", [] { quillet::gl::glBindBuffer (GL_ARRAY_BUFFER, 0); } },
        Wrapper_case { "glBufferData", [] { quillet::gl::glBufferData (GL_ARRAY_BUFFER, 0, nullptr, GL_DYNAMIC_DRAW); } },
        Wrapper_case { "glVertexAttribPointer", [] { quillet::gl::glVertexAttribPointer (0, 2, GL_FLOAT, GL_FALSE, 0, nullptr); } },
        Wrapper_case { "glEnableVertexAttribArray", [] { quillet::gl::glEnableVertexAttribArray (0); } },
        Wrapper_case { "glDeleteBuffers", [] { quillet::gl::glDeleteBuffers (1, &handle_left); } },
        Wrapper_case { "glDeleteVertexArrays", [] { quillet::gl::glDeleteVertexArrays (1, &handle_left); } },
        Wrapper_case { "glBindAttribLocation", [] { quillet::gl::glBindAttribLocation (0, 0, "position"); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (GlDrawing, DrawingWithoutVertexArraysReportsAndGoesOn)
{
    // Both vertex-array entry points are unresolved, so draw_lines has to go on without a vertex
    // array.
    GlEntryPointFailure missing ({ "glGenVertexArrays", "glBindVertexArray" });
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    GLint array_buffer = -1;
    draw ([&] (GLGraphics& g)
    {
        g.draw_lines (area_width, area_height, juce::Colours::white, some_line, false, GLGraphics::Mode::LINES);
        // Read inside the job, after the draw, to check that the buffer binding was still undone.
        glGetIntegerv (GL_ARRAY_BUFFER_BINDING, &array_buffer);
        // Errors that the draw may raise without a vertex array are drained, so later tests in the
        // shared context start with no pending error.
        while (glGetError() != GL_NO_ERROR) {}
    });

    const auto text = err.text();
    // glGenVertexArrays is reported once and glBindVertexArray twice, once when binding and once
    // when unbinding.
    EXPECT_EQ (count_of (text, "expression:glGenVertexArrays && "), 1) << text;
    EXPECT_EQ (count_of (text, "expression:glBindVertexArray && "), 2) << text;
    EXPECT_EQ (array_buffer, 0);

    // Every other step was still looked up: two generations, two bindings each
    // way, upload, attribute, enabling and two deletions.
    EXPECT_EQ (missing.requested().size(), 11u);
}
} // namespace
