/*
 * Paints sliders for the LookAndFeel class and builds their text boxes. Rotary sliders are drawn
 * in a 48-unit space scaled to the slider, in this order: an optional lit scale, four bezel
 * layers, a drop shadow, then the knob turned to the pointer angle. Each shadow is blurred once
 * per pixel size and kept in shadow_cache. Linear sliders get a background track, a filled range,
 * and either a labelled thumb or pointers; drawLinearSliderThumb draws discs and pointers by style
 * through two helpers. createSliderTextBox returns a SliderLabelComp coloured from the slider's
 * text-box colours.
 */
#include "KnobArtwork.h"
#include "LookAndFeel.h"
#include "SliderLabelComp.h"

namespace vq
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    /** The knob's pointer at a slider position: 225 degrees at 0, 12 o'clock
        at 0.5, 135 degrees (one turn on) at 1. */
    float pointer_angle (float position) { return position * 4.712389f + 3.9269907f; }

    // drawLinearSlider uses these two tests to choose between pointers and a labelled thumb.
    bool is_two_value (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    }

    bool is_three_value (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;
    }

    /** The drop shadow of the knob's body at a knob size, rendered on the
        first paint at that size and kept: blurring is far too slow for every
        paint. */
    const juce::Image& shadow_for_size (std::map<int, juce::Image>& cache, const juce::Path& body, int size)
    {
        // The cache is keyed by the knob's pixel size, so each new size blurs once and later
        // paints reuse its image.
        if (auto found = cache.find (size); found != cache.end())
            return found->second;

        // The blur radius grows with the knob: size 48 gives spread 18 and a 66-pixel image, size
        // 36 gives 13 and 49; sizes 1 and 2 give 0, which jmax raises to a radius of 1.
        const int spread = 18 * size / 48;
        const int side = size + spread;
        juce::Image image (juce::Image::ARGB, side, side, true);

        {
            // The inner block ends the Graphics before the image is copied into the cache.
            juce::Graphics g (image);
            auto scaled = body;
            // The outline is in 48-unit space; size/48 brings it to the knob's pixel size.
            scaled.applyTransform (juce::AffineTransform::scale ((float) size / 48.0f));
            juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xbf), juce::jmax (1, spread), {})
                .drawForPath (g, scaled);
        }

        // find failed, so emplace inserts; std::map references stay valid across later inserts.
        return cache.emplace (size, image).first->second;
    }
} // namespace

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                                    float, float, juce::Slider& slider)
{
    // saveState and the restoreState at the end keep the transform and colour changes below from
    // reaching the slider's other painting.
    g.saveState();

    // The layer opened here is closed under the same flag at the end, so a disabled knob is
    // composited at half opacity.
    const bool faded = ! slider.isEnabled();
    if (faded)
        g.beginTransparencyLayer (0.5f);

    // The knob and its shadow reach beyond the slider.
    slider.setPaintingIsUnclipped (true);

    // setSliderStyle is called only when the style differs.
    if (slider.getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    const auto& name = slider.getName();
    int size = juce::jmin (width, height);
    // The ring is left out when the name contains "no_scale" or the square is 36 pixels or less;
    // for example, a 30-pixel square has no ring and grows to 40 below.
    const bool with_scale = ! (name.contains ("no_scale") || size <= 36);

    // Without the ring the bezel takes the room the ring would have had.
    if (! with_scale)
        size = (int) ((float) size * 1.3333334f);

    // A slider with no room has no knob (and no shadow of size nought).
    if (size > 0)
    {
        const float k = (float) size / 48.0f;
        // Centres the square; once grown by four thirds it can be larger than the slider, making
        // left or top fall before x or y.
        const int left = x + (width - size) / 2;
        const int top = y + (height - size) / 2;
        // Ringless knobs are raised by 8k/3 pixels: about 2.22 for size 40.
        const float shift = with_scale ? 0.0f : 2.0f * k * 48.0f / 36.0f;

        // Artwork units from 0 to 48 map onto the size-pixel square at left, top until
        // restoreState.
        g.addTransform (juce::AffineTransform::scale (k).translated ((float) left, (float) top - shift));

        const float angle = pointer_angle (sliderPosition);

        if (with_scale)
        {
            if (name.contains ("pan") || name.contains ("width"))
            {
                // Lit from 12 o'clock to the pointer, whichever side it is on.
                const float a = angle - 2.0f * pi;
                if (sliderPosition < 0.5f)
                    knob_artwork->draw_scale (g, a, 0.0f);
                else
                    knob_artwork->draw_scale (g, 0.0f, a);
            }
            else
            {
                // Other knobs are lit from the position-0 angle, 5π/4, up to the pointer.
                knob_artwork->draw_scale (g, 3.9269907f, angle);
            }
        }

        // The bezel is painted before the shadow and knob so both sit over it; each layer brings
        // its own fill type.
        for (int number = 4; number <= 7; ++number)
        {
            const auto& bezel = knob_artwork->layer (number);
            g.setFillType (bezel.fill);
            g.fillPath (bezel.outline);
        }

        // The cached image is in pixels, not artwork units, so it is looked up by pixel size.
        const auto& shadow = shadow_for_size (shadow_cache, knob_artwork->layer (9).outline, size);
        if (shadow.isValid() && ! g.isClipEmpty())
        {
            // The body's shadow falls 5 units right and 8 down and turns with the knob.
            g.setOpacity (1.0f);
            // scale(1/k) cancels the context's scale of k, so the image's pixels land one to one;
            // the turn and offset then act in artwork units. The opacity is reset because the
            // bezel fills may have changed it.
            g.drawImageTransformed (shadow, juce::AffineTransform::scale (1.0f / k)
                                                .followedBy (KnobArtwork::turn (angle))
                                                .translated (5.0f, 8.0f));
        }

        // Drawn last so the knob covers its own shadow.
        knob_artwork->draw_knob (g, angle);
    }

    if (faded)
        g.endTransparencyLayer();

    g.restoreState();
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                                    float minimumPosition, float maximumPosition, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    const bool horizontal = slider.isHorizontal();

    // Bar sliders get only a rectangle inset half a pixel across: horizontal ones from x to the
    // position, vertical ones from the position down to y + height.
    if (slider.isBar())
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRect (horizontal ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPosition - (float) x, (float) height - 1.0f)
                               : juce::Rectangle<float> ((float) x + 0.5f, sliderPosition, (float) width - 1.0f, (float) y + ((float) height - sliderPosition)));
        return;
    }

    const bool two_value = is_two_value (style);
    const bool three_value = is_three_value (style);
    // The track is a quarter of the cross size, capped at 6: 16 pixels high gives 4, and 40 high
    // gives 6.
    const float track_width = juce::jmin (6.0f, horizontal ? (float) height * 0.25f : (float) width * 0.25f);

    // Vertical tracks run bottom to top, so start is always the low end of the value.
    const juce::Point<float> start (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                    horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    const juce::Point<float> end (horizontal ? (float) (width + x) : start.x, horizontal ? start.y : (float) y);

    const juce::PathStrokeType stroke (track_width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.startNewSubPath (start);
    track.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    // The whole track is drawn first in the background colour; the same path is then cleared and
    // reused for the filled part.
    g.strokePath (track, stroke);

    // Two- and three-value points are taken without the x and y offsets.
    const auto value_point = [&] (float position)
    {
        return juce::Point<float> (horizontal ? position : (float) width * 0.5f, horizontal ? (float) height * 0.5f : position);
    };

    juce::Point<float> from, to;
    // Three-value sliders fill from minimum to current value, two-value ones from minimum to
    // maximum, and others from the track's start to the position.
    if (two_value || three_value)
    {
        from = value_point (minimumPosition);
        to = value_point (three_value ? sliderPosition : maximumPosition);
    }
    else
    {
        from = start;
        to = { horizontal ? sliderPosition : (float) x + (float) width * 0.5f,
               horizontal ? (float) y + (float) height * 0.5f : sliderPosition };
    }

    track.clear();
    track.startNewSubPath (from);
    track.lineTo (to);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (track, stroke);

    const auto thumb_colour = slider.findColour (juce::Slider::thumbColourId);

    // Every style but two-value gets a thumb centred on the filled part's end, labelled with the
    // value text.
    if (! two_value)
    {
        // Horizontal thumbs are as wide as the slider is high, vertical ones
        // as wide as the slider.
        const auto thumb = juce::Rectangle<float> (horizontal ? (float) height : (float) width, 16.0f).withCentre (to);
        g.setColour (thumb_colour);
        g.fillRoundedRectangle (thumb, 5.0f);

        // contrasting (1.0f) pushes the text fully towards black or white against the thumb;
        // drawFittedText keeps it on one line and may squeeze it to a fifth of its width before
        // truncating.
        g.setColour (thumb_colour.contrasting (1.0f));
        g.drawFittedText (slider.getTextFromValue (slider.getValue()), thumb.toNearestInt(),
                          juce::Justification::centred, 1, 0.2f);
    }

    if (two_value || three_value)
    {
        // d is twice the track width; sr is the track width capped at 0.4 of the cross size and
        // sets how far the low pointer is drawn back from its position.
        const float sr = juce::jmin (track_width, (horizontal ? (float) height : (float) width) * 0.4f);
        const float d = track_width * 2.0f;

        if (horizontal)
        {
            // The low pointer sits above the midline, clamped at 0; the high one sits below it,
            // clamped to end at the bottom edge.
            drawPointer (g, minimumPosition - sr, juce::jmax (0.0f, (float) y + (float) height * 0.5f - d), d, thumb_colour, 2);
            drawPointer (g, maximumPosition - track_width, juce::jmin ((float) (y + height) - d, (float) y + (float) height * 0.5f),
                         d, thumb_colour, 4);
        }
        else
        {
            // Vertical pointers sit left and right of the midline in the same way; their y
            // positions are not clamped.
            drawPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - d), minimumPosition - track_width, d, thumb_colour, 1);
            drawPointer (g, juce::jmin ((float) (x + width) - d, (float) x + (float) width * 0.5f), maximumPosition - sr,
                         d, thumb_colour, 3);
        }
    }
}

void LookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                                         float minimumPosition, float maximumPosition, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    const bool horizontal = slider.isHorizontal();
    // The radius uses the slider's own size, not the width and height passed in: half the cross
    // size, capped at 12, less 2. So 16 pixels gives 6, 40 gives 10, and 4 or less gives 0 or
    // below.
    const float r = (float) (juce::jmin (12, horizontal ? slider.getHeight() / 2 : slider.getWidth() / 2) - 2);
    const bool enabled = slider.isEnabled();

    // Focused, enabled thumbs get saturation 1.3 and all others 0.9; a press then shifts the
    // colour 0.2 towards contrast, or a hover 0.1, with the press taking priority.
    auto colour = slider.findColour (juce::Slider::thumbColourId)
                      .withMultipliedSaturation (enabled && slider.hasKeyboardFocus (false) ? 1.3f : 0.9f);
    if (enabled)
    {
        if (slider.isMouseButtonDown())
            colour = colour.contrasting (0.2f);
        else if (slider.isMouseOverOrDragging())
            colour = colour.contrasting (0.1f);
    }

    // The outline thickness is also the smallest diameter the helpers will draw.
    const float thickness = enabled ? 0.8f : 0.3f;

    const auto horizontal_disc = [&] { draw_thumb_disc (g, sliderPosition - r, (float) y + (float) height * 0.5f - r, 2.0f * r, colour, thickness); };
    const auto vertical_disc = [&] { draw_thumb_disc (g, (float) x + (float) width * 0.5f - r, sliderPosition - r, 2.0f * r, colour, thickness); };

    const auto horizontal_pointers = [&]
    {
        draw_thumb_pointer (g, minimumPosition - juce::jmin (r, 0.4f * (float) height),
                            juce::jmax (0.0f, (float) y + (float) height * 0.5f - 2.0f * r), 2.0f * r, colour, thickness, 2);
        draw_thumb_pointer (g, maximumPosition - r, juce::jmin ((float) (y + height) - 2.0f * r, (float) y + (float) height * 0.5f),
                            2.0f * r, colour, thickness, 4);
    };

    const auto vertical_pointers = [&]
    {
        draw_thumb_pointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - 2.0f * r), minimumPosition - r,
                            2.0f * r, colour, thickness, 1);
        draw_thumb_pointer (g, juce::jmin ((float) (x + width) - 2.0f * r, (float) x + (float) width * 0.5f),
                            maximumPosition - juce::jmin (r, 0.4f * (float) width), 2.0f * r, colour, thickness, 3);
    };

    // Three-value styles draw both the disc and the pointers; rotary and bar styles reach default
    // and draw nothing.
    switch (style)
    {
        case juce::Slider::LinearHorizontal: horizontal_disc(); break;
        case juce::Slider::LinearVertical: vertical_disc(); break;
        case juce::Slider::ThreeValueHorizontal: horizontal_disc(); horizontal_pointers(); break;
        case juce::Slider::ThreeValueVertical: vertical_disc(); vertical_pointers(); break;
        case juce::Slider::TwoValueHorizontal: horizontal_pointers(); break;
        case juce::Slider::TwoValueVertical: vertical_pointers(); break;
        default: break;
    }
}

