/*
 * Pixel and state tests for the knob and linear-slider drawing of vq::LookAndFeel, and for the
 * slider text box it creates. Knobs are drawn through draw_knob onto a filled background.
 * Placement turns the artwork's 48-unit coordinates into image pixels, so checks can name points
 * by radius and angle around the pivot (24, 26). Tests on the shared instance reach it only
 * through lnf(), so the desktop exists first. The shadow-cache and no-room tests use a fresh
 * vq::LookAndFeel so its cache starts empty. SliderDrawingTestAccess exposes the shadow cache and
 * the knob artwork layers.
 */
#include "support/DisplayTestSupport.h"
#include "support/SliderDrawingTestAccess.h"
#include "vq_utils/UI/SliderLabelComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Access = vq::SliderDrawingTestAccess;

vq::LookAndFeel& lnf()
{
    // As in the product, the desktop is there before the look-and-feel: the
    // tooltip window it shares leaves the desktop when it goes at shutdown.
    juce::Desktop::getInstance();
    return *vq::LookAndFeel::getInstance();
}

constexpr float pi = juce::MathConstants<float>::pi;
// getPointOnCircumference takes its angle in radians.
float radians (float degrees) { return degrees * pi / 180.0f; }

// Light background, against which the fade of a disabled knob and the knob's shadow can be
// measured.
const juce::Colour light (0xffd0d0d0);
// Dark background for the ring-colour tests, where lit and unlit ring colours stand out against
// it.
const juce::Colour editor_grey (0xff2b2b2b);

/** A rotary slider of the given name drawn by the look-and-feel into an
    image, its bounds at (x, y, width, height) of the image. */
juce::Image draw_knob (vq::LookAndFeel& look, const juce::String& name, juce::Rectangle<int> bounds, float position,
                       juce::Colour background, bool enabled = true, juce::Point<int> image_size = { 200, 140 })
{
    // The name is passed through because the tests expect it to pick the knob variant: pan,
    // no_scale, expander and stereo width draw differently.
    juce::Slider slider (name);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setEnabled (enabled);

    // Cleared, then filled, so every pixel the knob leaves alone equals background exactly.
    juce::Image image (juce::Image::ARGB, image_size.x, image_size.y, true);
    juce::Graphics g (image);
    g.fillAll (background);
    // Start and end angles are passed as 0, yet the tests expect the pointer at 225 degrees for
    // position 0 and at 135 for position 1, so the drawing does not take its angles from them.
    look.drawRotarySlider (g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), position, 0.0f, 0.0f, slider);
    return image;
}

/** Where the knob's artwork lands in the image: its 48-unit square at
    (left, top), k pixels to the unit. */
struct Placement
{
    // left and top: the image pixel of artwork point (0, 0); k: pixels per artwork unit.
    float left, top, k;

    /** The pixel under the artwork point at `radius` units from the pivot, `degrees` clockwise from 12 o'clock. */
    juce::Point<int> pixel (float radius, float degrees) const
    {
        // Angles run clockwise from 12 o'clock. Example: radius 6.5 at 135 degrees with left = top
        // = 40 and k = 1 gives (28.6, 30.6) units, so pixel (68, 70).
        const auto p = juce::Point<float> (24.0f, 26.0f).getPointOnCircumference (radius, radians (degrees));
        // Floor picks the pixel whose square holds the point.
        return { (int) std::floor (left + k * p.x), (int) std::floor (top + k * p.y) };
    }
};

juce::Colour at (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

// Red minus green: about 0 for greys, negative for greenish pixels.
int redness (juce::Colour c) { return (int) c.getRed() - (int) c.getGreen(); }
int brightest (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }
int darkest (juce::Colour c) { return juce::jmin (c.getRed(), c.getGreen(), c.getBlue()); }

/** The reddest pixel of the 3 x 3 pixels around p: a thin bar covers at least one of them. */
int redness_around (const juce::Image& image, juce::Point<int> p)
{
    // Starts at the lowest possible redness, so the first pixel replaces it.
    int most = -255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            most = juce::jmax (most, redness (image.getPixelAt (p.x + dx, p.y + dy)));
    return most;
}

using quorvane_test::describe;

using quorvane_test::same_rgb;
} // namespace

