/*
 * Checks how the product look-and-feel places, sizes and paints tooltips, paints tab buttons and
 * the tab bar, draws file browser rows with its own icons and shortened names, and hands out
 * default images, the up button, the resizer bar and the group outline. Most tests paint with
 * `product_lnf()` through the support helper `draw_into` and then probe single pixels or the
 * bounds of pixels that match a colour test. Several tests draw the same thing twice, once through
 * the override and once through `juce::LookAndFeel_V2`, and compare the two images pixel by pixel.
 */
#include "vq_utils/UI/LookAndFeel.h"
#include "support/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane_test;

namespace
{
    using Lnf = vq::LookAndFeel;

    // Expected tooltip box size: the laid-out text plus 14 pixels across and 6 down, truncated to
    // int. For example, a layout 60.5 wide and 18 tall gives a 74 by 24 box.
    juce::Point<int> tip_size (const juce::String& text)
    {
        product_lnf();  // the typeface, and so the width, comes from the default look-and-feel
        const auto layout = Lnf::layout_tooltip_text (text, juce::Colours::white);
        return { (int) (layout.getWidth() + 14.0f), (int) (layout.getHeight() + 6.0f) };
    }
} // namespace

// The tip opens away from the parent area's centre: left of the point when
// the point is right of the centre (12 pixels clear), else 24 pixels right of
// it; above it when it is below the centre (6 pixels clear), else 6 below.
TEST (Tooltip, OpensAwayFromTheCentreAndStaysInsideTheArea)
{
    const juce::String text ("Peak hold");
    const auto size = tip_size (text);
    const juce::Rectangle<int> area (100, 50, 1000, 800);  // centre (600, 450)

    struct Case { const char* what; juce::Point<int> at; juce::Point<int> top_left; };
    // Worked cases: (700, 500) is right of and below the centre (600, 450), so the box ends 12
    // left and 6 above the point. (600, 450) is not right of the centre, so the comparison is
    // strict and it opens right and below at (624, 456). (20, 60) would start at x 44 and is
    // pushed to the area's left edge, 100. (1180, 900) is pushed in until its right and bottom
    // edges meet 1100 and 850.
    const Case cases[] = {
        { "right of and below the centre", { 700, 500 }, { 700 - size.x - 12, 500 - size.y - 6 } },
        { "left of and below", { 300, 500 }, { 324, 500 - size.y - 6 } },
        { "right of and above", { 700, 300 }, { 700 - size.x - 12, 306 } },
        { "left of and above", { 300, 300 }, { 324, 306 } },
        { "on the centre", { 600, 450 }, { 624, 456 } },
        { "near the top left corner", { 101, 51 }, { 125, 57 } },
        { "beyond the left edge", { 20, 60 }, { 100, 66 } },
        { "beyond the right and bottom edges", { 1180, 900 }, { 1100 - size.x, 850 - size.y } },
    };

    // The whole rectangle is compared, so position and size are both checked, and the case name is
    // streamed into any failure.
    for (const auto& c : cases)
    {
        const auto bounds = product_lnf().getTooltipBounds (text, c.at, area);
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.top_left.x, c.top_left.y, size.x, size.y)) << c.what;
    }

    // Larger than the area: cut to it.
    const auto squeezed = product_lnf().getTooltipBounds (text, { 10, 10 }, { 0, 0, 20, 10 });
    // The 20 by 10 area is smaller than the tip, so the result is the area itself rather than a
    // box moved inside it.
    EXPECT_EQ (squeezed, juce::Rectangle<int> (0, 0, 20, 10));
}

