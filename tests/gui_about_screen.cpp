// The about screen: its children and layout, its painting at the pixels that
// matter, a logo that does not parse, its links as they reach the browser,
// the version text that can be edited on screen only, and the fade in from
// the editor's "?" and out through its own "X".

#include "support/BrowserStandIn.h"
#include "support/DisplayTestSupport.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"

#include "AboutScreen/InfoComponent.h"
#include "UI/WebLinks.h"
#include "vq_debugging/Logger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quorvane_test;
using R = juce::Rectangle<int>;

// Reaches the screen's private children through a friend declaration, so that the tests can check
// each child's bounds, texts and colours directly instead of finding them by searching the
// component tree.
struct InfoComponentTestAccess
{
    static juce::Label& vst_credit_label (InfoComponent& i) { return *i.vst_credit_label; }
    static juce::HyperlinkButton& brand_link (InfoComponent& i) { return *i.brand_link; }
    static juce::HyperlinkButton& logo_link (InfoComponent& i) { return *i.logo_link; }
    static juce::Label& version_caption_label (InfoComponent& i) { return *i.version_caption_label; }
    static juce::Label& version_label (InfoComponent& i) { return *i.version_label; }
    static juce::Label& product_name_label (InfoComponent& i) { return *i.product_name_label; }
    static juce::TextButton& close_button (InfoComponent& i) { return *i.close_button; }
    static juce::TextButton& support_button (InfoComponent& i) { return *i.support_button; }
    // Returns the pointer as it is, so it is null whenever the logo failed to parse; the paint
    // tests rely on that to tell a missing logo apart from one that is present.
    static juce::Drawable* drawable1 (InfoComponent& i) { return i.drawable1.get(); }
    static juce::Drawable* drawable2 (InfoComponent& i) { return i.drawable2.get(); }

    /** One logo (1: the maker's, 2: the VST logo) parsed again from another
        document, as the constructor parses it. */
    static void parse_logo (InfoComponent& i, int which, const char* document)
    {
        (which == 1 ? i.drawable1 : i.drawable2) = juce::Drawable::createFromImageData (document, std::strlen (document));
    }
};

using InfoAccess = InfoComponentTestAccess;

namespace
{
// The colours the paint tests expect, all opaque: panel and header are matched exactly, while the
// logo colours are first mixed through `over` and then compared with `same_rgb`.
const juce::Colour panel (0xff3c3f43), header (0xff333333), separator (0xff6a6a6a);
const juce::Colour maker_grey (0xff929292), vst_plate (0xff8b9ea7), vst_letters (0xffc8d7df);

/** The panel's own painting, without its children. */
juce::Image paint_alone (InfoComponent& info)
{
    // The image starts out cleared. Calling `info.paint` instead of painting the whole component
    // keeps the labels and buttons out of the picture, so the sampled pixels show only the band,
    // separator and logos.
    juce::Image image (juce::Image::ARGB, info.getWidth(), info.getHeight(), true);
    juce::Graphics g (image);
    info.paint (g);
    return image;
}

/** Where a point of a logo's own coordinates lands when the logo is drawn
    centred and fitted into the area. */
juce::Point<int> pixel_of (juce::Drawable& logo, juce::Rectangle<float> area, juce::Point<float> p)
{
    // The centred placement scales the logo uniformly to fit the area and centres what is left
    // over. For the maker's 256 x 256 logo in (16, 16, 128, 128) the scale is 0.5, so the point
    // (10, 128) lands at (21, 80).
    const auto placed = p.transformedBy (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                             .getTransformToFit (logo.getDrawableBounds(), area));
    return { (int) std::floor (placed.x), (int) std::floor (placed.y) };
}

/** What the screen shows in an area of the desktop, as the window system
    composes it (the display's OpenGL surface included). */
juce::Image screen_shot (juce::Rectangle<int> area)
{
    // The external `import` command grabs the root window, cropped to the area, into a temporary
    // PNG. Failing to start or running past 20 seconds leaves the image invalid, which the caller
    // asserts against.
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;
    // The geometry is written as WxH+X+Y; for example, (100, 100, 624, 440) becomes
    // "624x440+100+100".
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                          + juce::String (area.getX()) + "+" + juce::String (area.getY());

    juce::Image image;
    if (import.start (juce::StringArray { "import", "-window", "root", "-crop", geometry, file.getFullPathName() })
        && import.waitForProcessToFinish (20000))
        image = juce::ImageFileFormat::loadFrom (file);

    file.deleteFile();
    return image;
}

/** A colour drawn at an opacity over another. */
juce::Colour over (juce::Colour below, juce::Colour drawn, float opacity)
{
    // A linear mix from `below` (opacity 0) to `drawn` (opacity 1). Over an opaque background it
    // gives the RGB that drawing at that opacity should produce.
    return below.interpolatedWith (drawn, opacity);
}

//==============================================================================
struct Placement
{
    const char* child;
    R bounds;
};

// The names are used only for failure messages. The order of this list must match the order of
// each LayoutCase's `expected` rectangles.
std::vector<std::pair<const char*, juce::Component*>> laid_out (InfoComponent& info)
{
    return { { "product_name_label", &InfoAccess::product_name_label (info) },
             { "version_caption_label", &InfoAccess::version_caption_label (info) },
             { "version_label", &InfoAccess::version_label (info) },
             { "brand_link", &InfoAccess::brand_link (info) },
             { "vst_credit_label", &InfoAccess::vst_credit_label (info) },
             { "close_button", &InfoAccess::close_button (info) },
             { "support_button", &InfoAccess::support_button (info) },
             { "logo_link", &InfoAccess::logo_link (info) } };
}

struct LayoutCase
{
    int width, height;
    std::vector<R> expected; // in the order of laid_out
};

class AboutLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (AboutLayout, EveryChildHasItsRectangle)
{
    InfoComponent info;
    // Checked before setSize, so that the size the constructor chose is what gets tested.
    EXPECT_EQ (info.getBounds(), R (0, 0, 624, 440)) << "the size it gives itself";