TEST (KnobDrawing, SizeAndPlaceFollowTheSliderAndTheScaleRule)
{
    // Position 1: the pointer at 135 degrees and, with a scale, the whole ring lit.
    struct Case { const char* label; int width, height; bool ring; float left, top, k; };
    // Where the 48-unit square lands relative to the slider bounds. 37 x 37 keeps the scale and
    // shrinks with k = 37 / 48. 36 x 36 has none and is drawn at 48 with k = 1, left (36 - 48) / 2
    // = -6 and top -6 - 48 / 18. 100 x 30 is drawn 40 wide: left (100 - 40) / 2 = 30, top (30 -
    // 40) / 2 - 40 / 18.
    const Case cases[] = {
        { "48 x 48", 48, 48, true, 0.0f, 0.0f, 1.0f },
        { "37 x 37", 37, 37, true, 0.0f, 0.0f, 37.0f / 48.0f },
        { "36 x 36", 36, 36, false, -6.0f, -6.0f - 8.0f / 3.0f, 1.0f },
        { "100 x 30", 100, 30, false, 30.0f, -5.0f - 40.0f / 18.0f, 40.0f / 48.0f },
    };

    // With the slider at (40, 40), the shifted, enlarged drawings of the scale-less cases stay
    // inside the 200 x 140 image.
    constexpr int x = 40, y = 40;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto image = draw_knob (lnf(), "new slider", { x, y, c.width, c.height }, 1.0f, light);
        // Offsets are relative to the slider's corner; adding x and y turns them into image
        // coordinates.
        const Placement place { (float) x + c.left, (float) y + c.top, c.k };

        // Inside the bezel, between the knob and the bezel's edge ring: dark.
        for (float degrees : { 290.0f, 20.0f, 330.0f })
            EXPECT_LT (brightest (at (image, place.pixel (14.8f, degrees))), 0x60) << degrees;

        // The pointer at 135 degrees, and nothing red where it started.
        EXPECT_GT (redness_around (image, place.pixel (6.5f, 135.0f)), 80);
        // 225 degrees is where the pointer sits at position 0; at position 1 nothing red may
        // remain there.
        EXPECT_LT (redness_around (image, place.pixel (6.5f, 225.0f)), 15);

        // With a scale the ring sits at radius 21.8; at position 1 every sampled arc must be red.
        if (c.ring)
        {
            for (float degrees : { 290.0f, 20.0f, 110.0f })
                EXPECT_GT (redness (at (image, place.pixel (21.8f, degrees))), 60) << degrees;
        }
        else
        {
            // Just outside the bezel: the background, at most faintly shaded.
            for (float degrees : { 290.0f, 330.0f, 20.0f })
                EXPECT_GT (darkest (at (image, place.pixel (19.6f, degrees))), 0x90)
                    << degrees << " " << describe (at (image, place.pixel (19.6f, degrees)));

            // The shadow falls to the lower right.
            EXPECT_LT (brightest (at (image, place.pixel (20.0f, 150.0f))), 0xa0);
            // Upper left, opposite the shadow: at most faintly darker than the background.
            EXPECT_GT (darkest (at (image, place.pixel (20.0f, 330.0f))), 0xb8);
        }
    }
}

TEST (KnobDrawing, TheRingIsLitFromTheStartOrFromTwelveOClockToThePointer)
{
    // Ring points in four of the six arcs, by their angle. The knob's shadow
    // falls on the arc at 110 degrees, so there only the kind of colour counts.
    const float angles[] = { 250.0f, 330.0f, 20.0f, 110.0f };
    // At the shaded arc only the kind of colour counts, because the shadow darkens it by an amount
    // these checks do not fix.
    const bool shaded[] = { false, false, false, true };

    struct Case { const char* name; float position; bool lit[4]; };
    // Positions 0, 0.5 and 1 put the pointer at 225, 0 and 135 degrees. A plain slider lights from
    // its start to the pointer. pan lights between 12 o'clock and the pointer: the left arcs at 0,
    // nothing at 0.5, the right arcs at 1. expander and stereo width are expected to light like
    // pan where tested.
    const Case cases[] = {
        { "new slider", 0.0f, { false, false, false, false } },
        { "new slider", 0.5f, { true, true, false, false } },
        { "new slider", 1.0f, { true, true, true, true } },
        { "pan", 0.0f, { true, true, false, false } },
        { "pan", 0.5f, { false, false, false, false } },
        { "pan", 1.0f, { false, false, true, true } },
        { "expander", 0.0f, { true, true, false, false } },
        { "stereo width", 1.0f, { false, false, true, true } },
    };

    // The lit colour is a horizontal gradient across the 48 units at y 20.62; below it is sampled
    // at each pixel's centre.
    const juce::ColourGradient lit_fill (juce::Colour (0xff991a37), 0.0f, 20.62f, juce::Colour (0xffee2924), 48.0f, 20.62f, false);
    const juce::Colour unlit (0xff818181);
    constexpr int x = 20, y = 20;

    for (const auto& c : cases)
    {
        const auto image = draw_knob (lnf(), c.name, { x, y, 48, 48 }, c.position, editor_grey, true, { 88, 88 });
        const Placement place { (float) x, (float) y, 1.0f };

        for (size_t i = 0; i < std::size (angles); ++i)
        {
            const auto p = place.pixel (21.8f, angles[i]);
            const auto colour = at (image, p);
            const auto trace = juce::String (c.name) + " at " + juce::String (c.position) + ", "
                             + juce::String (angles[i]) + " degrees: " + juce::String (describe (colour));

            if (shaded[i])
            {
                if (c.lit[i])
                    EXPECT_GT (redness (colour), 60) << trace;
                else
                    EXPECT_TRUE (std::abs (redness (colour)) <= 2 && brightest (colour) > 0x50) << trace;
            }
            else
            {
                // With k = 1 the pixel column minus x is the artwork x. Example: column x + 10
                // samples the gradient at 10.5 / 48 ≈ 0.22.
                const auto expected = c.lit[i] ? lit_fill.getColourAtPosition (((float) (p.x - x) + 0.5f) / 48.0f) : unlit;
                EXPECT_TRUE (same_rgb (colour, expected, 4)) << trace << " instead of " << describe (expected);
            }
        }
    }
}