TEST (Tooltip, AShortWordIsCentredInABoxFourteenWiderAndSixTaller)
{
    product_lnf();
    const auto layout = Lnf::layout_tooltip_text ("Peaks", juce::Colours::white);
    // The box formula is only checked for a single-line layout, so a wrap here would make the
    // width checks meaningless.
    ASSERT_EQ (layout.getNumLines(), 1);
    const auto bounds = product_lnf().getTooltipBounds ("Peaks", { 0, 0 }, { 0, 0, 1000, 1000 });
    EXPECT_EQ (bounds.getWidth(), (int) (layout.getWidth() + 14.0f));
    EXPECT_EQ (bounds.getHeight(), (int) (layout.getHeight() + 6.0f));
    EXPECT_GE (layout.getHeight(), 18.0f);

    const auto w = bounds.getWidth(), h = bounds.getHeight();
    // The image is exactly the tooltip box, so its edge pixels are the outline.
    const auto image = draw_into (w, h, [&] (juce::Graphics& g) { product_lnf().drawTooltip (g, "Peaks", w, h); });

    // Square corners in the outline colour, the inside in the background colour.
    for (const auto& at : { juce::Point<int> (0, 0), juce::Point<int> (w - 1, 0), juce::Point<int> (0, h - 1), juce::Point<int> (w - 1, h - 1), juce::Point<int> (w / 2, 0) })
        EXPECT_TRUE (image.getPixelAt (at.x, at.y).getAlpha() == 0xff && same_rgb (image.getPixelAt (at.x, at.y), 0xffcacaca, 1)) << at.x << ", " << at.y;
    // Pixel (2, 2) lies inside the one-pixel outline and must hold the background colour, within 1
    // per channel.
    EXPECT_TRUE (same_rgb (image.getPixelAt (2, 2), 0xff3e3e3e, 1));

    // The one-pixel border is clipped off so the outline does not count as ink. Red above 0x90
    // picks out the text, and adding 1 maps the clipped coordinates back onto the full image.
    const auto ink = bounds_where (image.getClippedImage ({ 1, 1, w - 2, h - 2 }), [] (juce::Colour p) { return p.getRed() > 0x90; });
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX() + 1, w / 2, 2);
    // With 14 extra pixels across, centred text starts about 7 pixels in, allowing 3 pixels for
    // glyph side bearings.
    EXPECT_NEAR (ink.getX() + 1, 7, 3);
}

TEST (Tooltip, LongTextWrapsWithinFourHundredPixels)
{
    product_lnf();
    const auto layout = Lnf::layout_tooltip_text ("Shows the spectrum of every instance of the plug-in in this host, "
                                                  "each channel in its own colour, with the peaks held until reset",
                                                  juce::Colours::white);
    // The text is long enough that it must break into several lines to keep the layout no wider
    // than 400 pixels.
    EXPECT_GT (layout.getNumLines(), 1);
    EXPECT_LE (layout.getWidth(), 400.0f);
}

//==============================================================================
namespace
{
    // Test bar with two coloured tabs, sized long along its tabs and 80 deep. `tab()` paints one
    // button alone through the product look-and-feel, never in the pressed state.
    struct Tabs
    {
        explicit Tabs (juce::TabbedButtonBar::Orientation orientation) : bar (orientation)
        {
            bar.addTab ("Spectrum", juce::Colour (0xff4060a0), 0);
            bar.addTab ("Peaks", juce::Colour (0xffa04060), 1);
            // Deep enough for text strokes that cover whole pixels.
            const auto horizontal = orientation == juce::TabbedButtonBar::TabsAtTop || orientation == juce::TabbedButtonBar::TabsAtBottom;
            bar.setSize (horizontal ? 600 : 80, horizontal ? 80 : 600);
            // Tab 0 becomes the front tab and tab 1 the back one, which is what the front and back
            // colour checks below rely on.
            bar.setCurrentTabIndex (0);
        }

        juce::Image tab (int index, bool over = false)
        {
            auto* button = bar.getTabButton (index);
            return draw_into (button->getWidth(), button->getHeight(), [&] (juce::Graphics& g)
            {
                product_lnf().drawTabButton (*button, g, over, false);
            });
        }

        juce::TabbedButtonBar bar;
    };

    /** The brightest text pixel as the amount of white over the background. */
    float white_share (const juce::Image& image, juce::Colour fill)
    {
        // Only the red channel is used. For a fill whose red is 0x26 (about 0.149), a text pixel
        // with red 0.83 gives (0.83 - 0.149) / 0.851, about 0.8. 0 means background only and 1
        // means full white.
        float share = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                share = juce::jmax (share, (image.getPixelAt (x, y).getFloatRed() - fill.getFloatRed()) / (1.0f - fill.getFloatRed()));
        return share;
    }
} // namespace