    info.setSize (GetParam().width, GetParam().height);
    const auto children = laid_out (info);
    // Stops the test if a case lists a different number of rectangles than there are children,
    // which keeps the indexed loop below in range.
    ASSERT_EQ (children.size(), GetParam().expected.size());

    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ (children[i].second->getBounds(), GetParam().expected[i])
            << children[i].first << " at " << GetParam().width << " x " << GetParam().height;
}

INSTANTIATE_TEST_SUITE_P (
    Sizes, AboutLayout,
    ::testing::Values (
        LayoutCase { 624, 440, { R (172, 16, 424, 40), R (172, 64, 208, 32), R (388, 64, 208, 32), R (172, 104, 424, 40),
                                 R (464, 328, 144, 32), R (584, 8, 32, 32), R (472, 392, 136, 32), R (16, 16, 128, 128) } },
        // An odd width: w/2 rounds toward zero, the right-hand children follow the edge.
        LayoutCase { 625, 440, { R (172, 16, 424, 40), R (172, 64, 208, 32), R (388, 64, 208, 32), R (172, 104, 424, 40),
                                 R (465, 328, 144, 32), R (585, 8, 32, 32), R (473, 392, 136, 32), R (16, 16, 128, 128) } },
        // As high as the editor's smallest size: the bottom children follow the bottom edge.
        LayoutCase { 624, 400, { R (172, 16, 424, 40), R (172, 64, 208, 32), R (388, 64, 208, 32), R (172, 104, 424, 40),
                                 R (464, 288, 144, 32), R (584, 8, 32, 32), R (472, 352, 136, 32), R (16, 16, 128, 128) } }),
    [] (const auto& info) { return std::to_string (info.param.width) + "x" + std::to_string (info.param.height); });

// Each caption is checked for the same set of properties (name, text, font height and style,
// justification, colours, visibility). Only the values in the table differ between captions.
TEST (AboutChildren, CarryTheirTextsFontsColoursAndSettings)
{
    InfoComponent info;
    // Eight children, matching the eight entries that laid_out checks.
    ASSERT_EQ (info.getNumChildComponents(), 8);

    struct Caption { juce::Label* label; juce::String text; float height; int justification; juce::uint32 colour, editing; };
    const Caption captions[] = {
        { &InfoAccess::vst_credit_label (info), "VST PlugIn Technology by Steinberg Media Technologies", 15,
          juce::Justification::centred, 0x44929292, 0x44000000 },
        { &InfoAccess::version_caption_label (info), "version:", 24, juce::Justification::centredRight, 0xff929292, 0xff000000 },
        { &InfoAccess::version_label (info), "1.4.498", 24, juce::Justification::centredLeft, 0xff929292, 0xff000000 },
        { &InfoAccess::product_name_label (info), "Quorvane", 32, juce::Justification::centred, 0xccffffff, 0xff000000 },
    };
    for (const auto& c : captions)
    {
        EXPECT_EQ (c.label->getName(), "new label") << c.text;
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), c.height) << c.text;
        EXPECT_EQ (c.label->getFont().getTypefaceStyle(), "Regular") << c.text;
        EXPECT_EQ (c.label->getJustificationType().getFlags(), c.justification) << c.text;
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId).getARGB(), c.colour) << c.text;
        EXPECT_EQ (c.label->findColour (juce::TextEditor::textColourId).getARGB(), c.editing) << c.text;
        // A fully transparent editing background on every caption, so an editor opened over a
        // label leaves the panel's colour showing.
        EXPECT_EQ (c.label->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u) << c.text;
        EXPECT_TRUE (c.label->isVisible()) << c.text;
    }

    // Only the version can be edited, by one click or two, and losing the
    // focus discards the edit.
    EXPECT_FALSE (InfoAccess::vst_credit_label (info).isEditable());
    EXPECT_FALSE (InfoAccess::version_caption_label (info).isEditable());
    EXPECT_FALSE (InfoAccess::product_name_label (info).isEditable());
    auto& version = InfoAccess::version_label (info);
    EXPECT_TRUE (version.isEditableOnSingleClick());
    EXPECT_TRUE (version.isEditableOnDoubleClick());
    EXPECT_TRUE (version.doesLossOfFocusDiscardChanges());
    // The shown version starts out as the build's version string, and the edit tests compare
    // against that value.
    EXPECT_EQ (version.getText(), QUORVANE_VERSION_STRING);

    // Both links carry the home page only as a tooltip. Their URL is empty, so the click handler
    // that opens the page, with its campaign, is the only path to the browser.
    const auto home_page = site_base_url + "/";
    struct Link { juce::HyperlinkButton* link; const char* text; juce::uint32 colour; };
    for (const auto& l : { Link { &InfoAccess::brand_link (info), "[OSTRAVEN] Audio", 0xff75a1ec },
                           Link { &InfoAccess::logo_link (info), "new hyperlink", 0x00ffffff } })
    {
        EXPECT_EQ (l.link->getButtonText(), l.text);
        EXPECT_EQ (l.link->getTooltip(), home_page) << l.text;
        EXPECT_TRUE (l.link->getURL().isEmpty()) << "the framework's own click opens nothing: " << l.text;
        // The logo link's text colour is fully transparent, so its "new hyperlink" text never
        // shows over the logo.
        EXPECT_EQ (l.link->findColour (juce::HyperlinkButton::textColourId).getARGB(), l.colour) << l.text;
    }

    auto& close = InfoAccess::close_button (info);
    EXPECT_EQ (close.getName(), "new button");
    EXPECT_EQ (close.getButtonText(), "X");
    // The close button keeps the look-and-feel's colour, while support gets its own button colour.
    EXPECT_FALSE (close.isColourSpecified (juce::TextButton::buttonColourId));

    auto& support = InfoAccess::support_button (info);
    EXPECT_EQ (support.getName(), "new button");
    EXPECT_EQ (support.getButtonText(), "contact support");
    EXPECT_EQ (support.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff6ab88au);

    // Both logos must parse from the documents built into the constructor; the paint tests
    // dereference them without checking.
    EXPECT_NE (InfoAccess::drawable1 (info), nullptr);
    EXPECT_NE (InfoAccess::drawable2 (info), nullptr);
}

