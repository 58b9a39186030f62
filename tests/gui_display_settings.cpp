// The analyser display's settings: what it starts with, what reaches the
// sixteen shared analysers and what is read back, the log base, the mouse
// handlers and the OpenGL entry-point check.

#include "support/DisplayTestSupport.h"
#include "support/TestSupport.h"

#include "vq_debugging/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvane_test;
using Access = quillet::DisplayTestAccess;
using Display = quillet::Quorvane_analyzer_component;

namespace
{
bool all_zero (const std::vector<float>& values)
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; });
}

// Each test constructs a fresh Display as a member, while the analysers it configures are shared;
// resetting them both before and after keeps one test's buffer sizes, rates and spectra from
// reaching the next.
class DisplaySettings : public ::testing::Test
{
protected:
    void SetUp() override { reset_shared_analyzers(); }
    void TearDown() override { reset_shared_analyzers(); }

    Display display;
};

//==============================================================================
TEST_F (DisplaySettings, StartWithTheirInitialValues)
{
    // The display's own timer runs every 25 ms, which is separate from the analysers' refresh
    // interval that reads back as 40 ms further down.
    EXPECT_TRUE (Access::is_timer_running (display));
    EXPECT_EQ (Access::timer_interval (display), 25);
    EXPECT_TRUE (display.isOpaque());
    EXPECT_FALSE (Access::context (display).isAttached());

    EXPECT_FALSE (display.show_spectrogram);
    EXPECT_TRUE (display.gl_supported);
    EXPECT_FALSE (display.auto_range);
    EXPECT_FALSE (display.line_mode);
    EXPECT_EQ (display.display_min_db, -192.0f);
    EXPECT_EQ (display.display_max_db, -12.0f);
    EXPECT_EQ (Access::labels_min_db (display), -192.0f);
    EXPECT_EQ (Access::labels_max_db (display), -12.0f);
    EXPECT_TRUE (display.get_visible_mask().none());
    EXPECT_FALSE (Access::show_peaks (display));
    EXPECT_FALSE (Access::mouse_inside (display));
    EXPECT_EQ (Access::sample_rate (display), 44100.0f);
    EXPECT_EQ (Access::log_base (display), 10.0f);
    EXPECT_EQ (Access::lowest_frequency (display), 10.0f);
    EXPECT_EQ (Access::pixel_scale (display), 1.0f);
    // (-1000, -1000) marks that no mouse position has been recorded; a move before any enter
    // leaves it untouched.
    EXPECT_EQ (Access::last_mouse_position (display), juce::Point<int> (-1000, -1000));

    // Only the drawing area is a child; the read-out box never goes on screen.
    ASSERT_EQ (display.getNumChildComponents(), 1);
    EXPECT_EQ (display.getChildComponent (0), &Access::gl_area (display));
    EXPECT_TRUE (Access::gl_area (display).isVisible());
    EXPECT_EQ (Access::info_box (display).getParentComponent(), nullptr);
    EXPECT_EQ (Access::info_box (display).getBounds(), juce::Rectangle<int> (0, 0, 80, 64));

    // Until layout or a capture sizes them, both images are a 1x1 fully transparent ARGB
    // placeholder.
    for (const auto& image : { Access::info_box_image (display), Access::spectrogram_image (display) })
    {
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0u);
    }
}

TEST_F (DisplaySettings, LayoutLeavesLabelStripsAndSizesTheSpectrogram)
{
    display.setSize (856, 256);
    // The drawing area gives up a 30-pixel strip on the left and a 14-pixel strip on the top: 856
    // - 30 = 826 wide and 256 - 14 = 242 high, placed at (30, 14).
    EXPECT_EQ (Access::gl_area (display).getBounds(), juce::Rectangle<int> (30, 14, 826, 242));

    const auto image = Access::spectrogram_image (display);
    // The spectrogram image follows the drawing area pixel for pixel, and resizing sets its write
    // row back to 0.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 826, 242));
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (Access::spectrogram_row (display), 0);

    // Smaller than the strips: an empty area, still a valid image.
    display.setSize (20, 10);
    // At 20x10 the size is below the 30x14 strips, so the area collapses to empty, yet the
    // spectrogram must stay a valid image for later drawing.
    EXPECT_TRUE (Access::gl_area (display).getBounds().isEmpty());
    EXPECT_TRUE (Access::spectrogram_image (display).isValid());
}

TEST_F (DisplaySettings, BufferSizeReachesEveryAnalyserAndRestartsItsSpectra)
{
    for (int i : { 0, 5, 15 })
        feed_sine (shared_analyzers[i], 1000.0f, 0.5f, 0.5f);
    // This proves the feed produced peaks, so the all-zero checks after the resize show a restart
    // and not an analyser that was never fed.
    ASSERT_FALSE (all_zero (shared_analyzers[5].get_peak_magnitudes()));

    // A buffer of 8192 samples yields 4096 magnitudes, half the buffer; every analyser gets the
    // new size, including those never fed, and all their spectra are cleared.
    display.set_buffer_size (8192);

    EXPECT_EQ (display.get_buffer_size(), 8192u);
    for (auto& analyzer : shared_analyzers)
    {
        EXPECT_EQ (analyzer.get_buffer_size(), 8192u);
        EXPECT_EQ (analyzer.get_averaged_magnitudes().size(), 4096u);
        EXPECT_TRUE (all_zero (analyzer.get_averaged_magnitudes()));
        EXPECT_TRUE (all_zero (analyzer.get_peak_magnitudes()));
    }
}

