/*
 * Builds and paints window chrome for the LookAndFeel class: title-bar buttons, the title bar and
 * the corner resizer. Each button is a LookAndFeel_DocumentWindowButton holding a glyph path in
 * its own units, which paint_key later fits into the key, so the glyph's coordinate scale doesn't
 * matter. The title bar is flat colour bands with the window name placed in the title space.
 */
#include "LookAndFeel.h"
#include "LookAndFeel_DocumentWindowButton.h"

namespace vq
{
juce::Button* LookAndFeel::createDocumentWindowButton (int buttonType)
{
    juce::Path shape;
    const char* name = nullptr;

    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:
            name = "close";
            // Segments live in a unit square, and stroke widths are relative to it: 0.35 for the
            // cross, 0.25 for the minus and plus.
            shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.35f);
            shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.35f);
            break;

        case juce::DocumentWindow::minimiseButton:
            name = "minimise";
            shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.25f);
            break;

        case juce::DocumentWindow::maximiseButton:
        {
            shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, 0.25f);
            shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.25f);

            // While maximised the button shows two overlapping frames.
            juce::Path frames;
            // The back 100-unit frame is an open path round its left, top and right sides, ending
            // where the front frame, offset by 45, covers it.
            frames.startNewSubPath (45.0f, 100.0f);
            frames.lineTo (0.0f, 100.0f);
            frames.lineTo (0.0f, 0.0f);
            frames.lineTo (100.0f, 0.0f);
            frames.lineTo (100.0f, 45.0f);
            frames.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
            // Writes the 30-unit stroke outline back into frames, turning the lines into a
            // fillable shape with square corners and flush ends.
            juce::PathStrokeType (30.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createStrokedPath (frames, frames);

            // Only maximise gets different glyphs for its normal and toggled states.
            auto* button = new LookAndFeel_DocumentWindowButton ("maximise", shape, frames, 0.55f);
            button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
            return button;
        }

        default:
            // Any other type trips a debug assertion and gets no button.
            jassertfalse;
            return nullptr;
    }

    // Close and minimise use one glyph for both toggle states.
    auto* button = new LookAndFeel_DocumentWindowButton (name, shape, shape, 0.55f);
    button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return button;
}

void LookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                              bool drawTitleTextOnLeft)
{
    g.setColour (findColour (titleBarColourId));
    g.fillAll();
    g.setColour (findColour (titleBarShadowColourId));
    // A 2-pixel shadow band sits just above the 1-pixel edge on the bottom row.
    g.fillRect (0, h - 3, w, 2);
    g.setColour (findColour (titleBarEdgeColourId));
    g.fillRect (0, h - 1, w, 1);

    const juce::Font font ((float) h * 0.65f, juce::Font::bold);
    g.setFont (font);

    const auto& name = window.getName();
    auto textW = (int) std::ceil (font.getStringWidthFloat (name));

    // The icon itself is not drawn; the room it would take keeps the text
    // where it sits in windows that have one.
    if (icon != nullptr && icon->getHeight() > 0)
        textW += icon->getWidth() * (int) font.getHeight() / icon->getHeight() + 4;

    // The icon adds its width scaled to the font height, in integer steps, plus 4. At h 24 the
    // font is 15.6, truncated to 15, so a 32-by-32 icon adds 19; the total is then capped at the
    // title space.
    textW = juce::jmin (titleSpaceW, textW);

    // Centred text starts no further left than titleSpaceX, and the check below moves it back left
    // if its end passes the title space.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    g.setColour (findColour (titleTextColourId));
    // Names that don't fit in textW are cut with an ellipsis.
    g.drawText (name, textX, 0, textW, h, juce::Justification::centredLeft, true);
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    juce::Path corner;
    // Fills the lower-right half, bounded by the diagonal from the top-right to the bottom-left
    // corner.
    corner.addTriangle ((float) w, 0.0f, 0.0f, (float) h, (float) w, (float) h);

    const juce::Colour base (0xff53566a);
    // Hover brightens the colour; the last flag is not used.
    g.setColour (isMouseOver ? base.brighter (0.5f) : base);
    g.fillPath (corner);
}
} // namespace vq
