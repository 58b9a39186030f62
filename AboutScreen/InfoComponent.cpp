/*
 * Builds the about screen's children in the constructor, paints the background, a header band, the
 * two parsed logos and a divider, and places most children from the current size in resized. The
 * two hyperlink buttons and the two text buttons all report to buttonClicked. It opens the home
 * page with a campaign parameter or the support contact, or fades the screen out. The logo link is
 * an invisible button over the painted maker logo, so both must keep the rectangle 16, 16, 128,
 * 128.
 */
#include "AboutScreen/InfoComponent.h"

#include "UI/MakerLogo.h"
#include "UI/WebLinks.h"
#include "vq_debugging/Logger.h"

#include <cstring>

namespace
{
    // The VST wordmark, drawn for this screen: the three letters on a
    // rounded plate.
    const char* const vst_logo_svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 141.5 75.1">
  <rect fill="#8B9EA7" x="0" y="0" width="141.5" height="75.1" rx="8" ry="8"/>
  <path fill="#C8D7DF" d="M10 12H21L28 46L35 12H46L34 63H22Z"/>
  <path fill="#C8D7DF" d="M52 12H88V22H62V33H88V63H52V53H78V42H52Z"/>
  <path fill="#C8D7DF" d="M94 12H131V22H117.5V63H107.5V22H94Z"/>
</svg>
)svg";

    // Builds a label that cannot be edited, in a plain regular font of the given height;
    // editing_colour and the transparent background matter only once a caller turns editing on, as
    // the version label does.
    std::unique_ptr<juce::Label> make_info_label (const juce::String& text, float height,
                                                  juce::Justification justification, juce::uint32 colour,
                                                  juce::uint32 editing_colour = 0xff000000)
    {
        auto label = std::make_unique<juce::Label> ("new label", text);
        label->setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (justification);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (colour));
        label->setColour (juce::TextEditor::textColourId, juce::Colour (editing_colour));
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        return label;
    }

    // Parses a NUL-terminated SVG text into a drawable; strlen supplies the byte count, and a text
    // that fails to parse gives null, which paint checks for.
    std::unique_ptr<juce::Drawable> parse_svg (const char* document)
    {
        return juce::Drawable::createFromImageData (document, std::strlen (document));
    }

    // Built afresh on each click: the site root with utm_campaign=InfoComponent added as a query
    // parameter.
    juce::URL home_page_with_campaign()
    {
        return juce::URL (site_base_url + "/").withParameter ("utm_campaign", "InfoComponent");
    }
} // namespace

InfoComponent::InfoComponent()
{
    // Used only as the two links' tooltip, so the tooltip shows the page without the campaign
    // parameter that the click adds.
    const auto home_page = site_base_url + "/";

    // An alpha of 0x44 in both colours keeps the credit faint.
    vst_credit_label = make_info_label (juce::translate ("VST PlugIn Technology by Steinberg Media Technologies"),
                                        15.0f, juce::Justification::centred, 0x44929292, 0x44000000);
    addAndMakeVisible (*vst_credit_label);

    // Both links open the page themselves, with the campaign; their own
    // targets stay empty so the framework opens nothing.
    brand_link = std::make_unique<juce::HyperlinkButton> (juce::translate ("[OSTRAVEN] Audio"), juce::URL());
    brand_link->setTooltip (home_page);
    brand_link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff75a1ec));
    brand_link->addListener (this);
    addAndMakeVisible (*brand_link);

    // Its text alpha of 0x00 makes this button invisible: it is only a clickable area over the
    // maker logo, placed here once and never moved by resized.
    logo_link = std::make_unique<juce::HyperlinkButton> (juce::translate ("new hyperlink"), juce::URL());
    logo_link->setTooltip (home_page);
    logo_link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0x00ffffff));
    logo_link->addListener (this);
    addAndMakeVisible (*logo_link);
    logo_link->setBounds (16, 16, 128, 128);

    version_caption_label = make_info_label (juce::translate ("version:"), 24.0f,
                                             juce::Justification::centredRight, 0xff929292);
    addAndMakeVisible (*version_caption_label);

    version_label = make_info_label (QUORVANE_VERSION_STRING, 24.0f, juce::Justification::centredLeft, 0xff929292);
    // Unlike the other labels, this one opens its editor on a single or double click, and losing
    // focus discards the edit.
    version_label->setEditable (true, true, true);
    version_label->addListener (this);
    addAndMakeVisible (*version_label);

    product_name_label = make_info_label ("Quorvane", 32.0f, juce::Justification::centred, 0xccffffff);
    addAndMakeVisible (*product_name_label);

    close_button = std::make_unique<juce::TextButton> ("new button");
    close_button->setButtonText ("X");
    close_button->addListener (this);
    addAndMakeVisible (*close_button);

    support_button = std::make_unique<juce::TextButton> ("new button");
    support_button->setButtonText ("contact support");
    support_button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff6ab88a));
    support_button->addListener (this);
    addAndMakeVisible (*support_button);

    // drawable1 holds the maker logo and drawable2 the VST wordmark; either is null if its SVG
    // fails to parse.
    drawable1 = parse_svg (maker_logo_svg);
    drawable2 = parse_svg (vst_logo_svg);

    // Setting the size calls resized, which needs every child created above, so this must stay
    // last.
    setSize (default_width, default_height);
}

