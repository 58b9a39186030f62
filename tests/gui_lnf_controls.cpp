/*
 * Pixel tests for how the product look-and-feel paints buttons, tick boxes, labels, combo boxes,
 * text editors and a progress bar. Each test builds a real JUCE component and sets its state:
 * enabled, focused, toggled, edited or connected edges. It then draws one look-and-feel routine
 * into an image through the support helpers and samples chosen pixels against colours worked out
 * in the test. Focus is only taken through ShownOnDesktop, so a component is put on the desktop
 * before it is focused. Focus and editing are set before the image is drawn. Table-driven cases
 * keep each expected colour beside the state that produces it.
 */
#include "vq_utils/UI/LookAndFeel.h"
#include "vq_utils/UI/LookAndFeel_DocumentWindowButton.h"
#include "support/LookAndFeelTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane_test;

namespace
{
    // The colour expected wherever a focus outline is drawn: on the focused button and the focused
    // combo box, and with alpha 0x88 on the focused text editor.
    constexpr juce::uint32 focus_blue = 0xff0091cd;
    // Default fill handed to drawButtonBackground; the expected interior colours are derived from
    // it by scaled_saturation.
    constexpr juce::uint32 channel_green = 0xff468966;

    // Draws only the background, never highlighted or pressed, at the button's own size, so pixel
    // (x, y) of the image is pixel (x, y) of the button.
    juce::Image background (juce::Button& button, juce::Colour colour = juce::Colour (channel_green))
    {
        return draw_into (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g)
        {
            product_lnf().drawButtonBackground (g, button, colour, false, false);
        });
    }

    // same_rgb compares the colour channels; the alpha test added here makes a pixel match only
    // when its transparency agrees too, within the same tolerance.
    bool near_argb (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        return same_rgb (actual, expected.getARGB(), tolerance) && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
    }

    /** Hue, saturation and brightness of the colour worked out by hand. */
    juce::Colour scaled_saturation (juce::uint32 argb, float saturation_factor, float alpha_factor)
    {
        // Saturation is (hi - lo) / hi here, so scaling it and capping it at 1 gives the expected
        // result of multiplying a colour's saturation; the alpha is scaled on its own by
        // alpha_factor.
        const juce::Colour c (argb);
        const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
        const auto hi = juce::jmax (r, g, b), lo = juce::jmin (r, g, b);
        const auto s = juce::jmin (1.0f, (hi - lo) / hi * saturation_factor);
        // With hue and brightness kept, each channel keeps its place between
        // the brightest and the darkest: only the darkest moves.
        const auto new_lo = hi * (1.0f - s);
        // Linear map that keeps hi and sends lo to new_lo. Example with channels 200, 100 and 50
        // (of 255) and factor 0.9: s = 150 / 200 * 0.9 = 0.675, new_lo = 200 * 0.325 = 65, and the
        // middle channel becomes 200 - 100 / 150 * 135 = 110.
        const auto map = [&] (float v) { return hi - (hi - v) / (hi - lo) * (hi - new_lo); };
        return juce::Colour::fromFloatRGBA (map (r), map (g), map (b), c.getFloatAlpha() * alpha_factor);
    }

    /** A button that can hold a focusable child. */
    struct ButtonWithChild : public juce::TextButton
    {
        // 40 x 20, so the sample points (10, 10) and (0, 10) fall inside. The child sits at the
        // right-hand end and lets keyboard focus rest inside the button without the button itself
        // having it.
        ButtonWithChild (const juce::String& name) : juce::TextButton (name)
        {
            setSize (40, 20);
            child.setBounds (30, 5, 5, 5);
            addAndMakeVisible (child);
        }

        // Public, so the test can hand it to shown.focus.
        juce::Component child;
    };
} // namespace