TEST (Tabs, TopTabsInTheirTwoColoursWithWhiteTextDimmedUntilHovered)
{
    Tabs tabs (juce::TabbedButtonBar::TabsAtTop);
    product_lnf();

    struct Case { int index; bool over; juce::uint32 fill; float white; };
    // On top tabs, the tab colours given to `addTab` are ignored. The front and back tabs get
    // fixed fills, and the text reaches 0.8 of white unless the tab is hovered.
    const Case cases[] = { { 0, false, 0xff263238, 0.8f }, { 1, false, 0xff181f22, 0.8f }, { 1, true, 0xff181f22, 1.0f } };

    for (const auto& c : cases)
    {
        const auto image = tabs.tab (c.index, c.over);
        const auto where = testing::Message() << "tab " << c.index << (c.over ? " hovered" : "");
        // Pixel (1, 1) is taken to be fill, away from the text, and must match exactly and be
        // opaque.
        EXPECT_TRUE (image.getPixelAt (1, 1).getAlpha() == 0xff && same_rgb (image.getPixelAt (1, 1), c.fill, 0)) << where;
        EXPECT_NEAR (white_share (image, juce::Colour (c.fill)), c.white, 0.03f) << where;
        // Each tab button must show the pointing-hand cursor, whether hovered or not.
        EXPECT_EQ (tabs.bar.getTabButton (c.index)->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << where;
    }

    // With the bar disabled, the front tab's text drops to 0.3 of white over the same fill.
    tabs.bar.setEnabled (false);
    EXPECT_NEAR (white_share (tabs.tab (0), juce::Colour (0xff263238)), 0.3f, 0.03f) << "disabled";
}

TEST (Tabs, OtherSidesFillWithTheTabColourAndUseTheBarsTextColours)
{
    for (const auto orientation : { juce::TabbedButtonBar::TabsAtBottom, juce::TabbedButtonBar::TabsAtLeft, juce::TabbedButtonBar::TabsAtRight })
    {
        Tabs tabs (orientation);
        // Yellow front text and cyan back text, so the colour tests below can tell which of the
        // bar's colours each tab used.
        tabs.bar.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colour (0xffffff00));
        tabs.bar.setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colour (0xff00ffff));
        product_lnf();

        const auto front = tabs.tab (0), back = tabs.tab (1);
        // Unlike top tabs, these fill with the colour passed to `addTab`. The back tab is sampled
        // at the middle of its top edge.
        EXPECT_TRUE (same_rgb (front.getPixelAt (0, 0), 0xff4060a0, 0)) << orientation;
        EXPECT_TRUE (same_rgb (back.getPixelAt (back.getWidth() / 2, 0), 0xffa04060, 0)) << orientation;
        // Yellow has high red and low blue; the front tab's fill has blue 0xa0, so it never
        // matches.
        EXPECT_FALSE (bounds_where (front, [] (juce::Colour p) { return p.getBlue() < 0x70 && p.getRed() > 0xb0; }).isEmpty()) << orientation << ": yellow front text";
        EXPECT_FALSE (bounds_where (back, [] (juce::Colour p) { return p.getGreen() > 0xb0 && p.getRed() < 0x90; }).isEmpty()) << orientation << ": cyan text";

        // The text runs along the tab: across a horizontal one, down a vertical one.
        const auto ink = bounds_where (front, [] (juce::Colour p) { return p.getBlue() < 0x70; });
        // Low blue isolates the yellow text from the blue-heavy fill. Its bounds are wider than
        // tall only for bottom tabs, where the text runs across.
        if (orientation == juce::TabbedButtonBar::TabsAtBottom)
            EXPECT_GT (ink.getWidth(), ink.getHeight()) << orientation;
        else
            EXPECT_GT (ink.getHeight(), ink.getWidth()) << orientation;
    }
}

TEST (Tabs, TheBarIsDarkAndNothingIsDrawnBehindTheFrontTab)
{
    Tabs tabs (juce::TabbedButtonBar::TabsAtTop);
    const auto bar = draw_into (300, 30, [&] (juce::Graphics& g) { product_lnf().drawTabbedButtonBarBackground (tabs.bar, g); });
    // The bar background must be an opaque, fixed dark colour at the middle of a 300 by 30 image.
    EXPECT_TRUE (same_rgb (bar.getPixelAt (150, 15), 0xff1a1a1a, 0) && bar.getPixelAt (150, 15).getAlpha() == 0xff);

    const auto behind = draw_into (300, 30, [&] (juce::Graphics& g) { product_lnf().drawTabAreaBehindFrontButton (tabs.bar, g, 300, 30); });
    // Painting the area behind the front tab must leave the image untouched.
    EXPECT_TRUE (painted_bounds (behind).isEmpty());
}

