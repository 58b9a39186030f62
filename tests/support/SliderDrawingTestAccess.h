#pragma once

#include "vq_utils/UI/KnobArtwork.h"

#include <map>

namespace vq
{
/** Reaches the look-and-feel's knob artwork and shadow cache. Header only. */
struct SliderDrawingTestAccess
{
    using KnobArtwork = LookAndFeel::KnobArtwork;

    static const std::map<int, juce::Image>& shadow_cache (const LookAndFeel& lnf) { return lnf.shadow_cache; }
    static const KnobArtwork* knob_artwork (const LookAndFeel& lnf) { return lnf.knob_artwork.get(); }
};
} // namespace vq