TEST_F (DisplaySettings, RefreshAverageAndRateReachEveryAnalyser)
{
    EXPECT_EQ (display.get_refresh_ms(), 40);
    EXPECT_EQ (display.get_average(), 1);

    // Milliseconds are stored in the analysers as seconds (200 becomes 0.2), and the getter
    // converts them back.
    display.set_refresh_ms (200);
    display.set_average (4);
    display.set_sample_rate (48000.0f);

    for (auto& analyzer : shared_analyzers)
    {
        EXPECT_EQ (analyzer.refresh_interval.load(), 0.2f);
        EXPECT_EQ (analyzer.averaging.load(), 4u);
        EXPECT_EQ (analyzer.sample_rate.load(), 48000.0f);
    }

    EXPECT_EQ (display.get_refresh_ms(), 200);
    EXPECT_EQ (display.get_average(), 4);
    EXPECT_EQ (Access::sample_rate (display), 48000.0f);
    EXPECT_EQ (Access::frame_settings (display).sample_rate, 48000.0f) << "the axis ends at half the rate";

    // Every refresh the editor offers reads back as set.
    for (int ms = 40; ms <= 200; ++ms)
    {
        // Every whole millisecond from 40 to 200 must survive the round trip through seconds
        // exactly, so the float conversion may not round any of them off.
        display.set_refresh_ms (ms);
        ASSERT_EQ (display.get_refresh_ms(), ms);
    }
}

TEST_F (DisplaySettings, AreReadBackFromAnalyserZeroOnly)
{
    // The getters read analyser 0 alone: its 0.1 s reads as 100 ms, and analyser 1's 0.3 s has no
    // effect on the result.
    shared_analyzers[0].refresh_interval = 0.1f;
    shared_analyzers[0].averaging = 7;
    shared_analyzers[0].set_buffer_size (4096);
    shared_analyzers[1].refresh_interval = 0.3f;

    EXPECT_EQ (display.get_refresh_ms(), 100);
    EXPECT_EQ (display.get_average(), 7);
    EXPECT_EQ (display.get_buffer_size(), 4096u);
}

TEST_F (DisplaySettings, SwitchesAndRangeAreStored)
{
    display.set_visible_mask (std::bitset<16> (0x8421));
    display.set_show_peaks (true);
    display.set_min_db (-150.0f);
    display.set_max_db (6.0f);
    display.set_auto_range (true);

    EXPECT_EQ (display.get_visible_mask(), std::bitset<16> (0x8421));
    EXPECT_TRUE (Access::show_peaks (display));
    EXPECT_EQ (display.display_min_db, -150.0f);
    EXPECT_EQ (display.display_max_db, 6.0f);
    EXPECT_TRUE (display.auto_range);

    // frame_settings is the copy handed to rendering, so the setters must update it as well as the
    // display's public fields.
    const auto curves = Access::frame_settings (display);
    EXPECT_EQ (curves.visible, std::bitset<16> (0x8421));
    EXPECT_TRUE (curves.show_peaks);
    EXPECT_EQ (curves.min_db, -150.0f);
    EXPECT_EQ (curves.max_db, 6.0f);
}

struct Base_case
{
    float base, lowest_frequency;
    bool reported;
};

class DisplayLogBase : public DisplaySettings, public ::testing::WithParamInterface<Base_case> {};

