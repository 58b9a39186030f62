/*
 * Helpers for tests of the analyser display and of colours it draws. DisplayFrameHarness owns an
 * analyser component that is never shown and a GlRenderHarness. It installs a GLGraphics drawing
 * layer on the render thread, and render() draws the component and reads the frame back within one
 * job. The free functions build test windows and mouse events, restore the shared analysers, feed
 * them sine blocks, and combine or compare colours so a test can predict what additive drawing
 * leaves in a pixel. The drawing layer must be installed for render() to draw, and it is removed
 * on the same render thread before the component is dropped.
 */
#include "support/DisplayTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace quorvane_test
{
// gl is declared before analyser_display, so the context and window exist before the component and
// the drawing layer are made.
DisplayFrameHarness::DisplayFrameHarness (int width, int height)
    : area_width (width), area_height (height), gl (width, height),
      analyser_display (std::make_unique<quillet::Quorvane_analyzer_component>())
{
    using Access = quillet::DisplayTestAccess;

    // Its own timer would only find it covered: it is never on screen.
    Access::stop_timer (*analyser_display);
    // Frames are read from the GL viewport, which follows the test window's width x height, so
    // this larger component size does not change the size of the image that render() returns.
    analyser_display->setSize (width + 30, height + 14);

    install_graphics();
}

void DisplayFrameHarness::install_graphics()
{
    // The GLGraphics is made inside the job, so it is built on the render thread with the test
    // window's context current.
    gl.run_on_render_thread ([this]
    {
        quillet::DisplayTestAccess::set_graphics (*analyser_display, std::make_unique<quillet::GLGraphics> (gl.context()));
    });
}

DisplayFrameHarness::~DisplayFrameHarness()
{
    // The drawing layer is released while the context is still attached; gl, destroyed after this
    // body, detaches it.
    remove_graphics();
    analyser_display = nullptr;
}

void DisplayFrameHarness::remove_graphics()
{
    // The programs belong to the test window's context.
    gl.run_on_render_thread ([this] { quillet::DisplayTestAccess::set_graphics (*analyser_display, nullptr); });
}

juce::Image DisplayFrameHarness::render()
{
    juce::Image frame;

    // The lambda captures frame by reference. It is safe to return afterwards because
    // run_on_render_thread waits for the job; on a time-out frame stays a default, invalid image.
    gl.run_on_render_thread ([&]
    {
        quillet::DisplayTestAccess::render (*analyser_display);
        // The frame is read in the same job, before the frame ends, so it holds exactly what the
        // display just drew.
        frame = GlRenderHarness::read_frame();
    });

    return frame;
}

//==============================================================================
std::unique_ptr<juce::Component> make_test_window (const juce::String& name, juce::Rectangle<int> bounds)
{
    auto window = std::make_unique<juce::Component> (name);
    window->setBounds (bounds);
    window->setOpaque (true);
    // Style flags 0 give a plain peer, which is not made visible here.
    window->addToDesktop (0);
    return window;
}

juce::MouseEvent make_mouse_event (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    // The same point is passed as the position and as the mouse-down position, with one click and
    // no drag.
    const juce::Point<float> at (40.0f, 40.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, at, now, 1, false);
}

void reset_shared_analyzers()
{
    for (auto& analyzer : shared_analyzers)
    {
        analyzer.sample_rate = 44100.0f;
        analyzer.averaging = 1;
        analyzer.refresh_interval = 0.04f;
        analyzer.set_buffer_size (2048);
        analyzer.auto_floor_db = -192.0f;
        analyzer.peak_max_db = -12.0f;
    }
}

void feed_sine (Quorvane_analyzer& analyzer, float frequency, float amplitude, float seconds)
{
    const auto rate = analyzer.sample_rate.load();
    // Rounds up to whole 512-sample blocks, so at least the requested time is fed; 0.1 s at 44100
    // Hz is 4410 samples, giving 9 blocks or 4608 samples.
    const auto blocks = (int) std::ceil (seconds * rate / 512.0f);
    std::vector<float> block (512);
    double phase = 0.0;
    // Radians per sample, e.g. 1000 Hz at 44100 Hz is about 0.1425. phase carries over between
    // blocks, so the sine has no seam at block edges.
    const double step = 2.0 * juce::MathConstants<double>::pi * frequency / rate;

    for (int b = 0; b < blocks; ++b)
    {
        for (auto& s : block)
        {
            s = amplitude * (float) std::sin (phase);
            phase += step;
        }

        analyzer.process (block.data(), block.size());
    }
}

float bin_frequency (const Quorvane_analyzer& analyzer, int k)
{
    // k x rate / N, e.g. k = 10 at 44100 Hz with N = 2048 gives about 215.3 Hz.
    return (float) k * analyzer.sample_rate.load() / (float) analyzer.get_buffer_size();
}

std::string describe (juce::Colour c)
{
    std::ostringstream s;
    s << "(" << (int) c.getRed() << ", " << (int) c.getGreen() << ", " << (int) c.getBlue() << ")";
    return s.str();
}

bool same_rgb (juce::Colour a, juce::Colour b, int tolerance)
{
    // Alpha is not compared.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::Colour added (juce::Colour below, juce::Colour colour, int alpha)
{
    const auto add = [alpha] (int base, int component)
    { return (juce::uint8) std::min (255, (int) std::lround (base + component * alpha / 255.0)); };

    return juce::Colour (add (below.getRed(), colour.getRed()), add (below.getGreen(), colour.getGreen()),
                         add (below.getBlue(), colour.getBlue()));
}

juce::Colour difference (juce::Colour a, juce::Colour b)
{
    // Clamped at 0, so a channel that went from 80 down to 50 counts as 0 added.
    const auto sub = [] (int x, int y) { return (juce::uint8) std::max (0, x - y); };
    return juce::Colour (sub (a.getRed(), b.getRed()), sub (a.getGreen(), b.getGreen()), sub (a.getBlue(), b.getBlue()));
}

juce::Point<int> line_pixel_of (int area_width, int area_height, float x, float y)
{
    // In exact arithmetic this round trip through normalised device coordinates comes to (floor(x
    // + 1), floor(y + 1)); (9.5, 3.2) gives (10, 4). In float, a point that lies on a pixel edge
    // can round to either side.
    const auto ndc_x = 2.0f * (x + 1.0f) / (float) area_width - 1.0f;
    const auto ndc_y = 1.0f - 2.0f * (y + 1.0f) / (float) area_height;
    return { (int) std::floor ((ndc_x + 1.0f) * 0.5f * (float) area_width),
             (int) std::floor ((1.0f - ndc_y) * 0.5f * (float) area_height) };
}
} // namespace quorvane_test