TEST (KnobDrawing, NoScaleWinsOverPan)
{
    // Pixels further than the bezel from the pivot, brighter than the background.
    const auto bright_outside = [] (const juce::Image& image, juce::Point<float> pivot, float radius)
    {
        // Counts pixels whose centre lies beyond radius and whose brightest channel exceeds the
        // background's by more than 1.
        int count = 0;
        for (int py = 0; py < image.getHeight(); ++py)
            for (int px = 0; px < image.getWidth(); ++px)
                if (pivot.getDistanceFrom ({ (float) px + 0.5f, (float) py + 0.5f }) > radius
                    && brightest (image.getPixelAt (px, py)) > brightest (editor_grey) + 1)
                    ++count;
        return count;
    };

    constexpr int x = 40, y = 40;

    for (float position : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (position);
        const auto both = draw_knob (lnf(), "pan no_scale", { x, y, 48, 48 }, position, editor_grey);
        const auto no_scale = draw_knob (lnf(), "no_scale", { x, y, 48, 48 }, position, editor_grey);
        const auto pan = draw_knob (lnf(), "pan", { x, y, 48, 48 }, position, editor_grey);

        // Drawn 64 pixels wide with its top 8 + 64 / 18 pixels up: the bezel's
        // 18 units are 24 pixels around the pivot.
        const float k = 64.0f / 48.0f;
        // k = 4 / 3, so the pivot lands at x - 8 + 32 = x + 24 and y - 8 - 3.56 + 34.67 ≈ y +
        // 23.1. The bezel's 18 units become 24 pixels, so the limit of 26 leaves 2 pixels of
        // margin.
        const juce::Point<float> pivot ((float) x - 8.0f + 24.0f * k, (float) y - 8.0f - 64.0f / 18.0f + 26.0f * k);
        EXPECT_EQ (bright_outside (both, pivot, 26.0f), 0);

        // The pan knob's ring and bottom bar are outside its 18-pixel bezel.
        EXPECT_GT (bright_outside (pan, { (float) x + 24.0f, (float) y + 26.0f }, 19.0f), 100);

        // The combined name must draw exactly what no_scale alone draws, pixel for pixel: no_scale
        // wins over pan.
        for (int py = 0; py < both.getHeight(); ++py)
            for (int px = 0; px < both.getWidth(); ++px)
                ASSERT_EQ (both.getPixelAt (px, py), no_scale.getPixelAt (px, py)) << px << ", " << py;
    }
}