void LookAndFeel::draw_thumb_disc (juce::Graphics& g, float x, float y, float diameter, juce::Colour colour, float thickness)
{
    // A radius of 0 or below gives a diameter no larger than the thickness, so nothing is drawn.
    if (diameter <= thickness)
        return;

    g.setColour (colour);
    g.fillEllipse (x, y, diameter, diameter);
    g.drawEllipse (x, y, diameter, diameter, thickness);
}

void LookAndFeel::draw_thumb_pointer (juce::Graphics& g, float x, float y, float diameter, juce::Colour,
                                      float thickness, int direction)
{
    if (diameter <= thickness)
        return;

    // A pentagon in a diameter-sized square, its tip at the top middle and its shoulders 60% down:
    // it points up before rotation.
    juce::Path pointer;
    pointer.startNewSubPath (x + diameter * 0.5f, y);
    pointer.lineTo (x + diameter, y + diameter * 0.6f);
    pointer.lineTo (x + diameter, y + diameter);
    pointer.lineTo (x, y + diameter);
    pointer.lineTo (x, y + diameter * 0.6f);
    pointer.closeSubPath();
    // Turns by quarter turns about the square's centre, clockwise on screen since y points down: 1
    // points right, 2 down, 3 left, 4 up. So horizontal sliders get the low pointer facing down
    // and the high one up; vertical sliders get low right and high left.
    pointer.applyTransform (juce::AffineTransform::rotation ((float) direction * pi * 0.5f,
                                                             x + diameter * 0.5f, y + diameter * 0.5f));

    g.setColour (juce::Colour (0xff808080));
    g.fillPath (pointer);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = new vq::SliderLabelComp(); // not the framework's own, which the base class also names
    box->setJustificationType (juce::Justification::centred);
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const bool bar = slider.isBar();
    const auto text = slider.findColour (juce::Slider::textBoxTextColourId);
    const auto background = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    const auto outline = slider.findColour (juce::Slider::textBoxOutlineColourId);

    box->setColour (juce::Label::textColourId, text);
    // For bars, the label is transparent so the bar shows through, and the editor is 70% opaque.
    box->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : background);
    box->setColour (juce::Label::outlineColourId, outline);
    // The TextEditor colour IDs go on the label for the editor it opens while typing.
    box->setColour (juce::TextEditor::textColourId, text);
    box->setColour (juce::TextEditor::backgroundColourId, bar ? background.withAlpha (0.7f) : background);
    box->setColour (juce::TextEditor::outlineColourId, outline);
    box->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));

    // The font height equals the slider's text-box height in pixels.
    box->setFont (box->getFont().withHeight ((float) slider.getTextBoxHeight()));
    // The caller takes the new label; JUCE's Slider keeps the one it asked for.
    return box;
}
} // namespace vq