//==============================================================================
namespace
{
    // Temporary folder with a random hex name holding preset-like files, a plain text file, a file
    // named only by an extension, and a directory with a dot in its name. The destructor deletes
    // the folder and everything in it.
    struct Factory
    {
        Factory()
        {
            folder = juce::File::createTempFile ("").getSiblingFile ("Factory-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
            folder.createDirectory();
            for (const auto* name : { "Bright.preset", "Old.rvp", "notes.txt", ".preset" })
                folder.getChildFile (name).replaceWithText ("x");
            folder.getChildFile ("Drums.old").createDirectory();
            // Drops images that nothing else references from the framework's image cache before
            // the test runs.
            juce::ImageCache::releaseUnusedImages();
        }

        ~Factory() { folder.deleteRecursively(); }

        juce::File folder;
    };

    constexpr int row_width = 300, row_height = 24;

    // Draws one 300 by 24 row, either through the product override or straight through the
    // `LookAndFeel_V2` base. It passes fixed size and time strings, no highlight and item index 0,
    // so the two paths differ only in the name and icon they receive.
    juce::Image row (juce::DirectoryContentsDisplayComponent& list, const juce::File& file, const juce::String& name,
                     juce::Image* icon, bool through_base)
    {
        return draw_into (row_width, row_height, [&] (juce::Graphics& g)
        {
            auto& lnf = product_lnf();
            if (through_base)
                lnf.juce::LookAndFeel_V2::drawFileBrowserRow (g, row_width, row_height, file, name, icon, "1 KB", "today",
                                                              file.isDirectory(), false, 0, list);
            else
                lnf.drawFileBrowserRow (g, row_width, row_height, file, name, icon, "1 KB", "today", file.isDirectory(), false, 0, list);
        });
    }

    // Compares pixel by pixel over `a`'s dimensions and stops at the first difference.
    bool same_image (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** Whether the icon column holds pure white (the own icons are white). */
    bool white_icon (const juce::Image& image)
    {
        // The icon column is taken as the row's leftmost 32 pixels. Only fully opaque, exactly
        // white pixels count.
        return ! bounds_where (image.getClippedImage ({ 0, 0, 32, row_height }),
                               [] (juce::Colour p) { return p.getAlpha() == 0xff && same_rgb (p, 0xffffffff, 0); }).isEmpty();
    }
} // namespace

TEST (FileBrowser, OwnIconsAndNamesWithoutExtensionsForPresetsAndFolders)
{
    Factory factory;
    juce::TimeSliceThread thread ("file list");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent list (contents);

    struct Case { const char* entry; const char* shown; const char* icon_key; };
    // Presets and folders lose their ending and get an own icon. A text file keeps its name and
    // gets no icon. `.preset` alone keeps its full name but still gets the document icon.
    const Case cases[] = {
        { "Bright.preset", "Bright", "document" },
        { "Old.rvp", "Old", "document" },
        { "notes.txt", "notes.txt", nullptr },
        { ".preset", ".preset", "document" },
        { "Drums.old", "Drums", "folder" },
    };

    for (const auto& c : cases)
    {
        const auto file = factory.folder.getChildFile (c.entry);
        const auto drawn = row (list, file, c.entry, nullptr, false);

        // The icon size is the row height minus 4, here 20.
        auto icon = Lnf::get_file_icon (file, row_height - 4);
        // An icon exists exactly for the entries that expect one, which also decides whether the
        // base row below is given an icon.
        EXPECT_EQ (icon.isValid(), c.icon_key != nullptr) << c.entry;

        // Exactly the framework's row, with the own icon and the shortened name.
        const auto expected = row (list, file, c.shown, c.icon_key != nullptr ? &icon : nullptr, true);
        EXPECT_TRUE (same_image (drawn, expected)) << c.entry;
        EXPECT_EQ (white_icon (drawn), c.icon_key != nullptr) << c.entry;
    }

    const auto document = Lnf::get_file_icon (factory.folder.getChildFile ("Bright.preset"), 20);
    const auto same_document = Lnf::get_file_icon (factory.folder.getChildFile ("Old.rvp"), 20);
    const auto folder = Lnf::get_file_icon (factory.folder.getChildFile ("Drums.old"), 20);
    // Both preset endings must produce an identical image, while a folder must produce a different
    // one.
    EXPECT_TRUE (same_image (document, same_document)) << "one outline for both preset endings";
    EXPECT_FALSE (same_image (document, folder));
}

TEST (FileBrowser, IconsAreWhiteOnClearCachedByKeyAndNoneForUnknownOrTinyRows)
{
    Factory factory;
    const auto preset = factory.folder.getChildFile ("Bright.preset");

    const auto icon = Lnf::get_file_icon (preset, 32);
    // The rest of the test reads pixels from this icon, so it must exist.
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 32);
    EXPECT_EQ (icon.getFormat(), juce::Image::ARGB);
    // The corner is fully transparent, so the icon sits on clear ground.
    EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_TRUE (same_rgb (icon.getPixelAt (16, 20), 0xffffffff, 0) && icon.getPixelAt (16, 20).getAlpha() == 0xff);