TEST_P (DisplayLogBase, SetsTheLowestFrequencyAndReportsAnyOtherBase)
{
    // A report naming the product would open a box.
    vq::dont_show_again = true;
    // Standard error is captured so the failed-assertion report can be searched; the log stream is
    // captured too but never inspected.
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    // Base 2 gives a lowest frequency of 16 Hz and base 10 gives 10 Hz; any other base is
    // reported, still stored, and takes 16 Hz as base 2 does.
    display.set_frequency_log_base (GetParam().base);

    EXPECT_EQ (Access::log_base (display), GetParam().base) << "stored anyway";
    EXPECT_EQ (Access::lowest_frequency (display), GetParam().lowest_frequency);

    const auto text = err.text();
    if (GetParam().reported)
    {
        // The report puts the expression, the source file and the function each on a line of its
        // own.
        EXPECT_NE (text.find ("**** FAILED ASSERTION ****expression:base == 2 || base == 10\n"), std::string::npos) << text;
        EXPECT_NE (text.find ("Quorvane_analyzer_component.cpp\n"), std::string::npos) << text;
        EXPECT_NE (text.find ("function: set_frequency_log_base\n"), std::string::npos) << text;
    }
    else
    {
        EXPECT_EQ (text.find ("FAILED ASSERTION"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P (Bases, DisplayLogBase,
                          ::testing::Values (Base_case { 2.0f, 16.0f, false }, Base_case { 10.0f, 10.0f, false },
                                             Base_case { 3.0f, 16.0f, true }));

//==============================================================================
TEST_F (DisplaySettings, MouseUpClearsEveryAnalysersPeaksAndTheSpectrogram)
{
    // The harness supplies a real GL context, so each render writes one spectrogram row.
    DisplayFrameHarness harness (200, 100);
    auto& d = harness.display();

    for (int i : { 0, 9, 15 })
        feed_sine (shared_analyzers[i], 1000.0f, 0.5f, 0.5f);

    d.show_spectrogram = true;
    d.set_visible_mask (1);
    // Three rows written are the precondition; otherwise a reset to row 0 would show nothing.
    for (int i = 0; i < 3; ++i)
        harness.render();
    ASSERT_EQ (Access::spectrogram_row (d), 3);

    // The peaks restart on every analyser, not only on visible analyser 0, and the spectrogram
    // image becomes fully transparent again.
    d.mouseUp (make_mouse_event (d));

    for (auto& analyzer : shared_analyzers)
        EXPECT_TRUE (all_zero (analyzer.get_peak_magnitudes()));
    EXPECT_FALSE (all_zero (shared_analyzers[9].get_averaged_magnitudes())) << "only the peaks restart";

    EXPECT_EQ (Access::spectrogram_row (d), 0);
    const auto image = Access::spectrogram_image (d);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0u) << x << ", " << y;

    // The next frame starts again from the top row.
    harness.render();
    // After a restart, the first frame writes an opaque row 0 and the white line under it on row
    // 1.
    EXPECT_EQ (Access::spectrogram_row (d), 1);
    EXPECT_EQ (Access::spectrogram_image (d).getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (Access::spectrogram_image (d).getPixelAt (0, 1).getARGB(), 0xffffffffu);
}

TEST_F (DisplaySettings, MouseEnterAndMoveUpdateTheReadOutOnlyWhileInside)
{
    display.setSize (400, 200);

    // While the mouse is not inside, moves are ignored.
    display.mouseMove (make_mouse_event (display));
    EXPECT_EQ (Access::last_mouse_position (display), juce::Point<int> (-1000, -1000)) << "not inside yet";

    display.mouseEnter (make_mouse_event (display));
    EXPECT_TRUE (Access::mouse_inside (display));
    // Entering stores the current position and captures the read-out box as an image 80 pixels
    // wide.
    EXPECT_EQ (Access::last_mouse_position (display), display.getMouseXYRelative());
    EXPECT_EQ (Access::info_box_image (display).getWidth(), 80) << "captured";

    display.mouseExit (make_mouse_event (display));
    EXPECT_FALSE (Access::mouse_inside (display));

    const auto image = Access::info_box_image (display);
    // After exit, a double-click must not recapture: equal pixel-data pointers mean the image was
    // not replaced.
    display.mouseDoubleClick (make_mouse_event (display));
    EXPECT_EQ (Access::info_box_image (display).getPixelData(), image.getPixelData());
}

//==============================================================================
const std::vector<std::string> gl3_names { "glGenBuffers",      "glGenVertexArrays",         "glBindVertexArray",
                                           "glBindBuffer",      "glBufferData",              "glVertexAttribPointer",
                                           "glEnableVertexAttribArray", "glDeleteBuffers", "glDeleteVertexArrays",
                                           "glBindAttribLocation" };

TEST (DisplayGl3Functions, AreAllFoundOnThisDriver)
{
    // With no names set to fail, the lookup records every name it is asked for, and the check must
    // ask for all of gl3_names in exactly this order.
    GlEntryPointFailure lookup ({});
    EXPECT_TRUE (Display::has_gl3_functions());
    EXPECT_EQ (lookup.requested(), gl3_names);
}

class DisplayGl3Missing : public ::testing::TestWithParam<size_t> {};

TEST_P (DisplayGl3Missing, StopsAtTheFirstMiss)
{
    const auto missing = gl3_names[GetParam()];
    GlEntryPointFailure lookup ({ missing });

    EXPECT_FALSE (Display::has_gl3_functions());
    // The check stops at the first miss: if index 3 (glBindBuffer) is missing, only the first four
    // names are requested.
    EXPECT_EQ (lookup.requested(), std::vector<std::string> (gl3_names.begin(), gl3_names.begin() + (long) GetParam() + 1));
}

// The range 0 to 10 makes each name in the list the missing one once, and the name generator uses
// that entry point as the test's suffix.
INSTANTIATE_TEST_SUITE_P (Names, DisplayGl3Missing, ::testing::Range<size_t> (0, 10),
                          [] (const auto& info) { return gl3_names[info.param]; });
} // namespace
