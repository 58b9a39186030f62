/*
 * Draws buttons, tick boxes, labels, combo boxes and text editors with 5-pixel rounded corners,
 * and marks keyboard focus in one shared blue. Tick boxes reuse the document-window button's key
 * drawing through its static paint_key, passing a check-mark path that is stroked once and kept.
 * Button text gets its size from the virtual getTextButtonFont and labels from font_for_height, so
 * overriding those changes the drawing here. Progress bars are left to LookAndFeel_V4.
 */
#include "LookAndFeel.h"
#include "LookAndFeel_DocumentWindowButton.h"

namespace vq
{
namespace
{
    // The focus colour for buttons and combo boxes. Text editors use their own focused-outline
    // colour instead.
    const juce::Colour focus_blue (0xff0091cd);
    constexpr float corner_size = 5.0f;

    // A check mark with rounded joints and ends, spanning x 17.1 to 35.1 and
    // y 17.9 to 32.4; stroked once, the first time a tick box is drawn.
    const juce::Path& tick_mark()
    {
        // The spine is stroked 4 units wide into a closed outline. The static is built on the
        // first call and kept for the life of the process.
        static const juce::Path tick = []
        {
            juce::Path spine;
            spine.startNewSubPath (19.1f, 25.0f);
            spine.lineTo (24.5f, 30.4f);
            spine.lineTo (33.1f, 19.9f);

            juce::Path outline;
            juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (outline, spine);
            return outline;
        }();
        return tick;
    }

    const juce::Path& no_tick()
    {
        // The empty path passed for unticked boxes, so the key is painted with no mark.
        static const juce::Path empty;
        return empty;
    }
} // namespace

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool, bool)
{
    // Sets the hand cursor on every paint as well.
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    const auto enabled = button.isEnabled();
    // A focused button is 1.3 times as saturated, any other 0.9 times. Alpha is cut to 0.9 when
    // enabled and 0.5 when disabled.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                  .withMultipliedAlpha (enabled ? 0.9f : 0.5f);

    // Channels without input show grey rather than their channel colour.
    if (! enabled && button.getName().contains ("disabled_monochrome"))
        colour = colour.withSaturation (0.0f);

    // The shape is set in by half a pixel on each side: a 40 x 20 button gives a 39 x 19 shape
    // from (0.5, 0.5). A button one pixel wide or high draws nothing.
    const auto w = (float) button.getWidth() - 1.0f;
    const auto h = (float) button.getHeight() - 1.0f;

    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    juce::Path outline;
    // A corner is rounded only when neither side meeting there is connected. A button connected on
    // its left rounds only its top-right and bottom-right corners.
    outline.addRoundedRectangle (0.5f, 0.5f, w, h, corner_size, corner_size,
                                 ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (colour);
    g.fillPath (outline);

    // The ring needs the button's own focus. The saturation above also counts focus in its
    // children.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (focus_blue);
        g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    // Called virtually, so a subclass's font choice reaches here.
    const auto font = getTextButtonFont (button, height);
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Example: for a button 100 wide and 24 high, the font is 14.4, the y indent min(4, 7) = 4,
    // the corner 12 and the font part 9. The left indent is min(9, 8) = 8, or 5 when connected on
    // the left, which leaves 84 pixels for the text.
    const auto y_indent = juce::jmin (4, juce::roundToInt (0.3f * (float) height));
    const auto corner = juce::jmin (height, width) / 2;
    const auto font_part = juce::roundToInt (0.6f * font.getHeight());
    const auto left_indent = juce::jmin (font_part, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const auto right_indent = juce::jmin (font_part, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const auto text_width = width - left_indent - right_indent;

    // A button whose indents leave no width skips its text. Otherwise the text fits into at most
    // two lines.
    if (text_width > 0)
        g.drawFittedText (button.getButtonText(), left_indent, y_indent, text_width, height - 2 * y_indent,
                          juce::Justification::centred, 2);
}

void LookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                               bool ticked, bool, bool, bool shouldDrawButtonAsDown)
{
    component.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // The box is the window-button key with the check mark filling its face.
    // It is painted straight from the key's drawing rather than through a
    // button made for each paint.
    juce::Graphics::ScopedSaveState saved (g);
    // Moves the origin to the box so the key paints from (0, 0). The sizes are cut to whole
    // pixels.
    g.addTransform (juce::AffineTransform::translation (x, y));
    LookAndFeel_DocumentWindowButton::paint_key (g, LookAndFeel_DocumentWindowButton::KeyColours::of (*this),
                                                 (float) (int) w, (float) (int) h, shouldDrawButtonAsDown,
                                                 ticked ? tick_mark() : no_tick(), 1.0f);
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto bounds = label.getLocalBounds().toFloat();

    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner_size);

    const auto enabled = label.isEnabled();

    // While the label is being edited, its editor shows the text, so only the background and
    // outline are drawn here.
    if (! label.isBeingEdited())
    {
        const auto alpha = enabled ? 1.0f : 0.5f;
        const auto font = font_for_height (label.getFont().getHeight());

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // Allows as many lines as whole font heights fit, and at least one: an area 40 high with a
        // 15-pixel font allows 2.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (enabled)
    {
        // If the label is being edited while disabled, neither branch sets a colour, so the
        // outline is stroked in the background colour that is still set.
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRoundedRectangle (bounds, corner_size, 2.0f);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    // Set in by one pixel, so the focus ring drawn at half a pixel surrounds it.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, corner_size);

    const auto enabled = box.isEnabled();

    if (enabled && box.hasKeyboardFocus (false))
    {
        g.setColour (focus_blue);
        g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, corner_size, 1.0f);
    }

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;

    juce::Path arrows;
    // Two triangles in the button area: an up arrow in the upper half, from 25 to 45 percent of
    // its height, and a down arrow in the lower half, from 55 to 75 percent.
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.25f, bx + bw * 0.7f, by + bh * 0.45f, bx + bw * 0.3f, by + bh * 0.45f);
    arrows.addTriangle (bx + bw * 0.5f, by + bh * 0.75f, bx + bw * 0.7f, by + bh * 0.55f, bx + bw * 0.3f, by + bh * 0.55f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (enabled ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, corner_size);

    // Inside an alert window, the editor also gets a one-pixel line along its bottom in the
    // outline colour.
    if (width > 0 && dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr)
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.fillRect (0, height - 1, width, 1);
    }
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    // A read-only editor keeps the plain outline even with focus; a disabled one draws no outline.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, corner_size, 1.0f);
}

void LookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                   double progress, const juce::String& textToShow)
{
    juce::LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, textToShow);
}
} // namespace vq