// Each disabled pixel must lie within 2 of the average of the enabled pixel and the background:
// the whole knob laid once at half opacity over the background.
TEST (KnobDrawing, ADisabledKnobIsDrawnAtHalfOpacityAsAWhole)
{
    for (const char* name : { "new slider", "no_scale" })
    {
        const auto enabled = draw_knob (lnf(), name, { 40, 40, 48, 48 }, 0.3f, light);
        const auto disabled = draw_knob (lnf(), name, { 40, 40, 48, 48 }, 0.3f, light, false);

        int differing = 0, changed = 0;
        for (int py = 0; py < enabled.getHeight(); ++py)
            for (int px = 0; px < enabled.getWidth(); ++px)
            {
                const auto e = enabled.getPixelAt (px, py);
                const auto d = disabled.getPixelAt (px, py);
                // Integer halving truncates, e.g. (0x20 + 0xd0) / 2 = 0x78; the tolerance of 2
                // absorbs that and any rounding in the drawing.
                const auto half = juce::Colour::fromRGB ((juce::uint8) ((e.getRed() + light.getRed()) / 2),
                                                         (juce::uint8) ((e.getGreen() + light.getGreen()) / 2),
                                                         (juce::uint8) ((e.getBlue() + light.getBlue()) / 2));
                differing += same_rgb (d, half, 2) ? 0 : 1;
                changed += e != light ? 1 : 0;
            }

        EXPECT_EQ (differing, 0) << name;
        // Over 1000 pixels must differ from the background, so an empty drawing cannot pass the
        // fade check.
        EXPECT_GT (changed, 1000) << name;
    }

    // A slider disabled through its parent is faded the same way.
    juce::Component parent;
    // Only the parent is disabled; the expected image is the one drawn for a disabled slider, so a
    // disabled parent must fade the knob the same way.
    juce::Slider slider ("new slider");
    parent.addAndMakeVisible (slider);
    parent.setEnabled (false);
    juce::Image image (juce::Image::ARGB, 200, 140, true);
    {
        juce::Graphics g (image);
        g.fillAll (light);
        lnf().drawRotarySlider (g, 40, 40, 48, 48, 0.3f, 0.0f, 0.0f, slider);
    }
    const auto expected = draw_knob (lnf(), "new slider", { 40, 40, 48, 48 }, 0.3f, light, false);
    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
            ASSERT_EQ (image.getPixelAt (px, py), expected.getPixelAt (px, py)) << px << ", " << py;
}

TEST (KnobDrawing, TheShadowIsRenderedOncePerKnobSize)
{
    // A fresh look-and-feel, not the shared instance, so the cache starts empty whatever other
    // tests drew.
    vq::LookAndFeel look;
    // A reference into the look-and-feel, so it shows every later draw.
    const auto& cache = Access::shadow_cache (look);
    ASSERT_TRUE (cache.empty());

    draw_knob (look, "new slider", { 40, 40, 48, 48 }, 0.0f, light);
    ASSERT_EQ (cache.size(), 1u);
    const auto first = cache.at (48);
    // 48 + 18 = 66: the shadow image is larger than the knob by 18 pixels per 48.
    EXPECT_EQ (first.getWidth(), 66);
    EXPECT_EQ (first.getHeight(), 66);
    EXPECT_EQ (first.getFormat(), juce::Image::ARGB);

    // The blurred body: dense under the body's centre, fading out to the far corner.
    EXPECT_GT (first.getPixelAt (24, 26).getAlpha(), 0x40);
    EXPECT_LT (first.getPixelAt (65, 65).getAlpha(), 0x08);

    draw_knob (look, "new slider", { 0, 0, 40, 40 }, 0.5f, light);
    ASSERT_EQ (cache.size(), 2u);
    // 40 + 18 * 40 / 48 = 40 + 15 = 55.
    EXPECT_EQ (cache.at (40).getWidth(), 40 + 18 * 40 / 48);

    // Same sizes again, anywhere, at any position, faded or not: nothing new.
    // A 36-pixel knob is drawn at 48 and so shares the 48-pixel shadow.
    draw_knob (look, "new slider", { 10, 10, 48, 48 }, 1.0f, light);
    draw_knob (look, "pan", { 20, 20, 48, 60 }, 0.7f, light, false);
    draw_knob (look, "new slider", { 0, 0, 36, 36 }, 0.2f, light);
    draw_knob (look, "no_scale", { 0, 0, 30, 30 }, 0.2f, light);
    EXPECT_EQ (cache.size(), 2u);
    // juce::Image equality compares the shared pixel data, so this holds only while the cache
    // still holds the very image first rendered, not a re-rendered copy.
    EXPECT_TRUE (cache.at (48) == first);

    draw_knob (look, "new slider", { 0, 0, 100, 30 }, 0.2f, light);
    EXPECT_EQ (cache.size(), 2u); // 30 without a scale is 40
}

// Before painting, the slider has the Rotary style and clipped painting; one paintEntireComponent
// is expected to switch both. The look-and-feel is taken off before the slider is destroyed.
TEST (KnobDrawing, AFirstPaintMakesTheSliderDragBothWaysAndPaintUnclipped)
{
    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lnf());
    slider.setBounds (0, 0, 48, 48);
    ASSERT_FALSE (slider.isPaintingUnclipped());

    juce::Image image (juce::Image::ARGB, 48, 48, true);
    juce::Graphics g (image);
    slider.paintEntireComponent (g, false);

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_TRUE (slider.isPaintingUnclipped());
    slider.setLookAndFeel (nullptr);
}