TEST (AboutChildren, TranslatesTheGivenTextsButNotTheNameVersionOrButtons)
{
    // Mappings are installed before the screen is built and removed right after. The texts read
    // later still show the translations, which proves the translation happens at construction.
    // JUCE takes ownership of the new object.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\n"
        "\"version:\" = \"Fassung:\"\n"
        "\"[OSTRAVEN] Audio\" = \"[OSTRAVEN] Ton\"\n"
        "\"Quorvane\" = \"Q\"\n"
        "\"X\" = \"Zu\"\n"
        "\"contact support\" = \"Hilfe\"\n",
        false));

    InfoComponent info;
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (InfoAccess::version_caption_label (info).getText(), "Fassung:");
    EXPECT_EQ (InfoAccess::brand_link (info).getButtonText(), "[OSTRAVEN] Ton");
    // Product name, close and support stay as they are even though the mappings cover them, so
    // only the version caption and the brand link are translated.
    EXPECT_EQ (InfoAccess::product_name_label (info).getText(), "Quorvane");
    EXPECT_EQ (InfoAccess::close_button (info).getButtonText(), "X");
    EXPECT_EQ (InfoAccess::support_button (info).getButtonText(), "contact support");
}

//==============================================================================
TEST (AboutPaint, HeaderBandLogosAndSeparatorAtTheirPixels)
{
    InfoComponent info;
    const auto image = paint_alone (info);

    // Panel and header band.
    EXPECT_EQ (image.getPixelAt (300, 300).getARGB(), panel.getARGB());
    // The header band covers rows 0 to 159: row 159 is still header and row 160 is panel, even at
    // the right edge.
    EXPECT_EQ (image.getPixelAt (2, 439).getARGB(), panel.getARGB());
    EXPECT_EQ (image.getPixelAt (300, 0).getARGB(), header.getARGB());
    EXPECT_EQ (image.getPixelAt (623, 159).getARGB(), header.getARGB());
    EXPECT_EQ (image.getPixelAt (623, 160).getARGB(), panel.getARGB());

    // The separator: one row at y = 376, across the whole width.
    for (const int x : { 0, 311, 623 })
    {
        // The rows just above and below are plain panel, which proves the separator is exactly one
        // pixel high.
        EXPECT_EQ (image.getPixelAt (x, 376).getARGB(), separator.getARGB()) << x;
        EXPECT_EQ (image.getPixelAt (x, 375).getARGB(), panel.getARGB()) << x;
        EXPECT_EQ (image.getPixelAt (x, 377).getARGB(), panel.getARGB()) << x;
    }

    // The maker's logo in (16, 16, 128, 128) at 0.8 over the band: its frame
    // is grey, the space inside the frame the band's colour.
    auto& maker = *InfoAccess::drawable1 (info);
    const juce::Rectangle<float> maker_area (16, 16, 128, 128);
    // A 256 x 256 logo in a 128 x 128 area: every logo point maps at half scale, offset by 16.
    EXPECT_EQ (maker.getDrawableBounds(), juce::Rectangle<float> (0, 0, 256, 256));
    for (const auto p : { juce::Point<float> (10, 128), juce::Point<float> (128, 246), juce::Point<float> (246, 30) })
    {
        const auto at = pixel_of (maker, maker_area, p);
        // Three points on the frame's left, bottom and right sides must be the grey mixed at 0.8
        // over the header colour.
        EXPECT_TRUE (same_rgb (image.getPixelAt (at.x, at.y), over (header, maker_grey, 0.8f)))
            << describe (image.getPixelAt (at.x, at.y)) << " at " << at.toString();
    }
    const auto inside_frame = pixel_of (maker, maker_area, { 30, 30 });
    // Logo point (30, 30) maps to (31, 31), inside the frame, where no paint lands and the header
    // shows through.
    EXPECT_EQ (image.getPixelAt (inside_frame.x, inside_frame.y).getARGB(), header.getARGB());
    EXPECT_EQ (image.getPixelAt (15, 80).getARGB(), header.getARGB()) << "left of the logo";

    // The VST logo in (464, 241, 144, 79) at 0.25 over the panel: its plate
    // and its letters.
    auto& vst = *InfoAccess::drawable2 (info);
    const juce::Rectangle<float> vst_area (464, 241, 144, 79);
    // The logo's bounds are not in the area's proportions: it is scaled to fill the width and
    // centred vertically.
    EXPECT_EQ (vst.getDrawableBounds(), juce::Rectangle<float> (0, 0, 141.5f, 75.1f));
    const auto plate = pixel_of (vst, vst_area, { 70, 68 });
    EXPECT_TRUE (same_rgb (image.getPixelAt (plate.x, plate.y), over (panel, vst_plate, 0.25f)))
        << describe (image.getPixelAt (plate.x, plate.y));
    const auto letter = pixel_of (vst, vst_area, { 112.5f, 45 });
    EXPECT_TRUE (same_rgb (image.getPixelAt (letter.x, letter.y), over (panel, vst_letters, 0.25f)))
        << describe (image.getPixelAt (letter.x, letter.y));
    // Column 463 lies just left of the area starting at x 464, and row 321 just below its bottom
    // edge at 320.
    EXPECT_EQ (image.getPixelAt (463, 280).getARGB(), panel.getARGB()) << "left of the logo";
    EXPECT_EQ (image.getPixelAt (536, 321).getARGB(), panel.getARGB()) << "below the logo";
}

