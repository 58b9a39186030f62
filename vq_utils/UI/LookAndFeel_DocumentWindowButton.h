#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vq
{
/** A title-bar button drawn as a small dark key with a glyph on it. The tick
    boxes of toggle buttons are drawn as the same key. */
class LookAndFeel_DocumentWindowButton : public juce::Button
{
public:
    LookAndFeel_DocumentWindowButton (const juce::String& name, const juce::Path& normal,
                                      const juce::Path& toggled, float scale);
    ~LookAndFeel_DocumentWindowButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The key's body, rims and glyph colours, looked up under the window-button colour IDs. */
    struct KeyColours
    {
        juce::Colour body, top_rim, bottom_rim, glyph;

        static KeyColours of (const juce::Component& component);
        static KeyColours of (const juce::LookAndFeel& lnf);
    };

    /** Draws the key centred in (0, 0, width, height), then the glyph fitted into
        scale times the key's half-size. */
    static void paint_key (juce::Graphics& g, const KeyColours& colours, float width, float height,
                           bool down, const juce::Path& glyph, float scale);

private:
    juce::Path normalShape;
    juce::Path toggledShape;
    float shapeScale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_DocumentWindowButton)
};
} // namespace vq