    // The cache is keyed by the ending alone.
    EXPECT_EQ (Lnf::get_file_icon (preset, 64).getWidth(), 32);

    // A different capitalisation of the ending does not match, so no icon is produced.
    EXPECT_FALSE (Lnf::get_file_icon (factory.folder.getChildFile ("Bright.PRESET"), 32).isValid()) << "endings compare exactly";
    EXPECT_FALSE (Lnf::get_file_icon (factory.folder.getChildFile ("README"), 32).isValid());
    // A size of 0 or below yields no icon, even for endings that otherwise have one.
    EXPECT_FALSE (Lnf::get_file_icon (factory.folder.getChildFile ("Drums.old"), 0).isValid());
    EXPECT_FALSE (Lnf::get_file_icon (factory.folder.getChildFile ("x.rvp"), -3).isValid());
}

// A row of 4 pixels or less leaves no room for an icon (its size would be
// height - 4): the row is the framework's own, with the name and icon it was
// given. Drawn magnified, so that the few pixels of its text become many.
TEST (FileBrowser, ARowTooLowForAnIconKeepsTheFrameworksDrawing)
{
    Factory factory;
    juce::TimeSliceThread thread ("file list");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent list (contents);
    const auto file = factory.folder.getChildFile ("Bright.preset");

    // Drawing at six times the size turns each logical pixel into a 6 by 6 block, so the few
    // pixels of text in a 2 to 4 pixel row become detectable.
    constexpr int width = 100, magnified = 6;
    // A solid red 16 by 16 icon, so that the framework's row visibly carries the icon it was
    // given.
    juce::Image given_icon (juce::Image::ARGB, 16, 16, true);
    given_icon.clear (given_icon.getBounds(), juce::Colours::red);

    const auto draw = [&] (int height, const juce::String& name, juce::Image* icon, bool through_base)
    {
        return draw_into (width * magnified, height * magnified, [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale ((float) magnified));
            auto& lnf = product_lnf();
            if (through_base)
                lnf.juce::LookAndFeel_V2::drawFileBrowserRow (g, width, height, file, name, icon, "", "", false, false, 0, list);
            else
                lnf.drawFileBrowserRow (g, width, height, file, name, icon, "", "", false, false, 0, list);
        });
    };

    // At heights 2 to 4, height minus 4 is zero or below, which would give no icon size.
    for (const int height : { 2, 3, 4 })
    {
        const auto drawn = draw (height, "Bright.preset", &given_icon, false);
        // Checks that something bright blue and mostly opaque was painted, taken as the name's
        // text.
        EXPECT_FALSE (bounds_where (drawn, [] (juce::Colour p) { return p.getAlpha() > 0x80 && p.getBlue() > 0x80; }).isEmpty())
            << height << ": the name is drawn";

        EXPECT_TRUE (same_image (drawn, draw (height, "Bright.preset", &given_icon, true)))
            << height << ": exactly the framework's row with the name and icon given";
        auto own_icon = Lnf::get_file_icon (file, 20);
        // A row drawn with the shortened name and the own icon must differ, proving the override
        // did not shorten the name at these heights.
        EXPECT_FALSE (same_image (drawn, draw (height, "Bright", &own_icon, true)))
            << height << ": not the row with the own name";
    }

