// The analyser display in a real window on the test desktop: its frame timer,
// covering and uncovering by another window (the drawing area and its
// OpenGL objects go and come back), the label repaint, a context without the
// OpenGL 3 functions, the real mouse, and frames as they reach the screen.

#include "support/DisplayTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace quorvane_test;
using Access = quillet::DisplayTestAccess;
using Analyser_display = quillet::Quorvane_analyzer_component;

namespace
{
constexpr int generous_ms = 20000;
const juce::Rectangle<int> window_bounds (100, 100, 630, 314); // a 600 x 300 drawing area

/** Paints itself a plain colour; the cover. */
struct Plain_window : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkred); }
};

class DisplayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reset_shared_analyzers();
        window = make_test_window ("display window", window_bounds);
        display = std::make_unique<Analyser_display>();
        display->setBounds (window->getLocalBounds());
        window->addAndMakeVisible (*display);
    }

    void TearDown() override
    {
        display = nullptr;
        cover = nullptr;
        window = nullptr;
        reset_shared_analyzers();
    }

    void show() { window->setVisible (true); }

    /** An always-on-top window over the display's screen area, less the given
        insets. */
    void cover_display (juce::BorderSize<int> left_free = {})
    {
        cover = std::make_unique<Plain_window>();
        cover->setBounds (left_free.subtractedFrom (display->getScreenBounds()));
        cover->setAlwaysOnTop (true);
        cover->addToDesktop (0);
        cover->setVisible (true);
        cover->toFront (false);
    }

    void uncover() { cover = nullptr; }

    bool wait_for_graphics (bool wanted)
    {
        return pump_until ([&] { return Access::has_graphics (*display) == wanted; }, generous_ms);
    }

    void tick() { Access::timer_callback (*display); }

    std::unique_ptr<juce::Component> window;
    std::unique_ptr<Analyser_display> display;
    std::unique_ptr<juce::Component> cover;
};

//==============================================================================
TEST_F (DisplayWindow, NotYetOnScreenCountsAsCovered)
{
    EXPECT_EQ (Access::timer_interval (*display), 25);
    tick();
    EXPECT_EQ (Access::timer_interval (*display), 1000);
    EXPECT_FALSE (Access::gl_area (*display).isVisible());
    EXPECT_FALSE (Access::context (*display).isAttached()) << "attached only once uncovered";

    // On screen at last: 40 ms, and the context comes.
    show();
    tick();
    EXPECT_EQ (Access::timer_interval (*display), 40);
    EXPECT_TRUE (Access::gl_area (*display).isVisible());
    EXPECT_TRUE (Access::context (*display).isAttached());
    EXPECT_TRUE (wait_for_graphics (true));
}

TEST_F (DisplayWindow, NeverCoveredKeepsItsFirstPeriodAndDraws)
{
    // Every frame drawn with graphics writes one spectrogram row and moves the
    // row on: the row counts the frames.
    display->show_spectrogram = true;
    show();

    // The display's own timer attaches the context and asks for frames.
    EXPECT_TRUE (wait_for_graphics (true));

    int last_row = Access::spectrogram_row (*display);
    int frames = 0;
    EXPECT_TRUE (pump_until ([&]
    {
        const auto row = Access::spectrogram_row (*display);
        frames += row != last_row ? 1 : 0;
        last_row = row;
        return frames >= 5;
    }, generous_ms)) << frames << " frames";

    EXPECT_EQ (Access::timer_interval (*display), 25);
    EXPECT_TRUE (Access::gl_area (*display).isVisible());
    EXPECT_TRUE (display->gl_supported);
}

TEST_F (DisplayWindow, CoveringHidesTheAreaAndUncoveringBuildsItsGraphicsAgain)
{
    show();
    ASSERT_TRUE (wait_for_graphics (true));

    for (int round = 0; round < 2; ++round)
    {
        cover_display();
        tick();
        EXPECT_EQ (Access::timer_interval (*display), 1000) << round;
        EXPECT_FALSE (Access::gl_area (*display).isVisible()) << round;
        EXPECT_TRUE (wait_for_graphics (false)) << round;

        // Still covered: nothing changes, no context is built for the test.
        tick();
        EXPECT_EQ (Access::timer_interval (*display), 1000) << round;
        EXPECT_FALSE (Access::has_graphics (*display)) << round;

        uncover();
        tick();
        EXPECT_EQ (Access::timer_interval (*display), 40) << round;
        EXPECT_TRUE (Access::gl_area (*display).isVisible()) << round;
        EXPECT_TRUE (wait_for_graphics (true)) << round;
    }
}

TEST_F (DisplayWindow, AnInsetCornerLeftFreeCountsAsUncovered)
{
    show();
    ASSERT_TRUE (wait_for_graphics (true));

    // The drawing area's top-left test point (10, 10) lies at display
    // (40, 24); the cover starts just right of it.
    cover_display (juce::BorderSize<int> (0, 45, 0, 0));
    tick();
    EXPECT_EQ (Access::timer_interval (*display), 25);
    EXPECT_TRUE (Access::gl_area (*display).isVisible());

    // Over the whole area: covered.
    uncover();
    cover_display (juce::BorderSize<int> (0, 35, 0, 0));
    tick();
    EXPECT_EQ (Access::timer_interval (*display), 1000);
}

TEST_F (DisplayWindow, AHiddenWindowCountsAsCovered)
{
    show();
    ASSERT_TRUE (wait_for_graphics (true));

    window->setVisible (false);
    tick();
    EXPECT_EQ (Access::timer_interval (*display), 1000);
    EXPECT_TRUE (wait_for_graphics (false));

    window->setVisible (true);
    tick();
    EXPECT_TRUE (wait_for_graphics (true));
}