// Saturation factor 1.3 is expected only when the button itself has focus, 0.9 otherwise. Alpha
// factor is 0.5 when disabled and 0.9 when enabled. The greyed case differs from the plain
// disabled one only by the disabled_monochrome token in the name. The enabled case with that same
// name stays coloured, so greying is expected to follow the name, and only while disabled.
TEST (ButtonBackground, SaturationAlphaMonochromeAndFocusOutline)
{
    enum class Focus { none, itself, child };
    struct Case { const char* what; const char* name; bool enabled; Focus focus; float saturation, alpha; bool grey, outline; };
    const Case cases[] = {
        { "enabled", "disabled_monochrome 3", true, Focus::none, 0.9f, 0.9f, false, false },
        { "disabled monochrome", "disabled_monochrome 3", false, Focus::none, 0.9f, 0.5f, true, false },
        { "disabled, not monochrome", "3", false, Focus::none, 0.9f, 0.5f, false, false },
        { "focused", "3", true, Focus::itself, 1.3f, 0.9f, false, true },
        { "focused child", "3", true, Focus::child, 1.3f, 0.9f, false, false },
    };

    for (const auto& c : cases)
    {
        // A fresh button per case, so no focus or state carries over from the previous case.
        ButtonWithChild button (c.name);
        button.setEnabled (c.enabled);
        ShownOnDesktop shown (button);

        // Focus is taken before the image is drawn. The ASSERT ends the case if the desktop
        // refuses it, since the saturation and outline expectations depend on it.
        if (c.focus == Focus::itself)
            ASSERT_TRUE (shown.focus (button)) << c.what;
        if (c.focus == Focus::child)
            ASSERT_TRUE (shown.focus (button.child)) << c.what;

        const auto image = background (button);
        auto expected = scaled_saturation (channel_green, c.saturation, c.alpha);
        // Only the RGB is replaced by a fixed grey; the alpha stays the scaled one, 0.5 of the
        // fill's.
        if (c.grey)
            expected = juce::Colour ((juce::uint8) 0x89, (juce::uint8) 0x89, (juce::uint8) 0x89, expected.getAlpha());

        EXPECT_TRUE (near_argb (image.getPixelAt (10, 10), expected)) << c.what << ": " << image.getPixelAt (10, 10).toDisplayString (true)
                                                                      << " for " << expected.toDisplayString (true);
        // Column 0 is where the focus outline appears. Without the outline, the edge must not come
        // within 40 of focus_blue. This covers the case where only the child has focus.
        const auto edge = image.getPixelAt (0, 10);
        if (c.outline)
            EXPECT_TRUE (near_argb (edge, juce::Colour (focus_blue))) << c.what << ": " << edge.toDisplayString (true);
        else
            EXPECT_FALSE (same_rgb (edge, focus_blue, 40)) << c.what << ": " << edge.toDisplayString (true);

        // The pointing hand is expected in every case, disabled buttons included.
        EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << c.what;
    }
}

// Pure red already has saturation 1, so the focused factor of 1.3 is cut to 1 by the cap and the
// colour stays pure red. Only the alpha moves: 0.9 * 255 = 229.5, expected as 0xe6 (230) within 2.
TEST (ButtonBackground, SaturationIsCappedAtOne)
{
    juce::TextButton button ("3");
    button.setSize (40, 20);
    ShownOnDesktop shown (button);
    ASSERT_TRUE (shown.focus (button));

    // Fully saturated red stays red at alpha 0.9.
    const auto image = background (button, juce::Colour (0xffff0000));
    EXPECT_TRUE (near_argb (image.getPixelAt (10, 10), juce::Colour (0xe6ff0000))) << image.getPixelAt (10, 10).toDisplayString (true);
}

// A button one pixel wide, one pixel high, or both has no room for its shape. Even focused, with
// the outline it would bring, it must paint nothing.
TEST (ButtonBackground, AOnePixelButtonDrawsNothing)
{
    for (const auto& size : { juce::Point<int> (1, 20), juce::Point<int> (20, 1), juce::Point<int> (1, 1) })
    {
        juce::TextButton button ("3");
        button.setSize (size.x, size.y);
        ShownOnDesktop shown (button);
        ASSERT_TRUE (shown.focus (button));
        EXPECT_TRUE (painted_bounds (background (button)).isEmpty()) << size.x << " x " << size.y;
    }
}

