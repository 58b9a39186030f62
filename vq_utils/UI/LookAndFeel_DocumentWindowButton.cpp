/*
 * Draws a title-bar button as a rounded key with a glyph on top. The key is made of three filled
 * outlines: a body, and thin rims above and below it. The outlines sit in a fixed 20-by-21 unit
 * space and are built once for all buttons. paint_key scales them by fitting the body alone into a
 * square around the centre. paintButton reads the colours from the component and picks a glyph,
 * while the static paint_key and the look-and-feel overload of KeyColours::of let a key be drawn
 * with no button.
 */
#include "LookAndFeel_DocumentWindowButton.h"

#include "LookAndFeel.h"

namespace vq
{
namespace
{
    /** A quarter arc of radius 2 round the corner, as a cubic whose control
        points lie 0.552 of the radius from the arc's ends. */
    void arc (juce::Path& path, juce::Point<float> from, juce::Point<float> corner, juce::Point<float> to)
    {
        // The path must already stand at from, since cubicTo starts at its current point; for from
        // (18,1), corner (20,1) and to (20,3), the handles land at (19.104,1) and (20,1.896).
        constexpr float k = 0.552f;
        path.cubicTo (from + (corner - from) * k, to + (corner - to) * k, to);
    }

    // The body is a rounded square from x 0 to 20 and y 1 to 20; each rim is a one-unit sliver
    // hugging the body's top or bottom edge and corners.
    struct KeyArtwork
    {
        juce::Path body, top_rim, bottom_rim;

        KeyArtwork()
        {
            using P = juce::Point<float>;

            body.startNewSubPath (2, 1);
            body.lineTo (18, 1);
            arc (body, P (18, 1), P (20, 1), P (20, 3));
            body.lineTo (20, 18);
            arc (body, P (20, 18), P (20, 20), P (18, 20));
            body.lineTo (2, 20);
            arc (body, P (2, 20), P (0, 20), P (0, 18));
            body.lineTo (0, 3);
            arc (body, P (0, 3), P (0, 1), P (2, 1));
            body.closeSubPath();

            // The outer edge runs along y 0 and the inner edge retraces the body's top corners, so
            // the rim fills just the band between them.
            top_rim.startNewSubPath (18, 0);
            top_rim.lineTo (2, 0);
            arc (top_rim, P (2, 0), P (0, 0), P (0, 2));
            top_rim.lineTo (0, 3);
            arc (top_rim, P (0, 3), P (0, 1), P (2, 1));
            top_rim.lineTo (18, 1);
            arc (top_rim, P (18, 1), P (20, 1), P (20, 3));
            top_rim.lineTo (20, 2);
            arc (top_rim, P (20, 2), P (20, 0), P (18, 0));
            top_rim.closeSubPath();

            // Mirrors the top rim: the inner edge follows the body's bottom corners and the outer
            // edge runs along y 21.
            bottom_rim.startNewSubPath (2, 21);
            bottom_rim.lineTo (18, 21);
            arc (bottom_rim, P (18, 21), P (20, 21), P (20, 19));
            bottom_rim.lineTo (20, 18);
            arc (bottom_rim, P (20, 18), P (20, 20), P (18, 20));
            bottom_rim.lineTo (2, 20);
            arc (bottom_rim, P (2, 20), P (0, 20), P (0, 18));
            bottom_rim.lineTo (0, 19);
            arc (bottom_rim, P (0, 19), P (0, 21), P (2, 21));
            bottom_rim.closeSubPath();
        }
    };

    // The outlines never change, so they are built once rather than on every paint.
    const KeyArtwork& key_artwork()
    {
        // A function-local static is constructed on the first call, thread-safely under C++11, and
        // lives until program exit.
        static const KeyArtwork artwork;
        return artwork;
    }
} // namespace

// Colours map by position: outer fills the body, middle the top rim, inner the bottom rim. A
// colour set on the component itself wins over its look and feel's.
LookAndFeel_DocumentWindowButton::KeyColours LookAndFeel_DocumentWindowButton::KeyColours::of (const juce::Component& component)
{
    return { component.findColour (LookAndFeel::windowButtonOuterColourId),
             component.findColour (LookAndFeel::windowButtonMiddleColourId),
             component.findColour (LookAndFeel::windowButtonInnerColourId),
             component.findColour (LookAndFeel::windowButtonGlyphColourId) };
}

LookAndFeel_DocumentWindowButton::KeyColours LookAndFeel_DocumentWindowButton::KeyColours::of (const juce::LookAndFeel& lnf)
{
    return { lnf.findColour (LookAndFeel::windowButtonOuterColourId),
             lnf.findColour (LookAndFeel::windowButtonMiddleColourId),
             lnf.findColour (LookAndFeel::windowButtonInnerColourId),
             lnf.findColour (LookAndFeel::windowButtonGlyphColourId) };
}

// The paths are stored by value; scale is the glyph's half-size as a fraction of the key's.
LookAndFeel_DocumentWindowButton::LookAndFeel_DocumentWindowButton (const juce::String& name, const juce::Path& normal,
                                                                    const juce::Path& toggled, float scale)
    : juce::Button (name), normalShape (normal), toggledShape (toggled), shapeScale (scale)
{
}

LookAndFeel_DocumentWindowButton::~LookAndFeel_DocumentWindowButton() = default;

// The highlight flag is not used; pressing shrinks the key, and the toggle state picks the glyph.
void LookAndFeel_DocumentWindowButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    paint_key (g, KeyColours::of (*this), (float) getWidth(), (float) getHeight(), shouldDrawButtonAsDown,
               getToggleState() ? toggledShape : normalShape, shapeScale);
}

void LookAndFeel_DocumentWindowButton::paint_key (juce::Graphics& g, const KeyColours& colours, float width, float height,
                                                  bool down, const juce::Path& glyph, float scale)
{
    const auto cx = width * 0.5f;
    const auto cy = height * 0.5f;
    // Example: a 40-by-30 button gives cx 20, cy 15 and r 9.75 (9 when down), so the key square
    // spans 10.25 to 29.75 by 5.25 to 24.75.
    const auto r = juce::jmin (cx, cy) * (down ? 0.6f : 0.65f);

    const auto& artwork = key_artwork();
    // The fit comes from the body's 20-by-19 bounds alone and is reused for both rims, so they
    // land one unit outside the square; the body scales by 2r/20 and is centred vertically.
    const auto fit = artwork.body.getTransformToScaleToFit (cx - r, cy - r, 2.0f * r, 2.0f * r, true);

    g.setColour (colours.body);
    g.fillPath (artwork.body, fit);
    g.setColour (colours.top_rim);
    g.fillPath (artwork.top_rim, fit);
    g.setColour (colours.bottom_rim);
    g.fillPath (artwork.bottom_rim, fit);

    if (glyph.isEmpty())
        return;

    // With scale 0.55 and r 9.75, s is about 5.36, so the glyph fits a centred square about 10.7
    // wide, whatever its own units.
    const auto s = scale * r;
    g.setColour (colours.glyph);
    g.fillPath (glyph, glyph.getTransformToScaleToFit (cx - s, cy - s, 2.0f * s, 2.0f * s, true));
}
} // namespace vq