TEST_F (DisplayWindow, LabelsFollowTheRangeOnceItMovedMoreThanOneDb)
{
    show();
    tick();

    display->set_min_db (-191.5f);
    tick();
    EXPECT_EQ (Access::labels_min_db (*display), -192.0f) << "half a dB: no repaint";

    display->set_min_db (-190.5f);
    display->set_max_db (-12.5f);
    tick();
    EXPECT_EQ (Access::labels_min_db (*display), -190.5f);
    EXPECT_EQ (Access::labels_max_db (*display), -12.5f);

    display->set_max_db (0.0f);
    tick();
    EXPECT_EQ (Access::labels_max_db (*display), 0.0f);
}

TEST_F (DisplayWindow, AContextWithoutAnOpenGl3FunctionGetsNoGraphics)
{
    GlEntryPointFailure missing ({ "glBindAttribLocation" });
    show();

    EXPECT_TRUE (pump_until ([&] { return ! display->gl_supported; }, generous_ms));
    pump_messages (200);
    EXPECT_FALSE (Access::has_graphics (*display));
}

TEST_F (DisplayWindow, ADriverWithoutOpenGl3GetsNoGraphics)
{
    // The driver offers 2.1 at most: the 3.2 request fails, the framework makes
    // a legacy context, and the lookup still answers every name.
    ::setenv ("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    show();

    EXPECT_TRUE (pump_until ([&] { return ! display->gl_supported; }, generous_ms));
    pump_messages (200);
    EXPECT_FALSE (Access::has_graphics (*display));
    ::unsetenv ("MESA_GL_VERSION_OVERRIDE");
}

TEST_F (DisplayWindow, TheRealMouseBringsUpTheReadOut)
{
    show();
    ASSERT_TRUE (wait_for_graphics (true));

    const auto inside = display->getScreenPosition() + juce::Point<int> (330, 164);
    juce::Desktop::setMousePosition (inside);
    ASSERT_TRUE (pump_until ([&] { return Access::mouse_inside (*display); }, generous_ms));
    ASSERT_TRUE (pump_until ([&] { return Access::last_mouse_position (*display) == juce::Point<int> (330, 164); }, generous_ms));

    const auto texts = Access::info_box_texts (Access::info_box (*display));
    EXPECT_EQ (texts, Access::read_out_texts ({ 330, 164 }, Access::frame_settings (*display)));

    juce::Desktop::setMousePosition (window_bounds.getBottomRight() + juce::Point<int> (50, 50));
    EXPECT_TRUE (pump_until ([&] { return ! Access::mouse_inside (*display); }, generous_ms));
}

//==============================================================================
/** The screen's pixels of an area, read from the X server. */
juce::Image grab_screen (juce::Rectangle<int> area)
{
    auto* x_display = XOpenDisplay (nullptr);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    if (x_display == nullptr)
        return {};

    if (auto* grabbed = XGetImage (x_display, DefaultRootWindow (x_display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                   (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (grabbed, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
            }

        XDestroyImage (grabbed);
    }

    XCloseDisplay (x_display);
    return image;
}

TEST_F (DisplayWindow, FramesReachTheScreen)
{
    // The test runs on a display of its own (tests/CMakeLists.txt): no other
    // window covers the area read back.
    display->set_visible_mask (1);
    display->line_mode = true;
    feed_sine (shared_analyzers[0], bin_frequency (shared_analyzers[0], 8), 0.25f, 3.0f);
    show();
    ASSERT_TRUE (wait_for_graphics (true));

    const auto area = Access::gl_area (*display).getScreenBounds();
    const auto grid_column = (int) Quorvane_analyzer::frequency_to_x (1000.0f, 44100.0f, (float) area.getWidth(), 10.0f);
    const auto line = juce::Colour (0xff080808u + 0x7f7f7fu); // white at alpha 127 over the background

    // The 1 kHz line runs from top to bottom (the drawing layer puts caller
    // row 0 on the window's row 1), and the curve is there in colour 0:
    // frames are requested by the timer alone.
    juce::Image screen;
    const auto drawn = pump_until ([&]
    {
        screen = grab_screen (area);
        if (! screen.isValid())
            return false;

        for (int y = 1; y < area.getHeight(); ++y)
            if (! same_rgb (screen.getPixelAt (grid_column - grid_column % 2, y), line, 3)
                && screen.getPixelAt (grid_column - grid_column % 2, y).getRed() < 100)
                return false;

        const auto curve = added (juce::Colour (0xff080808), juce::Colour (quillet::channel_colours[0]), 191);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (same_rgb (screen.getPixelAt (x, y), curve, 3))
                    return true;

        return false;
    }, generous_ms);

    EXPECT_TRUE (drawn);
}

TEST_F (DisplayWindow, ClosingDetachesTheContextAndDeletesGraphics)
{
    show();
    ASSERT_TRUE (wait_for_graphics (true));

    // What the destructor does first: the render thread stops and the shader
    // programs go with their context, before any member of the display does.
    Access::stop_timer (*display);
    Access::context (*display).detach();
    EXPECT_FALSE (Access::context (*display).isAttached());
    EXPECT_FALSE (Access::has_graphics (*display)) << "graphics outlived the context";

    display = nullptr; // must not hang nor touch what is gone
    window = nullptr;
}
} // namespace