    // One pixel more, and the row is the own one.
    auto own_icon = Lnf::get_file_icon (file, 1);
    // At height 5 the icon size is 1, which is enough for an own icon to exist.
    ASSERT_TRUE (own_icon.isValid());
    const auto drawn = draw (5, "Bright.preset", &given_icon, false);
    EXPECT_TRUE (same_image (drawn, draw (5, "Bright", &own_icon, true)));
    EXPECT_FALSE (same_image (drawn, draw (5, "Bright.preset", &given_icon, true)));
}

TEST (FileBrowser, DefaultImagesAndTheUpButton)
{
    auto& lnf = product_lnf();
    const auto* folder = lnf.getDefaultFolderImage();
    const auto* document = lnf.getDefaultDocumentFileImage();
    ASSERT_NE (folder, nullptr);
    ASSERT_NE (document, nullptr);
    // A second call returns the same pointer, so the image is kept by the look-and-feel, not made
    // anew.
    EXPECT_EQ (folder, lnf.getDefaultFolderImage()) << "owned by the look-and-feel, handed out again";

    // The caller owns the returned button, so it is held in a `unique_ptr`.
    std::unique_ptr<juce::Button> up (lnf.createFileBrowserGoUpButton());
    auto* drawable = dynamic_cast<juce::DrawableButton*> (up.get());
    ASSERT_NE (drawable, nullptr);
    EXPECT_EQ (drawable->getName(), "up");
    // The arrow is drawn over the normal button background.
    EXPECT_EQ (drawable->getStyle(), juce::DrawableButton::ImageOnButtonBackground);
    auto* arrow = dynamic_cast<juce::DrawablePath*> (drawable->getNormalImage());
    ASSERT_NE (arrow, nullptr);
    // The arrow's fill is a fixed, partly transparent white.
    EXPECT_EQ (arrow->getFill().colour.getARGB(), 0x66ffffffu);
    const auto box = arrow->getPath().getBounds();
    EXPECT_FLOAT_EQ (box.getX(), 0.0f);
    // The arrow path spans exactly 0 to 100 on both axes.
    EXPECT_FLOAT_EQ (box.getRight(), 100.0f);
    EXPECT_FLOAT_EQ (box.getY(), 0.0f);
    EXPECT_FLOAT_EQ (box.getBottom(), 100.0f);
}

//==============================================================================
TEST (ResizerBar, InvisibleUntilHoveredOrDragged)
{
    // The bar shows when hovered or dragged, and not otherwise.
    struct Case { bool over, dragging; bool shown; };
    const Case cases[] = { { false, false, false }, { true, false, true }, { false, true, true } };

    for (const auto& c : cases)
    {
        // An 8 by 40 vertical bar. When shown, its centre pixel (4, 20) must be exactly the
        // semi-transparent white.
        const auto image = draw_into (8, 40, [&] (juce::Graphics& g) { product_lnf().drawStretchableLayoutResizerBar (g, 8, 40, true, c.over, c.dragging); });
        if (c.shown)
            EXPECT_EQ (image.getPixelAt (4, 20), juce::Colour (0x66ffffff)) << c.over << c.dragging;
        else
            EXPECT_TRUE (painted_bounds (image).isEmpty());
    }
}

TEST (GroupOutline, TheOlderFrameworkStyle)
{
    juce::GroupComponent group ("group", "Scale");
    group.setSize (120, 80);
    auto& lnf = product_lnf();
    // Drawn once through the product look-and-feel and once through the `LookAndFeel_V2` base. The
    // two must match pixel for pixel, and the outline must paint something.
    const auto drawn = draw_into (120, 80, [&] (juce::Graphics& g) { lnf.drawGroupComponentOutline (g, 120, 80, "Scale", juce::Justification::left, group); });
    const auto older = draw_into (120, 80, [&] (juce::Graphics& g) { lnf.juce::LookAndFeel_V2::drawGroupComponentOutline (g, 120, 80, "Scale", juce::Justification::left, group); });
    EXPECT_TRUE (same_image (drawn, older));
    EXPECT_FALSE (painted_bounds (drawn).isEmpty());
}