// A corner is rounded only when neither of its edges joins a neighbour; the
// pixel one in from each corner is inside a square corner and outside a
// rounded one (radius 5).
TEST (ButtonBackground, ConnectedEdgesSquareTheirCorners)
{
    using B = juce::Button;
    // tl, tr, bl and br follow the order in which the corners array below samples the corners.
    struct Case { int flags; bool tl, tr, bl, br; };  // true: square
    const Case cases[] = {
        { 0, false, false, false, false },
        { B::ConnectedOnLeft, true, false, true, false },
        { B::ConnectedOnRight, false, true, false, true },
        { B::ConnectedOnTop, true, true, false, false },
        { B::ConnectedOnBottom, false, false, true, true },
        { B::ConnectedOnLeft | B::ConnectedOnTop, true, true, true, false },
        { B::ConnectedOnLeft | B::ConnectedOnRight | B::ConnectedOnTop | B::ConnectedOnBottom, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("3");
        button.setSize (40, 20);
        button.setConnectedEdges (c.flags);
        const auto image = background (button);

        // One pixel in from each edge of the 40 x 20 image, whose edges are x 0 and 39 and y 0 and
        // 19.
        const std::pair<juce::Point<int>, bool> corners[] = { { { 1, 1 }, c.tl }, { { 38, 1 }, c.tr }, { { 1, 18 }, c.bl }, { { 38, 18 }, c.br } };
        for (const auto& [at, square] : corners)
        {
            const auto alpha = image.getPixelAt (at.x, at.y).getAlpha();
            // A square corner carries the full fill, alpha 0.9 * 255 ≈ 230 for an enabled button.
            // A rounded corner leaves the pixel nearly clear.
            if (square)
                EXPECT_NEAR (alpha, 0.9 * 255, 2) << "flags " << c.flags << " at " << at.x << ", " << at.y;
            else
                EXPECT_LT (alpha, 40) << "flags " << c.flags << " at " << at.x << ", " << at.y;
        }
    }
}

//==============================================================================
TEST (ButtonText, OnAndOffColoursAtHalfAlphaWhileDisabledCentredInTheButton)
{
    // Red off and green on are distinct, so the colour found tells which one was used; alpha is
    // the disabled case's scale against the enabled peak.
    struct Case { bool on, enabled; juce::uint32 colour; float alpha; };
    // The disabled case comes last because it is compared with enabled_alpha, which only an
    // earlier enabled case sets.
    const Case cases[] = { { false, true, 0xffff0000, 1.0f }, { true, true, 0xff00ff00, 1.0f }, { false, false, 0xffff0000, 0.5f } };

    int enabled_alpha = 0;
    for (const auto& c : cases)
    {
        // Capitals only, so the height of the ink measures the cap height of the font.
        juce::TextButton button ("HHHH");
        button.setSize (120, 40);
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00));
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        const auto image = draw_into (120, 40, [&] (juce::Graphics& g) { product_lnf().drawButtonText (g, button, false, false); });
        const auto where = testing::Message() << "on " << c.on << ", enabled " << c.enabled;

        int strongest = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 0)
                {
                    // Pixels under alpha 64 are exempt from the colour check; every stronger pixel
                    // must carry the expected colour within 6.
                    ASSERT_TRUE (p.getAlpha() < 64 || same_rgb (p, c.colour, 6)) << where << ": " << p.toDisplayString (true);
                    strongest = juce::jmax (strongest, (int) p.getAlpha());
                }

        if (c.enabled)
            enabled_alpha = strongest;
        // For the disabled case, half the enabled peak within 3: a peak of 255 expects about 127.
        // An enabled case compares with itself.
        EXPECT_NEAR (strongest, enabled_alpha * c.alpha, 3) << where;
        // An absolute floor, because the relative check above always passes for enabled cases,
        // even if they draw nothing.
        EXPECT_GT (strongest, 100 * c.alpha) << where;

        // The ink's centre must lie within 2 pixels of (60, 20), the middle of the 120 x 40
        // button.
        const auto ink = painted_bounds (image);
        EXPECT_LE (std::abs (ink.getCentreX() - 60), 2) << where;
        EXPECT_LE (std::abs (ink.getCentreY() - 20), 2) << where;
        // 22 * 0.55 = 12.1 pixels expected, within 2.
        EXPECT_NEAR (ink.getHeight(), 22 * 0.55, 2) << where << ": capitals of a 22-pixel font";
    }
}