TEST (KnobDrawing, ASliderWithNoRoomDrawsNothing)
{
    vq::LookAndFeel look;
    // Zero width, zero height and a negative size: the background must stay untouched and no
    // shadow may be cached.
    for (auto bounds : { juce::Rectangle<int> (20, 20, 0, 48), juce::Rectangle<int> (20, 20, 48, 0), juce::Rectangle<int> (20, 20, -5, -5) })
    {
        const auto image = draw_knob (look, "new slider", bounds, 0.5f, light, true, { 88, 88 });
        for (int py = 0; py < image.getHeight(); ++py)
            for (int px = 0; px < image.getWidth(); ++px)
                ASSERT_EQ (image.getPixelAt (px, py), light) << px << ", " << py;
    }
    EXPECT_TRUE (Access::shadow_cache (look).empty());
}

TEST (KnobArtwork, OutlinesOfTheDescribedKindPlaceAndSize)
{
    const auto* artwork = Access::knob_artwork (lnf());
    // The ASSERT ends the test if the access class gives no artwork, since every check below reads
    // its layers.
    ASSERT_NE (artwork, nullptr);

    // Ring layers are tested around the pivot (24, 26), knob layers around (24, 26.16).
    const juce::Point<float> pivot (24.0f, 26.0f), discs (24.0f, 26.16f);

    // Points by layer, distance and angle from the centre the layer is drawn
    // around, and whether the outline holds them.
    struct Case { int layer; float radius, degrees; bool inside; };
    // Layer 1 holds arcs at 247.5, 292.5, 22.5 and 112.5 degrees on radius 21.8. It leaves out the
    // gaps at 270 and 0 and the bottom at 180. At 125 degrees it reaches 25.6 units but not 26.3.
    const Case ring_cases[] = {
        { 1, 21.8f, 247.5f, true }, { 1, 21.8f, 292.5f, true }, { 1, 21.8f, 22.5f, true }, { 1, 21.8f, 112.5f, true },
        { 1, 21.8f, 270.0f, false }, { 1, 21.8f, 0.0f, false }, { 1, 21.8f, 180.0f, false }, // gaps and the bottom
        { 1, 19.2f, 300.0f, false }, { 1, 24.4f, 235.0f, false }, { 1, 25.6f, 125.0f, true }, { 1, 26.3f, 125.0f, false },
        { 2, 21.8f, 337.5f, true },
    };
    const Case knob_cases[] = {
        { 9, 13.3f, 255.0f, true }, { 9, 13.3f, 225.0f, false }, { 9, 11.8f, 225.0f, true }, { 9, 13.9f, 255.0f, false },
        { 10, 11.2f, 255.0f, true }, { 10, 11.2f, 285.0f, false }, { 10, 9.1f, 285.0f, true },
        { 11, 11.75f, 255.0f, true }, { 11, 11.2f, 255.0f, false }, { 11, 15.0f, 225.0f, true }, { 11, 3.2f, 225.0f, true },
        { 11, 6.0f, 255.0f, false }, { 11, 15.6f, 225.0f, false },
        { 12, 14.5f, 225.0f, true }, { 12, 3.1f, 225.0f, false }, { 13, 14.0f, 225.0f, true }, { 13, 14.4f, 225.0f, false },
        { 14, 8.7f, 225.0f, true }, { 14, 9.1f, 225.0f, false }, { 15, 9.2f, 225.0f, true }, { 16, 8.7f, 225.0f, true },
        { 17, 5.2f, 225.0f, true }, { 17, 6.3f, 225.0f, false }, { 18, 12.9f, 225.0f, true },
        { 19, 11.2f, 255.0f, true }, { 19, 10.6f, 255.0f, false }, { 19, 11.7f, 255.0f, false },
        { 7, 16.1f, 40.0f, true }, { 7, 15.5f, 40.0f, false }, { 7, 16.7f, 40.0f, false },
    };

    for (const auto& c : ring_cases)
        EXPECT_EQ (artwork->layer (c.layer).outline.contains (pivot.getPointOnCircumference (c.radius, radians (c.degrees))), c.inside)
            << "layer " << c.layer << " at " << c.radius << ", " << c.degrees;

    for (const auto& c : knob_cases)
        EXPECT_EQ (artwork->layer (c.layer).outline.contains (discs.getPointOnCircumference (c.radius, radians (c.degrees))), c.inside)
            << "layer " << c.layer << " at " << c.radius << ", " << c.degrees;

    // The bar and the bezel circles, by their bounds.
    struct Bounds { int layer; juce::Rectangle<float> expected; };
    // Layer 4's 36-unit square at (6, 8.156) is centred on (24, 26.156). Layers 5 and 6 are
    // smaller squares about the same centre, e.g. 6.545 + 34.91 / 2 ≈ 24.
    const Bounds bounds[] = {
        { 3, { 9.0f, 40.7f, 30.0f, 7.3f } },
        { 4, { 6.0f, 8.156f, 36.0f, 36.0f } },
        { 5, { 6.545f, 8.701f, 34.91f, 34.91f } },
        { 6, { 7.636f, 9.793f, 32.728f, 32.728f } },
    };
    for (const auto& b : bounds)
    {
        const auto actual = artwork->layer (b.layer).outline.getBounds();
        EXPECT_NEAR (actual.getX(), b.expected.getX(), 0.01f) << b.layer;
        EXPECT_NEAR (actual.getY(), b.expected.getY(), 0.01f) << b.layer;
        EXPECT_NEAR (actual.getRight(), b.expected.getRight(), 0.01f) << b.layer;
        EXPECT_NEAR (actual.getBottom(), b.expected.getBottom(), 0.01f) << b.layer;
    }
}

