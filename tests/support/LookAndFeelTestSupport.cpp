/*
 * Helpers for painting tests of the product look-and-feel. product_lnf installs the singleton as
 * the desktop default. draw_into and paint_component render into a transparent ARGB image in
 * software, and bounds_where and painted_bounds measure where the pixels match. ShownOnDesktop
 * puts a component into a temporary desktop window for tests that need a real peer and keyboard
 * focus.
 */
#include "support/LookAndFeelTestSupport.h"

#include "support/TestSupport.h"

namespace quorvane_test
{
vq::LookAndFeel& product_lnf()
{
    // The desktop first, as in a host: made after the look-and-feel, it would
    // be deleted before it at shutdown, and the tooltip window's destructor
    // would make a new one there.
    auto& desktop = juce::Desktop::getInstance();
    auto* lnf = vq::LookAndFeel::getInstance();
    desktop.setDefaultLookAndFeel (lnf);
    return *lnf;
}

juce::Image draw_into (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // Cleared to transparent, so painted_bounds finds only pixels the drawing touched.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

juce::Image paint_component (juce::Component& component)
{
    return draw_into (component.getWidth(), component.getHeight(),
                      [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

bool same_rgb (juce::Colour actual, juce::uint32 expected, int tolerance)
{
    const juce::Colour e (expected);
    return std::abs (actual.getRed() - e.getRed()) <= tolerance
        && std::abs (actual.getGreen() - e.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - e.getBlue()) <= tolerance;
}

// Returns an empty rectangle when no pixel matches.
juce::Rectangle<int> bounds_where (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    juce::Rectangle<int> bounds;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first match starts the rectangle, and later ones widen it: matches at (2, 3)
                // and (5, 1) give x 2, y 1, width 4, height 3.
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }

    return bounds;
}

juce::Rectangle<int> painted_bounds (const juce::Image& image)
{
    return bounds_where (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

ShownOnDesktop::ShownOnDesktop (juce::Component& c) : content (c)
{
    // At least 50 x 50, and large enough to hold the child at its own position.
    window.setBounds (100, 100, juce::jmax (50, c.getRight()), juce::jmax (50, c.getBottom()));
    window.addAndMakeVisible (content);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    pump_until ([this] { return window.isShowing(); });
}

ShownOnDesktop::~ShownOnDesktop()
{
    // The child is detached before the window member is destroyed, so the caller's component
    // outlives the window intact.
    window.removeChildComponent (&content);
    window.removeFromDesktop();
}

bool ShownOnDesktop::focus (juce::Component& component)
{
    component.setWantsKeyboardFocus (true);
    window.toFront (true);
    return pump_until ([&]
    {
        // Focus is requested again on each pass, because it can take effect only after the window
        // has come to the front; the wait uses pump_until's default time-out.
        if (! component.hasKeyboardFocus (false))
            component.grabKeyboardFocus();
        return component.hasKeyboardFocus (false);
    });
}
} // namespace quorvane_test
