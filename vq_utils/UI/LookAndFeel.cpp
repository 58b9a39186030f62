/*
 * Builds the product look-and-feel. The constructor fills the colour table, names the default
 * sans-serif face, makes the knob artwork and makes the two file-browser icon outlines. The font
 * overrides send every typeface that is not monospaced to one compiled-in font. Label fonts are
 * chosen by height in font_for_height, whose family name only picks a style when
 * getTypefaceForFont resolves the font.
 */
#include "LookAndFeel.h"

#include "KnobArtwork.h"
#include "QuorvaneFonts.h"

namespace vq
{
namespace
{
    // A closed tab that slopes down to the right to (25, 17), then a rounded body from (12, 18) to
    // (41.8, 36), one unit below the tab's base.
    juce::Path make_folder_outline()
    {
        juce::Path path;

        // The tab and the body of a folder.
        path.startNewSubPath (12.0f, 17.0f);
        path.lineTo (12.0f, 14.0f);
        path.lineTo (22.0f, 14.0f);
        path.lineTo (25.0f, 17.0f);
        path.closeSubPath();

        path.addRoundedRectangle (12.0f, 18.0f, 29.8f, 18.0f, 1.5f);
        return path;
    }

    // Two closed subpaths: the page with its corner cut from (28, 12) to (34, 18), and the folded
    // flap inside that cut, set in half a unit along its diagonal.
    juce::Path make_document_outline()
    {
        juce::Path path;

        // A page with its top-right corner folded over.
        path.startNewSubPath (15.0f, 12.0f);
        path.lineTo (28.0f, 12.0f);
        path.lineTo (34.0f, 18.0f);
        path.lineTo (34.0f, 36.0f);
        path.lineTo (15.0f, 36.0f);
        path.closeSubPath();

        path.startNewSubPath (28.0f, 12.5f);
        path.lineTo (33.5f, 18.0f);
        path.lineTo (28.0f, 18.0f);
        path.closeSubPath();
        return path;
    }
} // namespace

// The declaration passes false as its second argument, so getInstance may create a fresh instance
// after an earlier one was deleted.
JUCE_IMPLEMENT_SINGLETON (LookAndFeel)

LookAndFeel::LookAndFeel()
{
    // Fixed colours by id, as ARGB words. The title-bar and window-button entries use this class's
    // own ids; the rest use the framework components' ids.
    const std::pair<int, juce::uint32> colours[] = {
        { titleBarColourId, 0xff2b2b2b },
        { titleBarShadowColourId, 0xff1a1a1a },
        { titleBarEdgeColourId, 0xff333333 },
        { titleTextColourId, 0xffffffff },
        { windowButtonOuterColourId, 0xff1a1a1a },
        { windowButtonMiddleColourId, 0xff161616 },
        { windowButtonInnerColourId, 0xff333333 },
        { windowButtonGlyphColourId, 0xff4e4e4e },

        { juce::TextButton::buttonColourId, 0xff1f1f1f },
        { juce::TextButton::buttonOnColourId, 0xff6e7182 },
        { juce::TextButton::textColourOffId, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::TooltipWindow::backgroundColourId, 0xff3e3e3e },
        { juce::TooltipWindow::outlineColourId, 0xffcacaca },
        { juce::TooltipWindow::textColourId, 0xffcacaca },
        { juce::ProgressBar::backgroundColourId, 0xff707070 },
        { juce::ProgressBar::foregroundColourId, 0xffff0618 },
        { juce::Label::textColourId, 0xffc6c6c6 },
        { juce::ResizableWindow::backgroundColourId, 0xff2b2b2b },
        { juce::FileChooserDialogBox::titleTextColourId, 0xff808080 },
        { juce::AlertWindow::backgroundColourId, 0xff2b2b2b },
        { juce::AlertWindow::textColourId, 0xff808080 },
        { juce::AlertWindow::outlineColourId, 0x0f808080 },
        { juce::ColourSelector::backgroundColourId, 0xff2b2b2b },
        { juce::ColourSelector::labelTextColourId, 0xffc6c6c6 },
        { juce::TextEditor::focusedOutlineColourId, 0x880091cd },
        { juce::TextEditor::highlightColourId, 0xffff0000 },
        { juce::PopupMenu::backgroundColourId, 0xff2b2b2b },
        { juce::PopupMenu::textColourId, 0xff808080 },
        { juce::PopupMenu::headerTextColourId, 0xff808080 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff3c3c3c },
        { juce::PopupMenu::highlightedTextColourId, 0xff808080 },
        { juce::ListBox::backgroundColourId, 0xff2b2b2b },
        { juce::ListBox::textColourId, 0xffb3b3b3 },
        { juce::ListBox::outlineColourId, 0xff484848 },
        { juce::ScrollBar::backgroundColourId, 0xff555555 },
        { juce::ScrollBar::trackColourId, 0xff666666 },
        { juce::ScrollBar::thumbColourId, 0xff808080 },
        { juce::DirectoryContentsDisplayComponent::textColourId, 0xffb3b3b3 },
        { juce::ComboBox::backgroundColourId, 0xff181818 },
        { juce::ComboBox::textColourId, 0xff808080 },
        { juce::ComboBox::outlineColourId, 0xff484848 },
        { juce::ComboBox::buttonColourId, 0xffc0c0c0 },
        { juce::ComboBox::arrowColourId, 0xff808080 },
        { juce::TabbedButtonBar::frontTextColourId, 0xff000000 },
    };

    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));

    // Colours made from named colours. The two lasso colours share one base and differ only in
    // alpha.
    setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colours::black.brighter (0.3f));
    setColour (juce::ToggleButton::textColourId, juce::Colours::white.darker (0.4f));
    setColour (juce::LassoComponent<juce::Component>::lassoFillColourId, juce::Colour (0xffadd8e6).withAlpha ((juce::uint8) 0x4c));
    setColour (juce::LassoComponent<juce::Component>::lassoOutlineColourId, juce::Colour (0xffadd8e6).withAlpha ((juce::uint8) 0xcc));

    // getTypefaceForFont exempts this same name from its monospaced test, so the default
    // sans-serif font always resolves to the compiled-in face.
    setDefaultSansSerifTypefaceName ("SourceSansPro");

    // Built once here, so the rotary-slider drawing only fills prebuilt paths.
    knob_artwork = std::make_unique<KnobArtwork>();

    // Both icons are grey fills of fixed outlines. getDefaultFolderImage and
    // getDefaultDocumentFileImage hand out pointers to these members, which stay valid while this
    // object lives.
    folder_icon.setPath (make_folder_outline());
    folder_icon.setFill (juce::Colour (0xff808080));
    document_icon.setPath (make_document_outline());
    document_icon.setFill (juce::Colour (0xff808080));
}

