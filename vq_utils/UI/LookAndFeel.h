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

    //==============================================================================
    // Window chrome, ordinary controls, tooltips, tabs and the file browser.

    juce::Button* createDocumentWindowButton (int buttonType) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                          double progress, const juce::String& textToShow) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar& bar, juce::Graphics& g) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h) override;

    const juce::Drawable* getDefaultFolderImage() override;
    const juce::Drawable* getDefaultDocumentFileImage() override;
    void drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent& component) override;
    juce::Button* createFileBrowserGoUpButton() override;

    void drawGroupComponentOutline (juce::Graphics& g, int w, int h, const juce::String& text,
                                    const juce::Justification& justification, juce::GroupComponent& group) override;
    void drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                          bool isMouseOver, bool isMouseDragging) override;

    /** The tooltip's text in one bold 18-pixel run, centred, lines balanced within 400 pixels. */
    static juce::TextLayout layout_tooltip_text (const juce::String& text, juce::Colour colour);

    /** The file browser's own icon for the file (by extension, or the folder icon),
        white on transparent; null when the file has none. */
    static juce::Image get_file_icon (const juce::File& file, int size);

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