namespace
{
/** A linear slider drawn by the look-and-feel into an image. */
struct LinearCase
{
    const char* label;
    juce::Slider::SliderStyle style;
    juce::Rectangle<int> bounds;
    // Passed to drawLinearSlider as is: the pixel position of the value and of the two ends.
    float position, minimum, maximum;
};

const juce::Colour linear_background (0xff808080);
const juce::Colour thumb_colour (0xffffffff);

juce::Image draw_linear (const LinearCase& c)
{
    juce::Slider slider (c.style, juce::Slider::NoTextBox);
    // Range 0 to 100 in steps of 1, with ends 0 and 100 for two- and three-value styles and value
    // 50 for all but two-value. Where the parts are drawn comes from the case, not from these
    // values.
    slider.setRange (0.0, 100.0, 1.0);
    if (slider.isTwoValue() || slider.isThreeValue())
        slider.setMinAndMaxValues (0.0, 100.0, juce::dontSendNotification);
    if (! slider.isTwoValue())
        slider.setValue (50.0, juce::dontSendNotification);
    slider.setBounds (c.bounds);
    slider.setColour (juce::Slider::thumbColourId, thumb_colour);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff404040));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff606060));

    // 220 x 220 leaves room for every case's bounds; the grey fill is what is_thumb and is_text
    // must not match.
    juce::Image image (juce::Image::ARGB, 220, 220, true);
    juce::Graphics g (image);
    g.fillAll (linear_background);
    lnf().drawLinearSlider (g, c.bounds.getX(), c.bounds.getY(), c.bounds.getWidth(), c.bounds.getHeight(),
                            c.position, c.minimum, c.maximum, c.style, slider);
    return image;
}

// The thumb is white, all channels above 0xf0; text is dark, all channels below 0x30.
bool is_thumb (juce::Colour c) { return darkest (c) > 0xf0; }
bool is_text (juce::Colour c) { return brightest (c) < 0x30; }
} // namespace

