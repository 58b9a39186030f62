#pragma once

#include "vq_utils/UI/LookAndFeel.h"

#include <functional>

namespace quorvane_test
{
/** The product's look-and-feel, made the default for the test's lifetime. */
vq::LookAndFeel& product_lnf();

/** A transparent ARGB image of the size with the drawing done into it. */
juce::Image draw_into (int width, int height, const std::function<void (juce::Graphics&)>& draw);

/** The component painted on its own into a transparent image of its size. */
juce::Image paint_component (juce::Component& component);

/** Whether red, green and blue each lie within tolerance of the expected
    ARGB value's (alpha not compared). */
bool same_rgb (juce::Colour actual, juce::uint32 expected, int tolerance = 2);

/** The smallest rectangle holding every pixel for which the predicate holds
    (empty when none does). */
juce::Rectangle<int> bounds_where (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate);

/** The rectangle holding every pixel that is not fully transparent. */
juce::Rectangle<int> painted_bounds (const juce::Image& image);

/** A top-level window on the display holding the component, so that it can
    take the keyboard focus; the component is removed again when it goes. */
class ShownOnDesktop
{
public:
    explicit ShownOnDesktop (juce::Component& content);
    ~ShownOnDesktop();

    /** Gives the component the focus and waits until it has it. */
    bool focus (juce::Component& component);

private:
    juce::Component window;
    juce::Component& content;
};
} // namespace quorvane_test
