/*
 * Tests the product look-and-feel's window chrome by rendering it into images and checking pixels:
 * document-window buttons, the title bar and the corner resizer. Every drawing goes through
 * product_lnf() and draw_into from the test support, so the tests check the shipped drawing code
 * rather than a copy of it. Colours are checked with opaque_rgb, which needs full alpha, so
 * anti-aliased edge pixels never count as a hit. Positions come from worked geometry, and the
 * tolerances allow for how the rasteriser rounds edges.
 */
#include "vq_utils/UI/LookAndFeel.h"
#include "vq_utils/UI/LookAndFeel_DocumentWindowButton.h"
#include "support/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane_test;

namespace
{
    using Lnf = vq::LookAndFeel;
    using WindowButton = vq::LookAndFeel_DocumentWindowButton;

    constexpr juce::uint32 body = 0xff1a1a1a, top_rim = 0xff161616, bottom_rim = 0xff333333, glyph = 0xff4e4e4e;

    std::unique_ptr<WindowButton> window_button (int type, int w, int h)
    {
        // The unique_ptr owns the result, and dynamic_cast yields null when the factory makes no
        // button of this class, so callers must check for null before use.
        std::unique_ptr<WindowButton> button (dynamic_cast<WindowButton*> (product_lnf().createDocumentWindowButton (type)));
        if (button != nullptr)
            button->setSize (w, h);
        return button;
    }

    juce::Image paint (WindowButton& button, bool down)
    {
        // The mouse is never treated as over the button, so the pressed flag is the only state
        // that differs between paints.
        return draw_into (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) { button.paintButton (g, false, down); });
    }

    bool opaque_rgb (const juce::Image& image, int x, int y, juce::uint32 expected)
    {
        const auto pixel = image.getPixelAt (x, y);
        // Full alpha is required so a partly covered edge pixel whose colour happens to be close
        // cannot pass; same_rgb gets a tolerance of 1.
        return pixel.getAlpha() == 0xff && same_rgb (pixel, expected, 1);
    }
} // namespace