TEST (LinearSliderDrawing, TheValueIsWrittenInsideTheThumb)
{
    // Thumbs 16 pixels across the track, as long as the slider is thick,
    // centred on the value point.
    struct Case { LinearCase slider; juce::Rectangle<int> thumb; };
    // Horizontal at x 10, 180 wide, value pixel 100: a thumb 40 long, the slider's thickness, from
    // x 80 to 120. It is 16 across from y 12, centred in the 40-pixel height. Vertical mirrors
    // this; three-value uses its middle value pixel.
    const Case cases[] = {
        { { "horizontal", juce::Slider::LinearHorizontal, { 10, 0, 180, 40 }, 100.0f, 0.0f, 0.0f }, { 80, 12, 40, 16 } },
        { { "vertical", juce::Slider::LinearVertical, { 0, 10, 40, 180 }, 100.0f, 0.0f, 0.0f }, { 0, 92, 40, 16 } },
        { { "three values", juce::Slider::ThreeValueHorizontal, { 0, 0, 200, 40 }, 100.0f, 30.0f, 170.0f }, { 80, 12, 40, 16 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slider.label);
        const auto image = draw_linear (c.slider);
        const auto& t = c.thumb;
        const int cx = t.getCentreX(), cy = t.getCentreY();

        // Two pixels inside and outside each end of the thumb, then just above and below it, 10
        // pixels left of centre.
        EXPECT_TRUE (is_thumb (image.getPixelAt (t.getX() + 1, cy)));
        EXPECT_TRUE (is_thumb (image.getPixelAt (t.getRight() - 2, cy)));
        EXPECT_FALSE (is_thumb (image.getPixelAt (t.getX() - 2, cy)));
        EXPECT_FALSE (is_thumb (image.getPixelAt (t.getRight() + 1, cy)));
        EXPECT_FALSE (is_thumb (image.getPixelAt (cx - 10, t.getY() - 2)));
        EXPECT_FALSE (is_thumb (image.getPixelAt (cx - 10, t.getBottom() + 1)));

        // The text: in the thumb's contrasting colour, centred in it, nowhere else.
        juce::Rectangle<int> text;
        int outside = 0;
        for (int py = 0; py < image.getHeight(); ++py)
            for (int px = 0; px < image.getWidth(); ++px)
                if (is_text (image.getPixelAt (px, py)))
                {
                    // Dark pixels inside the thumb grow the text bounds; any outside it are
                    // counted and must number 0.
                    if (t.contains (px, py))
                        text = text.isEmpty() ? juce::Rectangle<int> (px, py, 1, 1) : text.getUnion ({ px, py, 1, 1 });
                    else
                        ++outside;
                }

        EXPECT_EQ (outside, 0);
        ASSERT_FALSE (text.isEmpty());
        EXPECT_GE (text.getWidth(), 8);
        EXPECT_GE (text.getHeight(), 7);
        EXPECT_NEAR (text.getCentreX(), cx, 2);
        EXPECT_NEAR (text.getCentreY(), cy, 2);
    }
}

TEST (LinearSliderDrawing, ATwoValueSliderShowsItsTwoPointersAndNoThumb)
{
    // Track width 6: pointers 12 pixels wide, the minimum's above the track
    // pointing down, the maximum's below it pointing up.
    const LinearCase c { "two values", juce::Slider::TwoValueHorizontal, { 10, 0, 180, 40 }, 100.0f, 50.0f, 150.0f };
    const auto image = draw_linear (c);

    // At the minimum, x 50, the pointer is white above the track at y 10 and 17 but not below at
    // 28; at the maximum, x 150, it is mirrored below.
    EXPECT_TRUE (is_thumb (image.getPixelAt (50, 10)));
    EXPECT_TRUE (is_thumb (image.getPixelAt (50, 17)));
    EXPECT_FALSE (is_thumb (image.getPixelAt (50, 28)));
    EXPECT_TRUE (is_thumb (image.getPixelAt (150, 30)));
    EXPECT_TRUE (is_thumb (image.getPixelAt (150, 23)));
    EXPECT_FALSE (is_thumb (image.getPixelAt (150, 12)));

    // No thumb at the value, no text anywhere.
    int thumb_pixels = 0, text_pixels = 0;
    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
        {
            // No thumb-white within 30 pixels of x 100, where a single thumb would sit.
            thumb_pixels += (is_thumb (image.getPixelAt (px, py)) && std::abs (px - 100) < 30) ? 1 : 0;
            text_pixels += is_text (image.getPixelAt (px, py)) ? 1 : 0;
        }
    EXPECT_EQ (thumb_pixels, 0);
    EXPECT_EQ (text_pixels, 0);
}

TEST (SliderTextBox, IgnoresTheWheelAndTakesTheTextBoxHeightAsFontHeight)
{
    // Two box heights; each must become the text box font's height.
    for (int box_height : { 20, 26 })
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
        slider.setLookAndFeel (&lnf());
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, box_height);
        slider.setRange (0.0, 100.0, 1.0);
        slider.setValue (50.0, juce::dontSendNotification);
        slider.setBounds (0, 0, 200, 60);

        vq::SliderLabelComp* box = nullptr;
        // The last SliderLabelComp among the slider's children is taken as the box.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<vq::SliderLabelComp*> (child))
                box = label;
        ASSERT_NE (box, nullptr);

        EXPECT_FLOAT_EQ (box->getFont().getHeight(), (float) box_height);
        EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
        // Its editor, which can only take the focus on the screen, asks for the decimal keys.
        slider.addToDesktop (0);
        slider.setVisible (true);
        box->showEditor();
        ASSERT_NE (box->getCurrentTextEditor(), nullptr);
        EXPECT_EQ (box->getCurrentTextEditor()->getKeyboardType(), juce::TextInputTarget::decimalKeyboard);
        box->hideEditor (true);
        slider.removeFromDesktop();

        juce::MouseWheelDetails wheel {};
        // One wheel step; the two events below carry different times, 1000 and 2000 ms.
        wheel.deltaY = 1.0f;
        const auto event = [&] (juce::Component& c, int milliseconds)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &c, &c, juce::Time (milliseconds), { 5.0f, 5.0f }, juce::Time (milliseconds), 1, false);
        };

        box->mouseWheelMove (event (*box, 1000), wheel);
        // A wheel turn over the box must leave the value at 50.
        EXPECT_EQ (slider.getValue(), 50.0);

        // The same turn over the slider itself does move it.
        slider.mouseWheelMove (event (slider, 2000), wheel);
        EXPECT_NE (slider.getValue(), 50.0);

        // The look-and-feel is taken off before the slider goes out of scope.
        slider.setLookAndFeel (nullptr);
    }
}