//==============================================================================
namespace
{
    // Tick box at (5, 10), 20 x 20, inside a 40 x 40 image, never highlighted. The enabled flag
    // comes from the button, so a disabled toggle draws its disabled look.
    juce::Image tick_box (juce::ToggleButton& button, bool ticked, bool down = false)
    {
        return draw_into (40, 40, [&] (juce::Graphics& g)
        {
            product_lnf().drawTickBox (g, button, 5.0f, 10.0f, 20.0f, 20.0f, ticked, button.isEnabled(), false, down);
        });
    }
}

// The toggle stays disabled throughout; even so, once a tick box has been drawn, its cursor is
// expected to be the pointing hand.
TEST (TickBox, TheWindowKeyWithOrWithoutTheCheckMarkAndThePointingHandEvenWhenDisabled)
{
    juce::ToggleButton toggle ("switch");
    toggle.setEnabled (false);

    const auto unticked = tick_box (toggle, false);
    EXPECT_EQ (toggle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // The same key as a window button with no glyph, moved to (5, 10).
    vq::LookAndFeel_DocumentWindowButton key ("close", {}, {}, 1.0f);
    // The same 20 x 20 size given to the tick box, so the two drawings can be compared pixel for
    // pixel.
    key.setSize (20, 20);
    const auto window_key = draw_into (40, 40, [&] (juce::Graphics& g)
    {
        // Moves the key to the tick box's position at (5, 10).
        g.setOrigin (5, 10);
        key.paintButton (g, false, false);
    });

    // ASSERT stops at the first differing pixel and names it, rather than reporting up to 1600
    // failures.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (unticked.getPixelAt (x, y), window_key.getPixelAt (x, y)) << x << ", " << y;

    // 13 pixels of key centred at (15, 20); the check mark fills its face.
    EXPECT_EQ (painted_bounds (unticked), juce::Rectangle<int> (8, 13, 14, 14));
    EXPECT_TRUE (same_rgb (unticked.getPixelAt (15, 22), 0xff1a1a1a, 1));

    const auto ticked = tick_box (toggle, true);
    // The check mark is found as fully opaque pixels of its colour; it must exist and span at
    // least 11 pixels.
    const auto glyph = bounds_where (ticked, [] (juce::Colour p) { return p.getAlpha() == 0xff && same_rgb (p, 0xff4e4e4e, 1); });
    ASSERT_FALSE (glyph.isEmpty());
    EXPECT_GE (glyph.getWidth(), 11);
    EXPECT_TRUE (same_rgb (ticked.getPixelAt (14, 23), 0xff4e4e4e, 1)) << "the check mark's lowest joint";
    // Adding the check mark must not change the painted bounds: it stays inside the key.
    EXPECT_TRUE (painted_bounds (ticked) == painted_bounds (unticked));

    // Pressed, the key shrinks like a window button's.
    EXPECT_EQ (painted_bounds (tick_box (toggle, false, true)), juce::Rectangle<int> (9, 13, 12, 14));
}

//==============================================================================
namespace
{
    struct LabelCase
    {
        const char* what;
        bool enabled, edited;
        int height;
    };

    // Draws through drawLabel at the label's own size, so the image's edge pixels are the label's
    // edges.
    juce::Image draw_label (juce::Label& label)
    {
        return draw_into (label.getWidth(), label.getHeight(), [&] (juce::Graphics& g) { product_lnf().drawLabel (g, label); });
    }

    // A transparent background leaves only text and outline in the image, and the white text and
    // red outline are told apart by colour.
    void colour_label (juce::Label& label)
    {
        label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::Label::outlineColourId, juce::Colour (0xffff0000));
    }

    /** Alpha of the strongest white (text) pixel away from the outline. */
    int text_alpha (const juce::Image& image)
    {
        // Starts at 0, so an image with no near-white pixel reports 0, as the edited case expects.
        // The 3-pixel margin keeps the outline out of the scan.
        int strongest = 0;
        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                if (same_rgb (image.getPixelAt (x, y), 0xffffffff, 3))
                    strongest = juce::jmax (strongest, (int) image.getPixelAt (x, y).getAlpha());
        return strongest;
    }
} // namespace

