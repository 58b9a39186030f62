/*
 * Draws tooltips, tab buttons and file-browser rows and icons, plus small pieces of browser and
 * layout chrome. Tooltip sizing and tooltip painting both use layout_tooltip_text, so the measured
 * box and the drawn text come from the same layout. A file row asks get_file_icon for one of the
 * own icons, keyed by "-directory-" or by the extension. If an icon exists, the row shows it with
 * shown_name; otherwise the framework's icon and name stay. Each icon is rendered once per key
 * into the image cache, as a white fill of its SVG path data.
 */
#include "LookAndFeel.h"

namespace vq
{
namespace
{
    // One lookup entry: a key, which is either the directory marker or an extension with its
    // leading dot, and the SVG path data of its icon.
    struct FileIconPath
    {
        const char* key;
        const char* svg;
    };

    // The file browser's own icons, each inside a 32 x 32 box. Keys compare
    // exactly, letter case included.
    constexpr const char* document_svg = "M9 4 H19 V11 H26 V26 A2 2 0 0 1 24 28 H9 A2 2 0 0 1 7 26 V6 A2 2 0 0 1 9 4 Z "
                                         "M21 4.5 L25.5 9 H21 Z";

    // file_icon_path searches these entries in order. The two extensions share the document
    // outline.
    constexpr FileIconPath file_icon_paths[] = {
        { "-directory-", "M4 12 H28 V26 A2 2 0 0 1 26 28 H6 A2 2 0 0 1 4 26 Z "
                         "M4 10 V5 H12 L13 7 H28 V10 Z" },
        { ".preset", document_svg },
        { ".rvp", document_svg },
    };

    // A linear search. An empty key, as for a file without an extension, matches no entry and
    // gives null.
    const char* file_icon_path (const juce::String& key)
    {
        for (const auto& entry : file_icon_paths)
            if (key == entry.key)
                return entry.svg;

        return nullptr;
    }

    /** The file's name as the row shows it beside one of the own icons: the
        last path element without its extension, unless the only dot starts it. */
    juce::String shown_name (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        const auto separator = path.lastIndexOfChar (juce::File::getSeparatorChar());
        const auto dot = path.lastIndexOfChar ('.');

        // At least one character must lie between the separator and the last dot. "/a/x.rvp" gives
        // "x". "/a/.rvp", a path with no dot, or a dot only in a folder name keep the whole last
        // element.
        if (dot >= separator + 2)
            return path.substring (separator + 1, dot);

        return path.substring (separator + 1);
    }