TEST (AboutPaint, FollowsTheBottomAndRightEdges)
{
    InfoComponent info;
    info.setSize (700, 400);
    const auto image = paint_alone (info);

    // At height 400 the separator moves to y 336 (h - 64), so row 376 is plain panel again.
    EXPECT_EQ (image.getPixelAt (10, 336).getARGB(), separator.getARGB());
    EXPECT_EQ (image.getPixelAt (10, 376).getARGB(), panel.getARGB());

    auto& vst = *InfoAccess::drawable2 (info);
    // The area moves with the edges: x = w - 160 (700 gives 540) and y = h - 199 (400 gives 201).
    const auto letter = pixel_of (vst, { 540, 201, 144, 79 }, { 112.5f, 45 });
    EXPECT_TRUE (same_rgb (image.getPixelAt (letter.x, letter.y), over (panel, vst_letters, 0.25f)));
}

TEST (AboutPaint, ALogoThatDoesNotParseIsReportedOnEveryPaintAndTheRestStillPaints)
{
    // A report naming the product would open a box.
    vq::dont_show_again = true;
    // The document is cut off inside an attribute, so it cannot parse and the logo ends up null.
    const char* const broken = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><path fill=";

    for (const int which : { 1, 2 })
    {
        InfoComponent info;
        InfoAccess::parse_logo (info, which, broken);
        // Replacing the parsed logo after construction is what reaches the paint path that handles
        // a missing drawable.
        ASSERT_EQ (which == 1 ? InfoAccess::drawable1 (info) : InfoAccess::drawable2 (info), nullptr) << which;

        const auto expression = "drawable" + std::to_string (which) + " != 0";

        // Two paints, to show that the report comes on every paint and not only on the first.
        for (int paint = 0; paint < 2; ++paint)
        {
            // Both streams are captured while painting, and the assertion report is read from the
            // error stream.
            StreamCapture err (StreamCapture::Stream::err);
            StreamCapture log (StreamCapture::Stream::log);
            const auto image = paint_alone (info);
            const auto text = err.text();

            // rfind with position 0 matches only at the start, so the report must begin with its
            // header and the failed expression.
            EXPECT_EQ (text.rfind ("**** FAILED ASSERTION ****expression:" + expression + "\n", 0), 0u) << text;
            // A second header anywhere after the first few characters would mean two reports in a
            // single paint.
            EXPECT_EQ (text.find ("FAILED ASSERTION", 10), std::string::npos) << "one report per paint: " << text;
            EXPECT_NE (text.find ("InfoComponent.cpp\n"), std::string::npos) << text;
            EXPECT_NE (text.find ("function: paint\n"), std::string::npos) << text;

            // Everything else is there.
            EXPECT_EQ (image.getPixelAt (300, 0).getARGB(), header.getARGB());
            EXPECT_EQ (image.getPixelAt (300, 300).getARGB(), panel.getARGB());
            EXPECT_EQ (image.getPixelAt (10, 376).getARGB(), separator.getARGB());

            // (21, 80) is where logo point (10, 128) lands in the frame's left side, and (536,
            // 310) lies inside the second logo's plate.
            const auto maker_frame = image.getPixelAt (21, 80);   // in the frame's left side
            const auto vst_plate_pixel = image.getPixelAt (536, 310);
            if (which == 1)
            {
                // With the maker's logo gone that pixel is plain header, while the other logo
                // still paints as usual.
                EXPECT_EQ (maker_frame.getARGB(), header.getARGB()) << "no maker's logo";
                EXPECT_TRUE (same_rgb (vst_plate_pixel, over (panel, vst_plate, 0.25f))) << describe (vst_plate_pixel);
            }
            else
            {
                EXPECT_TRUE (same_rgb (maker_frame, over (header, maker_grey, 0.8f))) << describe (maker_frame);
                EXPECT_EQ (vst_plate_pixel.getARGB(), panel.getARGB()) << "no VST logo";
            }
        }
    }
}

