#pragma once

#include "LookAndFeel.h"

#include <array>

namespace vq
{
/** The layered vector drawing of the rotary knob, in artwork units: a square
    48 units wide, turning about (24, 26), its discs centred on (24, 26.16).
    Angles are radians clockwise from 12 o'clock. In its own orientation the
    pointer points to 225 degrees, where the minimum value sits.

    Every outline and fill is built once in the constructor; drawing only
    fills what is there. */
struct LookAndFeel::KnobArtwork
{
    /** Outline and fill of one layer. */
    struct Layer
    {
        juce::Path outline;
        juce::FillType fill;
    };

    /** Layers by their number in drawing order, 1 to 19. Slot 8 is the
        knob's drop shadow, an image the look-and-feel renders per size, and
        stays empty here; slot 0 is unused. */
    static constexpr int num_layers = 20;
    static constexpr int shadow_layer = 8;

    KnobArtwork();

    /** The scale ring lit from `from` to `to`, the rest of the ring in grey,
        then the bar in the ring's gap. */
    void draw_scale (juce::Graphics& g, float from, float to);

    /** The knob itself (layers 9 to 19) with its pointer at `pointer_angle`. */
    void draw_knob (juce::Graphics& g, float pointer_angle) const;

    /** The layer with the given number. */
    const Layer& layer (int number) const { return layers[(size_t) number]; }

    /** The rotation that turns the artwork's own orientation (pointer at 225
        degrees) to the pointer angle, about the pivot. */
    static juce::AffineTransform turn (float pointer_angle);

    static constexpr float pivot_x = 24.0f;
    static constexpr float pivot_y = 26.0f;

private:
    std::array<Layer, num_layers> layers;

    /** The clipping sector of the scale, rebuilt into the same storage on
        every paint so painting does not allocate. */
    juce::Path sector;

    JUCE_DECLARE_NON_COPYABLE (KnobArtwork)
};
} // namespace vq
