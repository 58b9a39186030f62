#include "vq_utils/UI/LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    vq::LookAndFeel& lnf() { return *vq::LookAndFeel::getInstance(); }
}

TEST (LookAndFeel, EveryTypefaceButTheMonospacedOneIsTheCompiledInFont)
{
    const auto product = vq::LookAndFeel::create_product_typeface();
    ASSERT_NE (product, nullptr);
    EXPECT_EQ (product->getName(), "Source Sans Pro");

    const juce::Font fonts[] = {
        juce::Font ("SourceSansPro", 15.0f, juce::Font::plain),
        juce::Font ("Helvetica Neue", "Thin", 20.0f),
        juce::Font ("Arial", 12.0f, juce::Font::bold),
        juce::Font ("Courier New", 12.0f, juce::Font::plain),
        juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain),
        juce::Font (juce::Font::getDefaultSerifFontName(), 12.0f, juce::Font::italic),
    };

    for (const auto& font : fonts)
    {
        auto typeface = lnf().getTypefaceForFont (font);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), product->getName()) << font.getTypefaceName();
        EXPECT_EQ (typeface->getStyle(), product->getStyle()) << font.getTypefaceName();
    }

    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain);
    auto typeface = lnf().getTypefaceForFont (mono);
    ASSERT_NE (typeface, nullptr);
    EXPECT_NE (typeface->getName(), product->getName());
}

TEST (LookAndFeel, TheFontForAHeightNamesItsStyleByTheHeight)
{
    struct Case { float height; const char* style; };
    const Case cases[] = { { 19.9f, "Regular" }, { 20.0f, "Thin" }, { 49.9f, "Thin" }, { 50.0f, "Ultra Light" }, { 74.0f, "Ultra Light" } };

    for (const auto& c : cases)
    {
        const auto font = lnf().font_for_height (c.height);
        EXPECT_EQ (font.getTypefaceName(), "Helvetica Neue");
        EXPECT_EQ (font.getTypefaceStyle(), c.style) << c.height;
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
    }

    juce::Label label ("l", "text");
    label.setFont (juce::Font (15.0f));
    EXPECT_EQ (lnf().getLabelFont (label).getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (lnf().getLabelFont (label).getHeight(), 15.0f);
}

TEST (LookAndFeel, TheButtonFontIsSixTenthsOfTheHeightUpTo22)
{
    juce::TextButton button;
    EXPECT_FLOAT_EQ (lnf().getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lnf().getTextButtonFont (button, 30).getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (lnf().getTextButtonFont (button, 40).getHeight(), 22.0f);
}

TEST (LookAndFeel, ColoursOfTheTableAndTheDarkSchemeElsewhere)
{
    struct Case { int id; juce::uint32 argb; };
    const Case cases[] = {
        { vq::LookAndFeel::titleBarColourId, 0xff2b2b2b },
        { vq::LookAndFeel::windowButtonGlyphColourId, 0xff4e4e4e },
        { juce::TextButton::buttonOnColourId, 0xff6e7182 },
        { juce::Label::textColourId, 0xffc6c6c6 },
        { juce::AlertWindow::outlineColourId, 0x0f808080 },
        { juce::TextEditor::focusedOutlineColourId, 0x880091cd },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff3c3c3c },
        { juce::ComboBox::backgroundColourId, 0xff181818 },
        { juce::TabbedButtonBar::tabTextColourId, 0xff3a3a3a },
        { juce::ToggleButton::textColourId, 0xffb6b6b6 },
        { juce::LassoComponent<juce::Component>::lassoFillColourId, 0x4cadd8e6 },
        { juce::LassoComponent<juce::Component>::lassoOutlineColourId, 0xccadd8e6 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lnf().findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    juce::LookAndFeel_V4 dark;
    for (int id : { (int) juce::Slider::thumbColourId, (int) juce::Slider::trackColourId, (int) juce::TextEditor::backgroundColourId })
        EXPECT_EQ (lnf().findColour (id), dark.findColour (id)) << std::hex << id;
}

TEST (LookAndFeel, OneInstancePerProcess)
{
    auto* first = vq::LookAndFeel::getInstance();
    EXPECT_EQ (vq::LookAndFeel::getInstance(), first);

    // After the framework's shutdown deleted it, the next use makes a fresh one.
    vq::LookAndFeel::deleteInstance();
    auto* second = vq::LookAndFeel::getInstance();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->findColour (vq::LookAndFeel::titleBarColourId).getARGB(), 0xff2b2b2bu);
}