InfoComponent::~InfoComponent()
{
    // Frees the children in declaration order, not in the reverse order that member destruction
    // would use.
    vst_credit_label.reset();
    brand_link.reset();
    logo_link.reset();
    version_caption_label.reset();
    version_label.reset();
    product_name_label.reset();
    close_button.reset();
    support_button.reset();
    drawable1.reset();
    drawable2.reset();
}

void InfoComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // The whole background first, then the 160-pixel header band over the full width.
    g.fillAll (juce::Colour (0xff3c3f43));

    g.setColour (juce::Colour (0xff333333));
    g.fillRect (0, 0, w, 160);

    VQ_ASSERT (drawable1 != 0);

    // Drawn at 80% opacity into the same rectangle that the logo link covers.
    if (drawable1 != nullptr)
        drawable1->drawWithin (g, juce::Rectangle<float> (16.0f, 16.0f, 128.0f, 128.0f),
                               juce::RectanglePlacement::centred, 0.8f);

    VQ_ASSERT (drawable2 != 0);

    // A 144 by 79 box whose bottom edge lies at h - 120, so the credit label at h - 112 sits 8
    // pixels below the wordmark; drawn at 25% opacity.
    if (drawable2 != nullptr)
        drawable2->drawWithin (g, juce::Rectangle<int> (w - 160, h - 199, 144, 79).toFloat(),
                               juce::RectanglePlacement::centred, 0.25f);

    g.setColour (juce::Colour (0xff6a6a6a));
    // A one-pixel divider 64 pixels above the bottom, with the support button's row at h - 48
    // below it.
    g.fillRect (0, h - 64, w, 1);
}

void InfoComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    // Positions hang off the centre: at the default width of 624, w / 2 - 140 is 172, so the
    // 424-wide name ends at 596, the caption ends at 380 and the version value runs from 388 to
    // 596.
    product_name_label->setBounds (w / 2 - 140, 16, 424, 40);
    version_caption_label->setBounds (w / 2 - 140, 64, 208, 32);
    version_label->setBounds (w / 2 + 76, 64, 208, 32);
    brand_link->setBounds (w / 2 - 140, 104, 424, 40);
    vst_credit_label->setBounds (w - 160, h - 112, 144, 32);
    close_button->setBounds (w - 40, 8, 32, 32);
    support_button->setBounds (w - 152, h - 48, 136, 32);
}

void InfoComponent::buttonClicked (juce::Button* button)
{
    // Both links share this branch because their own URLs are empty; fadeOut hides the screen over
    // 250 ms rather than deleting it.
    if (button == brand_link.get() || button == logo_link.get())
        open_url (home_page_with_campaign());
    else if (button == close_button.get())
        juce::Desktop::getInstance().getAnimator().fadeOut (this, 250);
    else if (button == support_button.get())
        open_url (juce::URL (support_contact_url().toString (true)));
}

void InfoComponent::labelTextChanged (juce::Label*)
{
    // An edited version text changes only what the screen shows.
}