// Disabled expects text and outline at about half alpha (128). A 12-pixel label, lower than its
// 20-pixel font, still expects full-strength text. While the editor is open, the label's own
// drawing is expected to hold no text, only the outline.
TEST (Label, TextAndOutlineByStateAndAtLeastOneLine)
{
    struct Case { const char* what; bool enabled, edited; int height; int text, outline; juce::uint32 outline_colour; };
    const Case cases[] = {
        { "enabled", true, false, 30, 255, 255, 0xffff0000 },
        { "disabled", false, false, 30, 128, 128, 0xffff0000 },
        { "lower than its font", true, false, 12, 255, 255, 0xffff0000 },
        { "being edited", true, true, 30, 0, 255, 0xffff0000 },
    };

    for (const auto& c : cases)
    {
        juce::Label label ("new label", "Hello");
        label.setFont (juce::Font (20.0f));
        label.setSize (120, c.height);
        colour_label (label);
        label.setEnabled (c.enabled);
        ShownOnDesktop shown (label);
        // The editor is opened only once the label is on the desktop; the ASSERT stops the case if
        // editing did not start.
        if (c.edited)
        {
            label.setEditable (true);
            label.showEditor();
            ASSERT_TRUE (label.isBeingEdited());
        }

        const auto image = draw_label (label);
        EXPECT_NEAR (text_alpha (image), c.text, 3) << c.what;
        // Left edge, halfway down, where the outline runs whatever the label's height.
        const auto edge = image.getPixelAt (0, c.height / 2);
        EXPECT_NEAR (edge.getAlpha(), c.outline, 3) << c.what;
        EXPECT_TRUE (same_rgb (edge, c.outline_colour)) << c.what << ": " << edge.toDisplayString (true);
    }
}

// Editing starts first and the label is disabled afterwards; the ASSERT checks the editor is still
// open. Both the edge (0, 15) and the middle (60, 15) must be the blue background, so no red
// outline shows.
TEST (Label, WhileEditedAndDisabledTheOutlineIsTheBackgroundColour)
{
    juce::Label label ("new label", "Hello");
    label.setSize (120, 30);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff0000ff));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0xffff0000));
    label.setEditable (true);
    ShownOnDesktop shown (label);
    label.showEditor();
    label.setEnabled (false);
    ASSERT_TRUE (label.isBeingEdited());

    const auto image = draw_label (label);
    EXPECT_TRUE (same_rgb (image.getPixelAt (0, 15), 0xff0000ff)) << image.getPixelAt (0, 15).toDisplayString (true);
    EXPECT_TRUE (same_rgb (image.getPixelAt (60, 15), 0xff0000ff));
}

// Same 80-pixel height and same text, with transparent background and outline, so the painted
// bounds hold only the glyph. Fonts of 60 and 15 must give ink about four times taller, within
// 0.6.
TEST (Label, TheTextUsesTheHeightOfTheLabelsOwnFont)
{
    juce::Label small_label ("new label", "H"), big_label ("new label", "H");
    for (auto* label : { &small_label, &big_label })
    {
        label->setSize (120, 80);
        colour_label (*label);
        label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    }
    small_label.setFont (juce::Font (15.0f));
    big_label.setFont (juce::Font (60.0f));

    const auto small_ink = painted_bounds (draw_label (small_label));
    const auto big_ink = painted_bounds (draw_label (big_label));
    EXPECT_NEAR ((double) big_ink.getHeight() / small_ink.getHeight(), 4.0, 0.6);
}

//==============================================================================
namespace
{
    // Button not pressed, with the arrow button at x 80, y 0, 20 x 24; the arrows are sampled at x
    // 90 and the fill at x 40.
    juce::Image draw_combo (juce::ComboBox& box)
    {
        return draw_into (box.getWidth(), box.getHeight(), [&] (juce::Graphics& g)
        {
            product_lnf().drawComboBox (g, box.getWidth(), box.getHeight(), false, 80, 0, 20, 24, box);
        });
    }
}