    // The text runs along the tab's length at half its depth, centred, and is underlined while the
    // button itself holds keyboard focus.
    juce::TextLayout layout_tab_text (juce::TabBarButton& button, float length, float depth, juce::Colour colour)
    {
        juce::Font font (depth * 0.5f);
        font.setUnderline (button.hasKeyboardFocus (false));

        juce::AttributedString text;
        text.setJustification (juce::Justification::centred);
        text.append (button.getButtonText().trim(), font, colour);

        juce::TextLayout layout;
        layout.createLayout (text, length);
        return layout;
    }
} // namespace

//==============================================================================
juce::TextLayout LookAndFeel::layout_tooltip_text (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (18.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    // Wraps at 400 pixels with balanced line lengths, so a long tip becomes a block of similar
    // lines rather than one long line and a short remainder.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    // Black is used only for measuring, since the colour does not change the size. drawTooltip
    // lays the text out again in its own colour.
    const auto layout = layout_tooltip_text (tipText, juce::Colours::black);
    // Pads the text by 14 pixels horizontally and 6 vertically.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    const auto centre_x = parentArea.getX() + parentArea.getWidth() / 2;
    const auto centre_y = parentArea.getY() + parentArea.getHeight() / 2;

    // The tip opens toward the parent's centre. In a parent 1920 wide, a pointer at x 1500 is past
    // the centre at 960, so the box ends 12 pixels left of it. At x 400 the box starts 24 pixels
    // to its right. Vertically it sits 6 pixels above or below.
    const auto x = screenPos.x > centre_x ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > centre_y ? screenPos.y - h - 6 : screenPos.y + 6;

    // The box is then moved back inside the parent area if either placement runs past it.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // A one-pixel outline inside the bounds, drawn before the text.
    g.drawRect (0, 0, width, height, 1);

    layout_tooltip_text (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

//==============================================================================
void LookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    // Sets the hand cursor on every paint.
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    const auto enabled = button.isEnabled();
    // The text alpha is 1 when hovered or pressed, 0.8 otherwise, and 0.3 when disabled.
    const auto text_alpha = enabled ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    const auto active = button.getActiveArea();
    auto& bar = button.getTabbedButtonBar();
    const auto orientation = bar.getOrientation();

    // Top tabs are flat: one fill for the selected tab, a darker one for the rest, white text, no
    // edges, and none of the colour lookups below.
    if (orientation == juce::TabbedButtonBar::TabsAtTop)
    {
        g.setColour (juce::Colour (button.getToggleState() ? 0xff263238 : 0xff181f22));
        g.fillRect (active);

        layout_tab_text (button, (float) active.getWidth(), (float) active.getHeight(),
                         juce::Colours::white.withMultipliedAlpha (text_alpha))
            .draw (g, button.getTextArea().toFloat());
        return;
    }

    // Other orientations start from the tab's own colour. It gets more saturated when focus is in
    // the tab or its children, and half transparent when disabled.
    auto background = button.getTabBackgroundColour();

    if (button.hasKeyboardFocus (true))
        background = background.withMultipliedSaturation (1.3f);

    if (! enabled)
        background = background.withMultipliedAlpha (0.5f);

    g.setColour (background);
    g.fillRect (active);

    // One-pixel strips go on each edge except the one facing the content: bottom tabs skip the
    // top, left tabs skip the right, and right tabs skip the left. They are painted over the fill
    // in the same colour.
    auto edges = active;

    if (orientation != juce::TabbedButtonBar::TabsAtBottom)
        g.fillRect (edges.removeFromTop (1));

    g.fillRect (edges.removeFromBottom (1));

    if (orientation != juce::TabbedButtonBar::TabsAtRight)
        g.fillRect (edges.removeFromLeft (1));

    if (orientation != juce::TabbedButtonBar::TabsAtLeft)
        g.fillRect (edges.removeFromRight (1));

    // The fallback is black or white, whichever contrasts with the background.
    auto text_colour = background.contrasting (1.0f);

    // A colour set on the button wins over one on the bar, which wins over this look-and-feel's.
    // The front tab uses the front-text id; the other tabs use the tab-text id.
    if (button.findParentComponentOfClass<juce::TabbedButtonBar>() != nullptr)
    {
        const auto id = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                            : juce::TabbedButtonBar::tabTextColourId;

        if (button.isColourSpecified (id))
            text_colour = button.findColour (id);
        else if (bar.isColourSpecified (id))
            text_colour = bar.findColour (id);
        else if (isColourSpecified (id))
            text_colour = findColour (id);
    }

    const auto area = button.getTextArea().toFloat();
    // Side tabs run their text along the height, so length and depth swap.
    const auto vertical = orientation == juce::TabbedButtonBar::TabsAtLeft || orientation == juce::TabbedButtonBar::TabsAtRight;
    const auto length = vertical ? area.getHeight() : area.getWidth();
    const auto depth = vertical ? area.getWidth() : area.getHeight();

    juce::AffineTransform transform;

    // Maps a length-by-depth box at the origin onto the text area. Left tabs turn a quarter
    // anticlockwise and are placed at the area's bottom-left, so the text reads upward. Right tabs
    // turn clockwise from the top-right, so it reads downward. Bottom tabs are only moved.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtBottom:
            transform = juce::AffineTransform::translation (area.getX(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtLeft:
            transform = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                            .translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                            .translated (area.getRight(), area.getY());
            break;
        // Top tabs returned earlier, so this case is not expected and applies no transform.
        case juce::TabbedButtonBar::TabsAtTop:
        default:
            jassertfalse;
            break;
    }

    // Restores the graphics transform once the turned text is drawn.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (transform);
    layout_tab_text (button, length, depth, text_colour.withMultipliedAlpha (text_alpha))
        .draw (g, { length, depth });
}

void LookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
}

// Left empty so that nothing is painted behind the front tab.
void LookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

//==============================================================================
const juce::Drawable* LookAndFeel::getDefaultFolderImage()
{
    return &folder_icon;
}

const juce::Drawable* LookAndFeel::getDefaultDocumentFileImage()
{
    return &document_icon;
}

juce::Image LookAndFeel::get_file_icon (const juce::File& file, int size)
{
    juce::String key;

    // Directories use the marker key. A file's key is its extension with the dot, taken only when
    // the last dot comes after the last separator, so a dot in a folder name gives no key.
    if (file.isDirectory())
    {
        key = "-directory-";
    }
    else
    {
        const auto path = file.getFullPathName();
        const auto dot = path.lastIndexOfChar ('.');

        if (dot > path.lastIndexOfChar (juce::File::getSeparatorChar()))
            key = path.substring (dot);
    }

    const auto* svg = file_icon_path (key);

    // A row too low for any icon gets none rather than an image of no pixels.
    if (svg == nullptr || size < 1)
        return {};

    // The cache key depends on the icon key only, not on the size.
    const auto hash = ("L&F-DirectoryIcon" + key).hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (image.isNull())
    {
        // A transparent square, cleared on creation. The path is scaled to fit the square with its
        // proportions kept.
        image = juce::Image (juce::Image::ARGB, size, size, true);

        const auto outline = juce::Drawable::parseSVGPath (svg);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillPath (outline, outline.getTransformToScaleToFit (0.0f, 0.0f, (float) size, (float) size, true));

        juce::ImageCache::addImageToCache (image, hash);
    }

    return image;
}

void LookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                      const juce::String& filename, juce::Image* icon,
                                      const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                      bool isDirectory, bool isItemSelected, int itemIndex,
                                      juce::DirectoryContentsDisplayComponent& component)
{
    // The icon is 4 pixels smaller than the row height.
    auto own_icon = get_file_icon (file, height - 4);

    // With an own icon, the row shows the shortened name; otherwise the framework's filename and
    // icon pass through. Both branches use LookAndFeel_V2's row drawing.
    if (own_icon.isValid())
        juce::LookAndFeel_V2::drawFileBrowserRow (g, width, height, file, shown_name (file), &own_icon,
                                                  fileSizeDescription, fileTimeDescription,
                                                  isDirectory, isItemSelected, itemIndex, component);
    else
        juce::LookAndFeel_V2::drawFileBrowserRow (g, width, height, file, filename, icon,
                                                  fileSizeDescription, fileTimeDescription,
                                                  isDirectory, isItemSelected, itemIndex, component);
}

juce::Button* LookAndFeel::createFileBrowserGoUpButton()
{
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    // An upward arrow in a 100-unit box, with its tail at the bottom centre and its tip at the
    // top: a 40-unit shaft, a 100-unit-wide head and a 50-unit head length.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath image;
    image.setFill (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    image.setPath (arrow);

    button->setImages (&image);
    return button;
}

//==============================================================================
void LookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int w, int h, const juce::String& text,
                                             const juce::Justification& justification, juce::GroupComponent& group)
{
    // Forwards to LookAndFeel_V2's outline.
    juce::LookAndFeel_V2::drawGroupComponentOutline (g, w, h, text, justification, group);
}

void LookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool, bool isMouseOver, bool isMouseDragging)
{
    // Nothing is drawn unless the bar is hovered or dragged, so it is invisible at rest.
    if (isMouseOver || isMouseDragging)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
}
} // namespace vq