//==============================================================================
using AboutLinks = BrowserStandIn;

TEST_F (AboutLinks, BothLinksOpenTheHomePageWithTheScreensCampaign)
{
    InfoComponent info;
    // Both links must open the home page with the screen's own campaign placed before the shared
    // campaign parameters.
    const auto expected = site_base_url + "/?utm_campaign=InfoComponent&" + campaign;

    for (auto* link : { &InfoAccess::brand_link (info), &InfoAccess::logo_link (info) })
    {
        // SetUp runs again for each link, so that settled_launches(1) sees only that link's click.
        SetUp();
        link->triggerClick();
        // Expecting exactly one launch also catches a click that opened the page twice.
        EXPECT_EQ (settled_launches (1), juce::StringArray (expected)) << "and nothing more: " << link->getButtonText();
    }
}

TEST_F (AboutLinks, SupportOpensTheContactPageWithoutACampaignOfItsOwn)
{
    InfoComponent info;
    InfoAccess::support_button (info).triggerClick();
    // The support page carries only the shared campaign, with no campaign naming the screen.
    EXPECT_EQ (settled_launches (1), juce::StringArray (site_base_url + "/support/contact/?" + campaign));
}

TEST_F (AboutLinks, CloseAndOtherButtonsOpenNothing)
{
    InfoComponent info;
    InfoAccess::close_button (info).triggerClick();
    juce::TextButton stranger;
    // A button that does not belong to the screen, passed straight to the handler, must be
    // ignored.
    info.buttonClicked (&stranger);
    // Gives any deferred launch from the earlier clicks time to arrive before the count is taken.
    pump_messages (100);

    InfoAccess::support_button (info).triggerClick();
    // Exactly one launch, the support page, so close and the foreign button opened nothing.
    EXPECT_EQ (settled_launches (1), juce::StringArray (site_base_url + "/support/contact/?" + campaign));
}

//==============================================================================
/** The screen in a window of its own on the desktop, where it can take the
    keyboard focus. */
class AboutOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A real window on the desktop, sized like the screen, so that focus and key events behave
        // as they would for a user.
        window = make_test_window ("about window", { 100, 100, 624, 440 });
        window->addAndMakeVisible (info);
        window->setVisible (true);
        window->toFront (true);
        // Showing needs a peer, which is created asynchronously, so the test waits for it before
        // going on.
        ASSERT_TRUE (pump_until ([&] { return window->getPeer() != nullptr && window->isShowing(); }));
    }

    void TearDown() override
    {
        // Detached before the window goes, so that info, destroyed after the fixture's window, no
        // longer has a parent.
        window->removeChildComponent (&info);
        window = nullptr;
    }

    juce::TextEditor& start_editing (const juce::String& typed)
    {
        auto& version = InfoAccess::version_label (info);
        // Opens the label's editor directly; the select-all and insert then replace the whole text
        // with the typed string.
        version.showEditor();
        auto* editor = version.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret (typed);
        return *editor;
    }

    /** Every text the screen shows but the version's. */
    juce::StringArray other_texts()
    {
        // The version label is left out because it is the one text the edit tests are allowed to
        // change.
        return { InfoAccess::vst_credit_label (info).getText(), InfoAccess::brand_link (info).getButtonText(),
                 InfoAccess::logo_link (info).getButtonText(), InfoAccess::version_caption_label (info).getText(),
                 InfoAccess::product_name_label (info).getText(), InfoAccess::close_button (info).getButtonText(),
                 InfoAccess::support_button (info).getButtonText() };
    }

    InfoComponent info;
    std::unique_ptr<juce::Component> window;
};

TEST_F (AboutOnScreen, AnEditedVersionChangesOnlyTheScreen)
{
    const auto before = other_texts();
    auto& version = InfoAccess::version_label (info);

    auto& editor = start_editing ("9.9.9");
    // Return commits the edit, and the editor closes on a later pass of the message loop, hence
    // the wait.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pump_until ([&] { return ! version.isBeingEdited(); }));

    EXPECT_EQ (version.getText(), "9.9.9");
    EXPECT_EQ (other_texts(), before);
    EXPECT_TRUE (info.isVisible());

    // The product's version itself is untouched: a new screen shows it.
    InfoComponent another;
    // A fresh screen shows the build's version again, so the edit lived only in that label.
    EXPECT_EQ (InfoAccess::version_label (another).getText(), QUORVANE_VERSION_STRING);
}

TEST_F (AboutOnScreen, AnEditIsDiscardedWhenTheFocusLeaves)
{
    auto& version = InfoAccess::version_label (info);
    auto& editor = start_editing ("0.0.1");
    // Focus is reached asynchronously, and moving it away before it arrives would not count as
    // losing it.
    ASSERT_TRUE (pump_until ([&] { return editor.hasKeyboardFocus (true); })) << "the editor has the focus";

    InfoAccess::close_button (info).grabKeyboardFocus();
    ASSERT_TRUE (pump_until ([&] { return ! version.isBeingEdited(); }));

    // The discard on losing focus brings back the text from before the edit.
    EXPECT_EQ (version.getText(), QUORVANE_VERSION_STRING);
}

TEST_F (AboutOnScreen, CloseWhileNotShowingJustHides)
{
    window->setVisible (false);
    // Hidden with its window, the screen is not showing, so the close path has nothing to fade.
    ASSERT_FALSE (info.isShowing());

    InfoAccess::close_button (info).triggerClick();
    ASSERT_TRUE (pump_until ([&] { return ! info.isVisible(); }));
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&info));
    // The window's only child is still info, so no snapshot was added.
    EXPECT_EQ (window->getNumChildComponents(), 1) << "no snapshot to fade";
}