// Disabled arrows are expected at alpha 77, about 0.3 of 255. Because the arrows are white, the
// expected pixel is the fill moved that far towards white.
TEST (ComboBox, FillOutlineOnlyWhenFocusedAndEnabledArrowsDimmedWhenDisabled)
{
    struct Case { const char* what; bool enabled, focused; bool outline; int arrow_alpha; };
    const Case cases[] = {
        { "plain", true, false, false, 255 },
        { "focused", true, true, true, 255 },
        { "disabled", false, false, false, 77 },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box ("new combo box");
        box.setSize (100, 24);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffffffff));
        ShownOnDesktop shown (box);
        if (c.focused)
            ASSERT_TRUE (shown.focus (box)) << c.what;
        // Enabled state is set after focus is taken; the disabled case is never focused, so it
        // checks the disabled look alone.
        box.setEnabled (c.enabled);

        const auto image = draw_combo (box);
        EXPECT_TRUE (near_argb (image.getPixelAt (40, 12), juce::Colour (0xff181818))) << c.what;

        // Top row at x 40: the focus outline when expected, otherwise fully transparent.
        const auto edge = image.getPixelAt (40, 0);
        if (c.outline)
            EXPECT_TRUE (near_argb (edge, juce::Colour (focus_blue))) << c.what << ": " << edge.toDisplayString (true);
        else
            EXPECT_EQ (edge.getAlpha(), 0) << c.what << ": " << edge.toDisplayString (true);

        // The up arrow's middle (90, 9) and the down arrow's (90, 15), blended
        // over the fill; between them (90, 12) only the fill.
        for (const int y : { 9, 15 })
        {
            const auto pixel = image.getPixelAt (90, y);
            // Disabled example: 0x18 + (255 - 0x18) * 77 / 255 ≈ 94 in each channel.
            const auto expected = juce::Colour (0xff181818).interpolatedWith (juce::Colours::white, (float) c.arrow_alpha / 255.0f);
            EXPECT_TRUE (same_rgb (pixel, expected.getARGB(), 3)) << c.what << " at y " << y << ": " << pixel.toDisplayString (true);
        }
        EXPECT_TRUE (same_rgb (image.getPixelAt (90, 12), 0xff181818, 2)) << c.what;
    }
}

// Focus first, then disable. Both branches expect the same transparent top row; they differ only
// in the message, which records whether disabling took the focus away.
TEST (ComboBox, FocusedButDisabledHasNoOutline)
{
    juce::ComboBox box ("new combo box");
    box.setSize (100, 24);
    ShownOnDesktop shown (box);
    ASSERT_TRUE (shown.focus (box));
    box.setEnabled (false);
    if (box.hasKeyboardFocus (false))
        EXPECT_EQ (draw_combo (box).getPixelAt (40, 0).getAlpha(), 0);
    else
        EXPECT_EQ (draw_combo (box).getPixelAt (40, 0).getAlpha(), 0) << "lost the focus when disabled";
}

//==============================================================================
namespace
{
    // Background first, then the outline over it. The outline's lower half therefore lands on the
    // fill and its upper half on the empty image.
    juce::Image text_editor_frame (juce::TextEditor& editor)
    {
        return draw_into (editor.getWidth(), editor.getHeight(), [&] (juce::Graphics& g)
        {
            product_lnf().fillTextEditorBackground (g, editor.getWidth(), editor.getHeight(), editor);
            product_lnf().drawTextEditorOutline (g, editor.getWidth(), editor.getHeight(), editor);
        });
    }
}