LookAndFeel::~LookAndFeel()
{
    // Stops getInstance from returning this object once its destruction has begun.
    clearSingletonInstance();

    // The framework's shutdown deletes this object. In a plug-in module that
    // happens on the host's thread that lets go of the last instance, after
    // the module's own message thread has stopped; that thread is then the
    // only one running framework code and stands in for the message thread
    // while the shared tooltip window (a timer and a desktop mouse listener)
    // goes. Elsewhere the shutdown runs on the message thread and this does
    // nothing.
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
        if (! messages->currentThreadHasLockedMessageManager())
            messages->setCurrentThreadAsMessageThread();
}

juce::Typeface::Ptr LookAndFeel::create_product_typeface()
{
    // Each call builds a new typeface from the embedded font bytes; nothing here keeps it between
    // calls.
    return juce::Typeface::createSystemTypefaceFor (QuorvaneFonts::SourceSansProLight_ttf,
                                                    (size_t) QuorvaneFonts::SourceSansProLight_ttfSize);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    // The framework's monospaced requests carry a name containing "Monospaced" and keep the base
    // class's resolution. Every other name gets the compiled-in face.
    if (name != "SourceSansPro" && name.contains ("Monospaced"))
        return juce::LookAndFeel::getTypefaceForFont (font);

    return create_product_typeface();
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 60 percent of the button height, capped at 22. A 30-pixel button gets 18; any
    // button taller than about 36.7 pixels gets 22.
    return juce::Font (juce::jmin ((float) buttonHeight * 0.6f, 22.0f));
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the label's font height is kept; its typeface name and style are replaced.
    return font_for_height (label.getFont().getHeight());
}

juce::Font LookAndFeel::font_for_height (float height)
{
    // Below 20 gives "Regular", 20 up to 50 gives "Thin", and 50 or more gives "Ultra Light". So
    // 14 gives Regular, 30 gives Thin and 72 gives Ultra Light.
    const char* style = height < 20.0f ? "Regular" : (height < 50.0f ? "Thin" : "Ultra Light");
    return juce::Font ("Helvetica Neue", style, height);
}
} // namespace vq