//==============================================================================
/** An editor in a window on the desktop, its own timer stopped. */
class EditorAbout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shared state is reset on both sides of each test, so earlier tests cannot leak into this
        // one or the next.
        reset_shared_state();
        editor = open_bound_editor (processor);
        ASSERT_NE (editor, nullptr);

        window = make_test_window ("host window", { 80, 80, editor->getWidth(), editor->getHeight() });
        window->addAndMakeVisible (*editor);
        window->setVisible (true);
        ASSERT_TRUE (pump_until ([&] { return editor->isShowing(); }));
    }

    void TearDown() override
    {
        // Animations are cancelled without moving to their end before the editor goes, so the
        // animator holds no component that is about to be destroyed.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        editor = nullptr;
        window = nullptr;
        reset_shared_state();
    }

    /** The overlay's alpha at every pass of the message loop until its
        animation has ended. */
    std::vector<float> alphas_until_still (juce::Component& c)
    {
        // The starting alpha is recorded before any pass and the final alpha after the last, so
        // both ends of the fade are included.
        std::vector<float> seen { c.getAlpha() };
        auto& animator = juce::Desktop::getInstance().getAnimator();
        // Gives up after 5 seconds. The overlay must stay visible on every pass until its
        // animation has stopped.
        EXPECT_TRUE (pump_until ([&]
        {
            seen.push_back (c.getAlpha());
            EXPECT_TRUE (overlay().isVisible()) << "visible all through";
            return ! animator.isAnimating (&c);
        }, 5000));
        seen.push_back (c.getAlpha());
        return seen;
    }

    /** Runs the fade in from the "?" button and checks it on its way. */
    /** Runs the fade in as the "?" button's click delivers it and checks it
        on its way. The steps follow the clock, so a slow machine may see
        fewer of them; their order and their ends are fixed. */
    void fade_in()
    {
        // Calls the handler directly instead of clicking, so the fade starts at once and alpha 0
        // can be seen straight away.
        editor->buttonClicked (&Access::about_button (*editor));
        EXPECT_TRUE (overlay().isVisible());
        EXPECT_EQ (overlay().getAlpha(), 0.0f);
        EXPECT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (&overlay()));

        expect_rising_through (alphas_until_still (overlay()), 0.0f, 1.0f);
        EXPECT_EQ (overlay().getAlpha(), 1.0f);
    }

    static void expect_rising_through (std::vector<float> alphas, float from, float to)
    {
        // A falling fade is flipped to 1 - a, so one set of checks covers both directions. It
        // works only for fades between 0 and 1; from and to choose the direction and label the
        // messages.
        if (to < from)
            for (auto& a : alphas)
                a = 1.0f - a;

        ASSERT_GE (alphas.size(), 2u);
        EXPECT_EQ (alphas.front(), 0.0f) << "starts at " << from;
        EXPECT_EQ (alphas.back(), 1.0f) << "ends at " << to;
        // Non-decreasing rather than strictly increasing, because the clock may leave the same
        // alpha on two passes in a row.
        EXPECT_TRUE (std::is_sorted (alphas.begin(), alphas.end())) << "moves one way";
    }

    InfoComponent& overlay() { return Access::about_overlay (*editor); }

    // Declared before the editor, so the editor is destroyed first and never outlives its
    // processor.
    QuorvaneAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<juce::Component> window;
};

TEST_F (EditorAbout, IsPlacedHiddenAndCentredWithoutChangingItsVisibility)
{
    auto& info = overlay();
    EXPECT_FALSE (info.isVisible());
    EXPECT_TRUE (info.isAlwaysOnTop());
    EXPECT_EQ (info.getParentComponent(), editor.get());

    // Lower than the overlay: as high as the editor.
    EXPECT_EQ (info.getBounds(), R (124, 0, 624, 400));
    EXPECT_EQ (InfoAccess::support_button (info).getBounds(), R (472, 352, 136, 32));

    editor->setSize (1280, 720);
    // (1280 - 624) / 2 = 328 and (720 - 440) / 2 = 140, and resizing does not change visibility.
    EXPECT_EQ (info.getBounds(), R (328, 140, 624, 440));
    EXPECT_FALSE (info.isVisible());

    info.setVisible (true);
    editor->setSize (873, 401);
    // At width 873, (873 - 624) / 2 = 124.5 becomes 124, and the height follows the editor's 401.
    EXPECT_EQ (info.getBounds(), R (124, 0, 624, 401));
    EXPECT_TRUE (info.isVisible());
}

TEST_F (EditorAbout, TheDisplaysSurfaceNeverHidesTheOverlay)
{
    auto& display = Access::display (*editor);
    // Waits up to 20 seconds for the display to draw, so that hiding it later is tested against a
    // surface that really existed.
    ASSERT_TRUE (pump_until ([&] { return quillet::DisplayTestAccess::has_graphics (display); }, 20000))
        << "the display draws";

    fade_in();
    EXPECT_FALSE (display.isVisible()) << "hidden while the overlay is shown";
    // The display must also release its graphics; hiding it alone is not enough.
    EXPECT_TRUE (pump_until ([&] { return ! quillet::DisplayTestAccess::has_graphics (display); }, 20000));
    // Gives the window system time to compose the screen without the display's surface before the
    // shot is taken.
    pump_messages (300);

    // Where the overlay lies over the display's area the screen shows the
    // overlay: its header band and its panel.
    const auto overlay_on_screen = overlay().getScreenBounds();
    const auto shot = screen_shot (overlay_on_screen);
    ASSERT_TRUE (shot.isValid());
    // Overlay-relative points: y 150 lies in the header band (rows 0 to 159), while y 200 and (40,
    // 250) lie in the panel.
    for (const auto& [at, colour] : { std::make_pair (juce::Point<int> (300, 150), header),
                                      std::make_pair (juce::Point<int> (300, 200), panel),
                                      std::make_pair (juce::Point<int> (40, 250), panel) })
    {
        // Each point must lie over the display's area, otherwise the check would prove nothing
        // about its surface.
        ASSERT_TRUE (display.getScreenBounds().contains (overlay_on_screen.getPosition() + at)) << "over the display";
        EXPECT_TRUE (same_rgb (shot.getPixelAt (at.x, at.y), colour)) << describe (shot.getPixelAt (at.x, at.y))
                                                                        << " at " << at.toString();
    }

    // Closed again, the display comes back and draws.
    InfoAccess::close_button (overlay()).triggerClick();
    ASSERT_TRUE (pump_until ([&] { return ! overlay().isVisible(); }));
    EXPECT_TRUE (display.isVisible());
    EXPECT_TRUE (pump_until ([&] { return quillet::DisplayTestAccess::has_graphics (display); }, 20000));
}