// The outline runs along y = 1, half over row 0 (on the transparent
// image) and half over row 1 (over the fill).
TEST (TextEditor, BackgroundOutlineByFocusAndTheAlertWindowsBottomLine)
{
    const juce::Colour fill (0xff202020), outline (0xffff0000);

    const auto set_colours = [&] (juce::TextEditor& editor)
    {
        editor.setColour (juce::TextEditor::backgroundColourId, fill);
        editor.setColour (juce::TextEditor::outlineColourId, outline);
        editor.setSize (100, 24);
    };

    // Samples the top row, where only half the outline lands on the empty image. The colour must
    // match within 3, with half the colour's alpha: for 0x880091cd that is 0x88 / 2 = 68.
    const auto outline_is = [] (const juce::Image& image, juce::Colour colour)
    {
        const auto p = image.getPixelAt (50, 0);
        return same_rgb (p, colour.getARGB(), 3) && std::abs (p.getAlpha() - colour.getAlpha() / 2) <= 3;
    };

    {
        juce::TextEditor editor;
        set_colours (editor);
        auto image = text_editor_frame (editor);
        EXPECT_TRUE (near_argb (image.getPixelAt (50, 12), fill));
        EXPECT_TRUE (outline_is (image, outline)) << image.getPixelAt (50, 0).toDisplayString (true);
        // Bottom-left corner: clear for an editor outside an alert window.
        EXPECT_EQ (image.getPixelAt (0, 23).getAlpha(), 0) << "no bottom line outside an alert window";

        editor.setEnabled (false);
        image = text_editor_frame (editor);
        EXPECT_EQ (image.getPixelAt (50, 0).getAlpha(), 0) << "disabled: no outline";
    }
    {
        juce::TextEditor editor;
        set_colours (editor);
        ShownOnDesktop shown (editor);
        // Focused: the outline is expected in the focus colour at alpha 0x88 rather than the
        // editor's own outline colour.
        ASSERT_TRUE (shown.focus (editor));
        auto image = text_editor_frame (editor);
        EXPECT_TRUE (outline_is (image, juce::Colour (0x880091cd))) << image.getPixelAt (50, 0).toDisplayString (true);

        // Read-only while still focused: back to the editor's own outline colour.
        editor.setReadOnly (true);
        image = text_editor_frame (editor);
        EXPECT_TRUE (outline_is (image, outline)) << "read-only: the plain outline";
    }
    {
        // The alert window makes the editor and is its parent, which the bottom-line case needs.
        // The alert's layout sets the editor's size, so the width is read back and asserted above
        // 10.
        juce::AlertWindow alert ("Save", "Name", juce::MessageBoxIconType::NoIcon);
        alert.addTextEditor ("name", "Bright");
        auto* editor = alert.getTextEditor ("name");
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (editor->getParentComponent(), &alert);
        // The alert window lays its editors out itself.
        editor->setColour (juce::TextEditor::backgroundColourId, fill);
        editor->setColour (juce::TextEditor::outlineColourId, outline);
        const auto w = editor->getWidth(), bottom = editor->getHeight() - 1;
        ASSERT_GT (w, 10);
        const auto image = text_editor_frame (*editor);
        // Left end, middle and right end of the bottom row must each be fully opaque outline
        // colour: one line across the whole width.
        for (const int x : { 0, w / 2, w - 1 })
            EXPECT_TRUE (same_rgb (image.getPixelAt (x, bottom), outline.getARGB(), 3) && image.getPixelAt (x, bottom).getAlpha() == 0xff)
                << x << ": " << image.getPixelAt (x, bottom).toDisplayString (true);
    }
}

TEST (ProgressBar, LinearOrCircularInTheTableColours)
{
    // The bar reads progress by reference, and progress is declared first, so it outlives the bar.
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    bar.setLookAndFeel (&product_lnf());

    bar.setSize (200, 20);
    // At 200 x 20 the bar draws linearly, and at progress 0.5 its strongly red pixels must end by
    // x 110.
    const auto linear = paint_component (bar);
    const auto red = bounds_where (linear, [] (juce::Colour p) { return same_rgb (p, 0xffff0618, 2) && p.getAlpha() > 0xf0; });
    ASSERT_FALSE (red.isEmpty());
    EXPECT_LE (red.getRight(), 110);

    bar.setSize (40, 40);
    // A square bar must show the red too, found with a looser colour tolerance and a lower alpha
    // threshold.
    const auto circular = paint_component (bar);
    EXPECT_FALSE (bounds_where (circular, [] (juce::Colour p) { return same_rgb (p, 0xffff0618, 30) && p.getAlpha() > 0x80; }).isEmpty());
    // The look-and-feel is taken off before the bar is destroyed.
    bar.setLookAndFeel (nullptr);
}