TEST (SliderTextBox, ColoursComeFromTheSlider)
{
    const juce::Colour text (0xff112233), background (0xff445566), outline (0xff778899), highlight (0xffaabbcc);

    for (auto style : { juce::Slider::LinearHorizontal, juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::textBoxTextColourId, text);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, background);
        slider.setColour (juce::Slider::textBoxOutlineColourId, outline);
        slider.setColour (juce::Slider::textBoxHighlightColourId, highlight);

        // Built directly by createSliderTextBox and owned here by the unique_ptr; it must be a
        // SliderLabelComp with no name and no text.
        std::unique_ptr<juce::Label> box (lnf().createSliderTextBox (slider));
        ASSERT_NE (dynamic_cast<vq::SliderLabelComp*> (box.get()), nullptr);
        EXPECT_TRUE (box->getName().isEmpty());
        EXPECT_TRUE (box->getText().isEmpty());

        // Bar styles expect a transparent label background and the editor background at 0.7 alpha;
        // LinearHorizontal keeps the slider's background for both.
        const bool bar = style != juce::Slider::LinearHorizontal;
        EXPECT_EQ (box->findColour (juce::Label::textColourId), text);
        EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), text);
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), bar ? juce::Colours::transparentBlack : background);
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId), outline);
        EXPECT_EQ (box->findColour (juce::TextEditor::outlineColourId), outline);
        EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), bar ? background.withAlpha (0.7f) : background);
        EXPECT_EQ (box->findColour (juce::TextEditor::highlightColourId), highlight);
    }
}

TEST (LinearSliderDrawing, TheFrameworkThumbIsADiscOrGreyPointers)
{
    // Slider 200 x 30 (or 30 x 200): r = min (12, 15) - 2 = 10, discs and pointers 20 across.
    const juce::Colour thumb (0xff3060c0);
    // The disc is expected with saturation times 0.9; the two-value pointers are expected in plain
    // grey instead.
    const juce::Colour disc = thumb.withMultipliedSaturation (0.9f);
    const juce::Colour grey (0xff808080);

    struct Probe { int x, y; juce::Colour colour; };
    struct Case { const char* label; juce::Slider::SliderStyle style; juce::Rectangle<int> bounds; float position, minimum, maximum; std::vector<Probe> probes; };
    // Background probes sit outside r = 10: (100, 3) lies 12 from the centre and (15, 113) 13. Two
    // values: grey above the track at the minimum 50 and below at the maximum 150, background in
    // the middle.
    const Case cases[] = {
        { "horizontal", juce::Slider::LinearHorizontal, { 0, 0, 200, 30 }, 100.0f, 0.0f, 0.0f, { { 100, 15, disc }, { 100, 3, linear_background } } },
        { "vertical", juce::Slider::LinearVertical, { 0, 0, 30, 200 }, 100.0f, 0.0f, 0.0f, { { 15, 100, disc }, { 15, 113, linear_background } } },
        { "two values", juce::Slider::TwoValueHorizontal, { 0, 0, 200, 30 }, 100.0f, 50.0f, 150.0f,
          { { 50, 5, grey }, { 150, 25, grey }, { 50, 25, linear_background }, { 100, 15, linear_background } } },
        { "three values", juce::Slider::ThreeValueHorizontal, { 0, 0, 200, 30 }, 100.0f, 50.0f, 150.0f,
          { { 100, 15, disc }, { 50, 5, grey }, { 150, 25, grey } } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setBounds (c.bounds);
        slider.setColour (juce::Slider::thumbColourId, thumb);

        juce::Image image (juce::Image::ARGB, 220, 220, true);
        {
            juce::Graphics g (image);
            g.fillAll (linear_background);
            lnf().drawLinearSliderThumb (g, c.bounds.getX(), c.bounds.getY(), c.bounds.getWidth(), c.bounds.getHeight(),
                                         c.position, c.minimum, c.maximum, c.style, slider);
        }

        for (const auto& p : c.probes)
            EXPECT_TRUE (same_rgb (image.getPixelAt (p.x, p.y), p.colour, 2))
                << c.label << " at " << p.x << ", " << p.y << ": " << describe (image.getPixelAt (p.x, p.y));
    }

    // Too small for its outline: nothing.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        // Sizes below what the outline needs: both calls must leave every pixel of the cleared
        // image at alpha 0.
        lnf().draw_thumb_disc (g, 5.0f, 5.0f, 0.8f, thumb, 0.8f);
        lnf().draw_thumb_pointer (g, 5.0f, 5.0f, 0.3f, thumb, 0.3f, 2);
    }
    for (int py = 0; py < 20; ++py)
        for (int px = 0; px < 20; ++px)
            ASSERT_EQ (image.getPixelAt (px, py).getAlpha(), 0) << px << ", " << py;
}
