#pragma once

#include "support/DisplayTestAccess.h"
#include "support/GLTestSupport.h"

#include "Quorvane_analyzer.h"

#include <functional>
#include <memory>
#include <string>

namespace quorvane_test
{
/** An analyser display that is never put on screen, drawn into a test
    window's OpenGL context: each frame runs the display's own renderOpenGL on
    that context's render thread and is read back. */
class DisplayFrameHarness
{
public:
    /** A drawing area of width x height pixels. */
    DisplayFrameHarness (int width, int height);
    ~DisplayFrameHarness();

    quillet::Quorvane_analyzer_component& display() noexcept { return *analyser_display; }

    /** One frame of the display, top row first; an invalid image when no
        frame came. */
    juce::Image render();

    /** Frames without the display's drawing layer, and with it again. */
    void remove_graphics();
    void install_graphics();

    int width() const noexcept { return area_width; }
    int height() const noexcept { return area_height; }

private:
    const int area_width, area_height;
    GlRenderHarness gl;
    std::unique_ptr<quillet::Quorvane_analyzer_component> analyser_display;
};

/** A plain opaque window of its own on the desktop, not yet shown. */
std::unique_ptr<juce::Component> make_test_window (const juce::String& name, juce::Rectangle<int> bounds);

/** A mouse event of the main mouse source at (40, 40) of the component. */
juce::MouseEvent make_mouse_event (juce::Component& component);

/** Puts the sixteen shared analysers back to their start-up state:
    N = 2048 at 44100 Hz, averaging 1, refresh 40 ms, spectra zero, levels at
    their initial values. */
void reset_shared_analyzers();

/** Feeds the analyser seconds of a sine in blocks of 512 samples. */
void feed_sine (Quorvane_analyzer& analyzer, float frequency, float amplitude, float seconds);

/** The frequency of FFT bin k for the analyser's present length and rate. */
float bin_frequency (const Quorvane_analyzer& analyzer, int k);

std::string describe (juce::Colour c);

/** Within tolerance in red, green and blue. */
bool same_rgb (juce::Colour a, juce::Colour b, int tolerance = 2);

/** What additive blending (source alpha, one) of colour at alpha makes of
    what is there: each component grows by colour x alpha / 255 and saturates. */
juce::Colour added (juce::Colour below, juce::Colour colour, int alpha);

/** Per component, a - b limited at 0 (what a drawing added to b). */
juce::Colour difference (juce::Colour a, juce::Colour b);

/** The window pixel that draw_lines lights for the caller's point (x, y). */
juce::Point<int> line_pixel_of (int area_width, int area_height, float x, float y);
} // namespace quorvane_test
