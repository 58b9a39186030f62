/*
 * Tests the look-and-feel singleton's fonts, colour table and lifetime, and the font data compiled
 * into the program. The font test reads the raw TrueType bytes: name-table strings and the table
 * directory. Typeface and font tests check that font requests resolve to the compiled-in face,
 * apart from monospaced ones. The colour test compares every entry of the table against literal
 * values; a few entries are derived with helpers that follow the brighten and darken formulas, and
 * these helpers are checked against hand-worked values first.
 */
#include "vq_utils/UI/LookAndFeel.h"

#include "QuorvaneFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    vq::LookAndFeel& lnf() { return *vq::LookAndFeel::getInstance(); }

    /** Each colour channel applied to f and truncated; alpha kept. */
    template <typename F>
    juce::uint32 per_channel (juce::Colour c, F f)
    {
        // The float result is cast to an 8-bit channel, which truncates rather than rounds.
        const auto channel = [&] (juce::uint8 v) { return (juce::uint32) (juce::uint8) f ((float) v); };
        return ((juce::uint32) c.getAlpha() << 24) | (channel (c.getRed()) << 16) | (channel (c.getGreen()) << 8) | channel (c.getBlue());
    }

    /** Brightened by amount: each channel c becomes 255 - (255 - c) / (1 + amount). */
    juce::uint32 brightened (juce::Colour c, float amount)
    {
        // For black with amount 0.3: 255 - 255 / 1.3 = 58.85, truncated to 58, which is 0x3a.
        return per_channel (c, [=] (float v) { return 255.0f - (255.0f - v) / (1.0f + amount); });
    }

    /** Darkened by amount: each channel c becomes c / (1 + amount). */
    juce::uint32 darkened (juce::Colour c, float amount)
    {
        // For white with amount 0.4: 255 / 1.4 = 182.1, truncated to 182, which is 0xb6.
        return per_channel (c, [=] (float v) { return v / (1.0f + amount); });
    }

    // Keeps the red, green and blue bytes and puts the given alpha in the top byte.
    juce::uint32 with_alpha (juce::Colour c, juce::uint8 alpha) { return ((juce::uint32) alpha << 24) | (c.getARGB() & 0xffffffu); }
}

// The TrueType file of Source Sans Pro Light version 2.020, 293,220 bytes,
// with the hinting tables that later versions of the file no longer carry.
TEST (LookAndFeel, TheCompiledInFontIsSourceSansProLight2020)
{
    EXPECT_EQ (QuorvaneFonts::SourceSansProLight_ttfSize, 293220);

    // Built with an explicit length so the zero bytes in the font data are kept.
    const std::string font (QuorvaneFonts::SourceSansProLight_ttf, (size_t) QuorvaneFonts::SourceSansProLight_ttfSize);
    // Name-table strings are big-endian UTF-16, so each ASCII character is preceded by a zero
    // byte.
    const auto utf16_be = [] (const std::string& ascii)
    {
        std::string text;
        for (char c : ascii)
            text += std::string (1, '\0') + c;
        return text;
    };
    EXPECT_NE (font.find (utf16_be ("Version 2.020;")), std::string::npos) << "the version in the name table";
    EXPECT_NE (font.find (utf16_be ("Source Sans Pro Light")), std::string::npos);

    // The table directory (a 16-byte entry per table after a 12-byte header)
    // names the hinting tables.
    const auto tables = (size_t) (((unsigned char) font[4] << 8) | (unsigned char) font[5]);
    std::vector<std::string> tags;
    for (size_t i = 0; i < tables; ++i)
        tags.push_back (font.substr (12 + 16 * i, 4));
    // Tags are exactly four bytes, so "cvt " needs its trailing space.
    for (const char* table : { "fpgm", "prep", "cvt ", "gasp" })
        EXPECT_NE (std::find (tags.begin(), tags.end(), table), tags.end()) << table;
}

TEST (LookAndFeel, EveryTypefaceButTheMonospacedOneIsTheCompiledInFont)
{
    const auto product = vq::LookAndFeel::create_product_typeface();
    ASSERT_NE (product, nullptr);
    EXPECT_EQ (product->getName(), "Source Sans Pro");

    // Named, default sans-serif and default serif faces, in plain, bold, italic and named styles,
    // must all resolve to the compiled-in face with its own style.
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

    // Monospaced text must still get a real monospaced face, so it has to differ from the
    // compiled-in face.
    const juce::Font mono (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain);
    auto typeface = lnf().getTypefaceForFont (mono);
    ASSERT_NE (typeface, nullptr);
    EXPECT_NE (typeface->getName(), product->getName());
}

TEST (LookAndFeel, TheFontForAHeightNamesItsStyleByTheHeight)
{
    struct Case { float height; const char* style; };
    // The style boundaries are at 20 and 50: below 20 gives Regular, 20 up to 50 gives Thin, and
    // 50 or more gives Ultra Light. The cases sit on each side of both boundaries.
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
    // A 15-pixel label font falls below 20, so it is Regular and keeps its height.
    EXPECT_EQ (lnf().getLabelFont (label).getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (lnf().getLabelFont (label).getHeight(), 15.0f);
}

TEST (LookAndFeel, TheButtonFontIsSixTenthsOfTheHeightUpTo22)
{
    juce::TextButton button;
    // 0.6 x 20 = 12 and 0.6 x 30 = 18, while 0.6 x 40 = 24 is capped at 22.
    EXPECT_FLOAT_EQ (lnf().getTextButtonFont (button, 20).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (lnf().getTextButtonFont (button, 30).getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (lnf().getTextButtonFont (button, 40).getHeight(), 22.0f);
}

TEST (LookAndFeel, ColoursOfTheTableAndTheDarkSchemeElsewhere)
{
    using Lnf = vq::LookAndFeel;
    using Lasso = juce::LassoComponent<juce::Component>;
    const auto black = juce::Colour (0xff000000);
    const auto white = juce::Colour (0xffffffff);
    const auto light_blue = juce::Colour (0xffadd8e6);

    // The whole table, own IDs first.
    struct Case { int id; juce::uint32 argb; };
    const Case cases[] = {
        { Lnf::titleBarColourId, 0xff2b2b2b },
        { Lnf::titleBarShadowColourId, 0xff1a1a1a },
        { Lnf::titleBarEdgeColourId, 0xff333333 },
        { Lnf::titleTextColourId, 0xffffffff },
        { Lnf::windowButtonOuterColourId, 0xff1a1a1a },
        { Lnf::windowButtonMiddleColourId, 0xff161616 },
        { Lnf::windowButtonInnerColourId, 0xff333333 },
        { Lnf::windowButtonGlyphColourId, 0xff4e4e4e },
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
        { juce::TabbedButtonBar::tabTextColourId, brightened (black, 0.3f) },
        { juce::ToggleButton::textColourId, darkened (white, 0.4f) },
        { Lasso::lassoFillColourId, with_alpha (light_blue, 0x4c) },
        { Lasso::lassoOutlineColourId, with_alpha (light_blue, 0xcc) },
    };

    // The derived ones, worked out by hand.
    EXPECT_EQ (brightened (black, 0.3f), 0xff3a3a3au);
    EXPECT_EQ (darkened (white, 0.4f), 0xffb6b6b6u);
    EXPECT_EQ (with_alpha (light_blue, 0x4c), 0x4cadd8e6u);

    for (const auto& c : cases)
        EXPECT_EQ (lnf().findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // IDs outside the table must fall back to the stock dark scheme, so they are compared with a
    // default LookAndFeel_V4.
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