// Each type must come back named after its role and showing the pointing-hand cursor; a type that
// is not a single button must give no button at all.
TEST (WindowButtons, EachTypeIsAKeyOfItsNameWithThePointingHand)
{
    struct Case { int type; const char* name; };
    const Case cases[] = { { juce::DocumentWindow::closeButton, "close" },
                           { juce::DocumentWindow::minimiseButton, "minimise" },
                           { juce::DocumentWindow::maximiseButton, "maximise" } };

    for (const auto& c : cases)
    {
        auto button = window_button (c.type, 20, 20);
        // ASSERT stops this test here, so a null button is never dereferenced on the next line.
        ASSERT_NE (button, nullptr) << c.name;
        EXPECT_EQ (button->getName(), c.name);
        EXPECT_EQ (button->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << c.name;
    }

    // allButtons is a combination of button flags rather than one button, so the factory is
    // expected to return null.
    std::unique_ptr<juce::Button> other (product_lnf().createDocumentWindowButton (juce::DocumentWindow::allButtons));
    EXPECT_EQ (other, nullptr);
}

// A 20 x 30 key is fitted into the 13-pixel square centred at (10, 15), a
// pressed one into 12 pixels; the body spans 20 of the artwork's 21 units in
// height and the rims stick out one unit above and below it.
TEST (WindowButtons, TheKeyIsFittedIntoTheCentredSquareAndShrinksWhilePressed)
{
    // painted is the integer box of drawn pixels, and inside is a point that must be solid body
    // colour.
    struct Case { int w, h; bool down; juce::Rectangle<int> painted; juce::Point<int> inside; };
    const Case cases[] = {
        { 20, 30, false, { 3, 8, 14, 14 }, { 4, 15 } },  // 3.5 .. 16.5 across, 8.175 .. 21.825 down
        { 20, 30, true, { 4, 8, 12, 14 }, { 4, 15 } },   // 4 .. 16 across, 8.7 .. 21.3 down
        { 30, 20, false, { 8, 3, 14, 14 }, { 9, 10 } },  // the same square centred at (15, 10)
        { 200, 200, false, { 35, 31, 130, 138 }, { 36, 100 } },
    };

    for (const auto& c : cases)
    {
        auto button = window_button (juce::DocumentWindow::minimiseButton, c.w, c.h);
        const auto image = paint (*button, c.down);
        // Streamed after each failing check so the failure shows which size and state it came
        // from.
        const auto where = testing::Message() << c.w << " x " << c.h << (c.down ? " pressed" : "");

        EXPECT_EQ (painted_bounds (image), c.painted) << where;
        EXPECT_TRUE (opaque_rgb (image, c.inside.x, c.inside.y, body)) << where;
    }

    // Half a pixel of the 13-pixel square lies in column 3; none of the 12-pixel one.
    auto button = window_button (juce::DocumentWindow::minimiseButton, 20, 30);
    // Column 3 is half covered by a square starting at 3.5, so its alpha is about half of 255,
    // with 3 allowed for rasteriser rounding.
    EXPECT_NEAR (paint (*button, false).getPixelAt (3, 15).getAlpha(), 128, 3);
    EXPECT_EQ (paint (*button, true).getPixelAt (3, 15).getAlpha(), 0);
}

// At 200 x 200 the key spans 35 .. 165 across; the body 38.25 .. 161.75 down,
// the top rim above it from 31.75 and the bottom rim below it to 168.25; the
// glyph fills 64.25 .. 135.75 in both directions.
TEST (WindowButtons, LayersAndGlyphInTheirColoursAndAColourSetOnTheButtonWins)
{
    // A close button is large enough for each layer to cover whole pixels that can be sampled away
    // from its edges.
    auto button = window_button (juce::DocumentWindow::closeButton, 200, 200);
    auto image = paint (*button, false);

    struct Case { juce::Point<int> at; juce::uint32 colour; const char* what; };
    const Case cases[] = {
        { { 100, 34 }, top_rim, "top rim" },
        { { 100, 50 }, body, "body" },
        { { 100, 70 }, body, "between the arms of the cross" },
        { { 100, 100 }, glyph, "centre of the cross" },
        { { 76, 76 }, glyph, "arm of the cross" },
        { { 100, 165 }, bottom_rim, "bottom rim" },
        { { 40, 100 }, body, "left of the glyph" },
    };

    // On failure the actual pixel is printed with its alpha, so a wrong layer can be told apart
    // from a missing one.
    for (const auto& c : cases)
        EXPECT_TRUE (opaque_rgb (image, c.at.x, c.at.y, c.colour)) << c.what << ": " << image.getPixelAt (c.at.x, c.at.y).toDisplayString (true);

    // Row 29 lies above the top rim, which starts at 31.75, and column 33 lies left of the key,
    // which starts at 35, so both must be transparent.
    EXPECT_EQ (image.getPixelAt (100, 29).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (33, 100).getAlpha(), 0);

    // Colours set on the button itself must override the look-and-feel's table.
    button->setColour (Lnf::windowButtonGlyphColourId, juce::Colour (0xffff0000));
    button->setColour (Lnf::windowButtonOuterColourId, juce::Colour (0xff00ff00));
    image = paint (*button, false);
    EXPECT_TRUE (opaque_rgb (image, 100, 100, 0xffff0000));
    EXPECT_TRUE (opaque_rgb (image, 100, 50, 0xff00ff00));
    // Only the glyph and outer colours were changed, so the top rim keeps its table colour; this
    // shows that the rim uses a separate colour ID.
    EXPECT_TRUE (opaque_rgb (image, 100, 34, top_rim));
}

TEST (WindowButtons, MaximiseShowsThePlusOrWhileToggledTheFramesTheOthersNeverChange)
{
    // Returns the button painted untoggled and then toggled, so each type is compared against
    // itself.
    const auto images = [] (int type)
    {
        auto button = window_button (type, 200, 200);
        auto normal = paint (*button, false);
        // dontSendNotification changes only the state the painter reads, without notifying any
        // listeners.
        button->setToggleState (true, juce::dontSendNotification);
        return std::make_pair (normal, paint (*button, false));
    };

    const auto [plus, frames] = images (juce::DocumentWindow::maximiseButton);

    // The plus's arms cross at the centre; its corner is bare.
    EXPECT_TRUE (opaque_rgb (plus, 100, 100, glyph));
    // Row 66 is on the plus's vertical arm, just inside the glyph area, which starts at 64.25.
    EXPECT_TRUE (opaque_rgb (plus, 100, 66, glyph));
    EXPECT_TRUE (opaque_rgb (plus, 70, 70, body));
    // The frames: the back frame's mitred corner top left, the front frame's
    // corner bottom right, nothing in the middle of the front frame.
    EXPECT_TRUE (opaque_rgb (frames, 70, 70, glyph));
    EXPECT_TRUE (opaque_rgb (frames, 130, 130, glyph));
    EXPECT_TRUE (opaque_rgb (frames, 100, 100, body));

    // Close and minimise must ignore the toggle state: every third pixel in both directions is
    // compared, 67 x 67 samples, and ASSERT stops at the first difference.
    for (const auto type : { (int) juce::DocumentWindow::closeButton, (int) juce::DocumentWindow::minimiseButton })
    {
        const auto [normal, toggled] = images (type);
        for (int y = 0; y < 200; y += 3)
            for (int x = 0; x < 200; x += 3)
                ASSERT_EQ (normal.getPixelAt (x, y), toggled.getPixelAt (x, y)) << type << " at " << x << ", " << y;
    }
}

//==============================================================================
namespace
{
    constexpr int bar_height = 24;

    // The window is used only as an argument for the drawing call: it has a red background, no
    // buttons, and is never added to the desktop. space_x and space_w give the title space, and
    // on_left asks for a left-aligned title.
    juce::Image title_bar (const juce::String& title, int w, int space_x, int space_w, bool on_left, const juce::Image* icon = nullptr)
    {
        juce::DocumentWindow window (title, juce::Colours::red, 0, false);
        return draw_into (w, bar_height, [&] (juce::Graphics& g)
        {
            product_lnf().drawDocumentWindowTitleBar (window, g, w, bar_height, space_x, space_w, icon, on_left);
        });
    }

    /** Columns holding pixels of the title text (brighter than the bar). */
    juce::Range<int> text_columns (const juce::Image& image)
    {
        // The bar is 0x2b in red, so a red channel above 0x60 picks out text pixels; the end of
        // the range is the column just past the text.
        const auto box = bounds_where (image, [] (juce::Colour c) { return c.getRed() > 0x60; });
        return { box.getX(), box.getRight() };
    }

    int title_width (const juce::String& title)
    {
        product_lnf();  // the typeface, and so the width, comes from the default look-and-feel
        // The title font is bold and 0.65 of the bar height, 15.6 pixels for a 24-pixel bar; the
        // width is rounded up to whole pixels.
        return (int) std::ceil (juce::Font (bar_height * 0.65f, juce::Font::bold).getStringWidthFloat (title));
    }
} // namespace

// The bar is 24 rows: bar colour in rows 0 to 20, shadow in rows 21 and 22, and the edge colour in
// row 23. Each is checked at both ends of the bar and near the left.
TEST (TitleBar, BarShadowAndEdgeRowsInTheTableColours)
{
    const auto image = title_bar ("Quorvane", 300, 60, 180, false);

    for (const int x : { 0, 5, 299 })
    {
        EXPECT_TRUE (opaque_rgb (image, x, 0, 0xff2b2b2b)) << x;
        EXPECT_TRUE (opaque_rgb (image, x, bar_height - 4, 0xff2b2b2b)) << x;
        EXPECT_TRUE (opaque_rgb (image, x, bar_height - 3, 0xff1a1a1a)) << x;
        EXPECT_TRUE (opaque_rgb (image, x, bar_height - 2, 0xff1a1a1a)) << x;
        EXPECT_TRUE (opaque_rgb (image, x, bar_height - 1, 0xff333333)) << x;
    }

    // Any near-white pixel counts as proof that the title text is drawn in white.
    const auto brightest = bounds_where (image, [] (juce::Colour c) { return c.getRed() > 0xf0 && c.getGreen() > 0xf0 && c.getBlue() > 0xf0; });
    EXPECT_FALSE (brightest.isEmpty()) << "white title text";
}

// The text box is the title's width, centred in the bar, or at the left of the
// title space; it never leaves the title space.
TEST (TitleBar, TheTitleIsPlacedInsideTheTitleSpace)
{
    const juce::String short_title ("Quorvane"), long_title ("Quorvane spectrum analyser with a very long name indeed");

    struct Case { const char* what; juce::String title; int w, space_x, space_w; bool on_left; int box_x; };
    const auto tw = title_width (short_title);
    const auto mid = title_width ("Quorvane spectrum analyser");
    // Case 3: a box centred in the bar would start left of the space at 200, so it starts at 200.
    // Case 4: a centred box would end past 200, so it is moved left to end at 200.
    const Case cases[] = {
        { "centred", short_title, 300, 60, 180, false, (300 - tw) / 2 },
        { "on the left", short_title, 300, 60, 180, true, 60 },
        { "centre left of the space", short_title, 300, 200, 90, false, 200 },
        { "moved left to end with the space", "Quorvane spectrum analyser", 300, 0, 200, false, 200 - mid },
    };

    for (const auto& c : cases)
    {
        // Each title must fit its space; otherwise it would be cut, and that behaviour is checked
        // separately below.
        ASSERT_LE (title_width (c.title), c.space_w) << c.what;
        const auto columns = text_columns (title_bar (c.title, c.w, c.space_x, c.space_w, c.on_left));
        const auto width = title_width (c.title);
        // Glyph side bearings let the ink start up to 3 pixels after the box and end up to 4
        // pixels before its end.
        EXPECT_GE (columns.getStart(), c.box_x) << c.what;
        EXPECT_LE (columns.getStart(), c.box_x + 3) << c.what;
        EXPECT_LE (columns.getEnd(), c.box_x + width + 1) << c.what;
        EXPECT_GE (columns.getEnd(), c.box_x + width - 4) << c.what;
    }

    // Too long: cut with an ellipsis that reaches the end of the space.
    ASSERT_GT (title_width (long_title), 100);
    // The 100-pixel space runs from 40 to 140, so the ellipsis must end between 130 and 140.
    const auto cut = text_columns (title_bar (long_title, 300, 40, 100, false));
    EXPECT_GE (cut.getStart(), 40);
    EXPECT_LE (cut.getEnd(), 140);
    EXPECT_GE (cut.getEnd(), 130);
}

TEST (TitleBar, AnIconIsNotDrawnButWidensTheTextBox)
{
    juce::Image icon (juce::Image::ARGB, 32, 16, true);
    icon.clear (icon.getBounds(), juce::Colours::white);

    // The font is 15.6 pixels high: 32 x 15 / 16 + 4 = 34 more.
    const juce::String title ("Quorvane");
    const auto tw = title_width (title);
    // The icon is opaque white, so if it were drawn, text_columns would include its columns and
    // the lengths compared below would differ.
    const auto with_icon = text_columns (title_bar (title, 300, 0, 300, false, &icon));
    const auto without = text_columns (title_bar (title, 300, 0, 300, false));

    // Widening the text box by 34 moves a centred start left by about 17, with each half rounded
    // down on its own.
    EXPECT_EQ (without.getStart() - with_icon.getStart(), (300 - tw) / 2 - (300 - tw - 34) / 2);
    EXPECT_EQ (with_icon.getLength(), without.getLength());
}

//==============================================================================
TEST (CornerResizer, TheLowerRightHalfInTheCornerColourBrighterWhileHovered)
{
    struct Case { bool over, dragging; juce::uint32 colour; };
    // Only the hover flag changes the colour; dragging alone leaves the normal corner colour.
    const Case cases[] = { { false, false, 0xff53566a }, { true, false, 0xff8c8e9b },
                           { true, true, 0xff8c8e9b }, { false, true, 0xff53566a } };

    for (const auto& c : cases)
    {
        const auto image = draw_into (16, 16, [&] (juce::Graphics& g) { product_lnf().drawCornerResizer (g, 16, 16, c.over, c.dragging); });
        const auto where = testing::Message() << "over " << c.over << ", dragging " << c.dragging;

        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // (The rasteriser leaves the column at the right edge at 253 of 255.)
                if (x + y >= 17)
                    ASSERT_TRUE (pixel.getAlpha() >= 0xfd && same_rgb (pixel, c.colour, 1)) << where << " at " << x << ", " << y;
                else if (x + y <= 13)
                    ASSERT_EQ (pixel.getAlpha(), 0) << where << " at " << x << ", " << y;
            }
    }
}