TEST_F (EditorAbout, ClosingTheEditorWhileTheOverlayFadesLeavesNothingBehind)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // Closed during the fade in.
    editor->buttonClicked (&Access::about_button (*editor));
    // Still fading in when the editor is destroyed; every animation must end afterwards.
    ASSERT_TRUE (animator.isAnimating (&overlay()));
    editor = nullptr;
    EXPECT_TRUE (pump_until ([&] { return ! animator.isAnimating(); }));

    // Closed while the snapshot of the fade out is still fading.
    editor = open_bound_editor (processor);
    ASSERT_NE (editor, nullptr);
    window->addAndMakeVisible (*editor);
    fade_in();
    overlay().buttonClicked (&InfoAccess::close_button (overlay()));
    // Called without a component, this checks for any animation, which covers the snapshot that
    // the close adds in the overlay's place.
    ASSERT_TRUE (animator.isAnimating());
    editor = nullptr;
    EXPECT_TRUE (pump_until ([&] { return ! animator.isAnimating(); }));
    // The window held only the editor, and the snapshot was the editor's child, so nothing is
    // left.
    EXPECT_EQ (window->getNumChildComponents(), 0) << "the snapshot went with the editor";
}

TEST_F (EditorAbout, QuestionMarkFadesItInAndXFadesItOut)
{
    // The button's own click reaches the fade.
    Access::about_button (*editor).triggerClick();
    ASSERT_TRUE (pump_until ([&] { return overlay().isVisible(); }));
    EXPECT_TRUE (pump_until ([&] { return ! juce::Desktop::getInstance().getAnimator().isAnimating (&overlay()); }));
    EXPECT_EQ (overlay().getAlpha(), 1.0f);
    // Hidden directly so that the next fade in starts again from alpha 0.
    overlay().setVisible (false);

    fade_in();

    // Fully visible: "?" again does nothing.
    Access::about_button (*editor).triggerClick();
    pump_messages (100);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&overlay()));
    EXPECT_EQ (overlay().getAlpha(), 1.0f);

    // In front of the controls, and taking their clicks.
    EXPECT_EQ (editor->getComponentAt (editor->getLocalPoint (&Access::display (*editor), juce::Point<int> (300, 100))),
               &overlay());

    // "X": hidden at once; a snapshot in its place fades away.
    juce::Array<juce::Component*> before;
    // The children are recorded before the close, so the snapshot is the one child that was not
    // there before.
    for (auto* child : editor->getChildren())
        before.add (child);

    overlay().buttonClicked (&InfoAccess::close_button (overlay()));
    EXPECT_FALSE (overlay().isVisible());

    juce::Component::SafePointer<juce::Component> snapshot;
    for (auto* child : editor->getChildren())
        if (! before.contains (child))
            snapshot = child;
    ASSERT_NE (snapshot.getComponent(), nullptr) << "a snapshot fades in the overlay's place";
    EXPECT_EQ (snapshot->getBounds(), overlay().getBounds());
    bool clicks = true, child_clicks = true;
    // The arguments start as true, so reading false afterwards comes from the snapshot's own
    // setting.
    snapshot->getInterceptsMouseClicks (clicks, child_clicks);
    EXPECT_FALSE (clicks) << "the clicks go through to the controls below";

    std::vector<float> alphas { snapshot->getAlpha() };
    EXPECT_TRUE (pump_until ([&]
    {
        // The SafePointer turns null when the snapshot is deleted, which ends the wait.
        if (snapshot == nullptr)
            return true;
        alphas.push_back (snapshot->getAlpha());
        EXPECT_FALSE (overlay().isVisible());
        return false;
    }));
    // Recorded as 0 because the snapshot is gone, which is the fade's final value.
    alphas.push_back (0.0f);   // gone
    expect_rising_through (alphas, 1.0f, 0.0f);
    EXPECT_FALSE (overlay().isVisible());

    // And in again, from nothing.
    fade_in();
}
} // namespace
