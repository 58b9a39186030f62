#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <map>
#include <memory>

namespace vq
{
/** The product-wide look-and-feel: a dark grey colour table and one compiled-in
    font for every typeface that is not monospaced. One instance per process. */
class LookAndFeel : public juce::LookAndFeel_V4,
                    public juce::DeletedAtShutdown
{
public:
    enum ColourIds
    {
        titleBarColourId = 0xb000001,
        titleBarShadowColourId = 0xb000002,
        titleBarEdgeColourId = 0xb000003,
        titleTextColourId = 0xb000005,
        windowButtonOuterColourId = 0xb000010,
        windowButtonMiddleColourId = 0xb000011,
        windowButtonInnerColourId = 0xb000012,
        windowButtonGlyphColourId = 0xb000013
    };

    LookAndFeel();
    ~LookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label& label) override;

    /** "Helvetica Neue" at the height, in a style chosen by the height. */
    juce::Font font_for_height (float height);

    /** The compiled-in Source Sans Pro Light. */
    static juce::Typeface::Ptr create_product_typeface();

    JUCE_DECLARE_SINGLETON (LookAndFeel, false)

    // Sliders: rotary knobs from the layered artwork, linear sliders with the
    // value in the thumb, and the sliders' text boxes.
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosition,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosition,
                           float minimumPosition, float maximumPosition, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPosition,
                                float minimumPosition, float maximumPosition, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /** A filled, outlined disc; nothing when the diameter is not above the thickness. */
    void draw_thumb_disc (juce::Graphics&, float x, float y, float diameter, juce::Colour colour, float thickness);

    /** A grey pointer in the square (x, y, diameter), pointing up turned by
        direction quarter turns; nothing when the diameter is not above the thickness. */
    void draw_thumb_pointer (juce::Graphics&, float x, float y, float diameter, juce::Colour colour,
                             float thickness, int direction);

    friend struct SliderDrawingTestAccess;

private:
    /** The layered drawing of the rotary knob; made by the slider drawing. */
    struct KnobArtwork;

    std::unique_ptr<KnobArtwork> knob_artwork;
    std::map<int, juce::Image> shadow_cache;
    juce::DrawablePath folder_icon;
    juce::DrawablePath document_icon;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltip_window;

    JUCE_DECLARE_NON_COPYABLE (LookAndFeel)
};
} // namespace vq
