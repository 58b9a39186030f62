// The notice that covers the editor when the display finds no OpenGL 3: its
// layout, its moving wave (at times the test chooses), its two links as they
// reach the browser, a translated sentence, and an editor on a driver capped
// at OpenGL 2.1 that shows it over its controls.

#include "support/BrowserStandIn.h"
#include "support/DisplayTestSupport.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"

#include "PluginInstanceId.h"
#include "UI/InsufficientOpenGLSupport.h"
#include "UI/WebLinks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace quorvane_test;
using R = juce::Rectangle<int>;

// Hands the tests references to the notice's five child components through its members
// heading_label, message_label, driver_info_button, animated_logo and browse_button. Each accessor
// dereferences the owning pointer, so the notice must be alive and its children already made.
struct InsufficientOpenGLSupportTestAccess
{
    using Notice = InsufficientOpenGLSupport;

    static juce::Label& heading_label (Notice& n) { return *n.heading_label; }
    static juce::Label& message_label (Notice& n) { return *n.message_label; }
    static juce::TextButton& driver_info_button (Notice& n) { return *n.driver_info_button; }
    static AnimatedLogo& animated_logo (Notice& n) { return *n.animated_logo; }
    static juce::TextButton& browse_button (Notice& n) { return *n.browse_button; }

    /** The five children in the order they are made. */
    static std::vector<juce::Component*> children (Notice& n)
    {
        // This order must match the creation order that the NoticeChildren test compares against
        // getChildComponent, so reordering either list breaks that check.
        return { n.heading_label.get(), n.message_label.get(), n.driver_info_button.get(), n.animated_logo.get(),
                 n.browse_button.get() };
    }
};

using NoticeAccess = InsufficientOpenGLSupportTestAccess;

namespace
{
// Kept in double so that the expected wave values below are computed more precisely than the float
// results they are compared with.
constexpr double pi = juce::MathConstants<double>::pi;

// Must match the label's source text character for character: it is compared with the untranslated
// label and also serves as the key of the translation mapping built further down.
const char* const message_text = "Unfortunately your OpenGL drivers appear to be rather old. If possible, update "
                                 "your drivers (link below) or have a look at our other Plug-Ins.";

/** Every point of a path that holds only straight lines, in order. */
std::vector<juce::Point<float>> points_of (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // For startNewSubPath and lineTo elements the element's point is held in x1 and y1, so each
    // element adds exactly one point.
    juce::Path::Iterator it (path);

    while (it.next())
    {
        // A curve element only fails this expectation; its x1, y1 is still recorded, so the
        // returned list means something only while this holds.
        EXPECT_TRUE (it.elementType == juce::Path::Iterator::startNewSubPath
                     || it.elementType == juce::Path::Iterator::lineTo) << "only straight lines";
        points.emplace_back (it.x1, it.y1);
    }

    return points;
}

/** Times that make each factor of the wave take a chosen value. */
const double amplitude_zero_times[] = { 0.0, 1.0 / 0.176333, 2.0 / 0.176333, 5.0 / 0.176333 };
// Zero, fractions and a large value, so every wave check runs over many phases rather than a
// single one.
const double some_times[] = { 0.0, 0.37, 1.5, 4.25, 9.99, 17.3, 123.456 };

//==============================================================================
TEST (NoticeLayout, AtTheEditorsDefaultSizeEveryChildHasItsRectangle)
{
    InsufficientOpenGLSupport notice;
    EXPECT_EQ (notice.getBounds(), R (0, 0, 600, 300)) << "the size it gives itself";

    // The expected rectangles fit offsets from the centre, for example heading x = 872/2 − 584/2 =
    // 436 − 292 = 144, y = 200 − 136 = 64, message width 872 − 96 = 776, logo width 872 − 64 =
    // 808.
    notice.setBounds (0, 0, 872, 400);
    EXPECT_EQ (NoticeAccess::heading_label (notice).getBounds(), R (144, 64, 584, 64));
    EXPECT_EQ (NoticeAccess::message_label (notice).getBounds(), R (48, 178, 776, 104));
    EXPECT_EQ (NoticeAccess::driver_info_button (notice).getBounds(), R (181, 296, 150, 40));
    EXPECT_EQ (NoticeAccess::animated_logo (notice).getBounds(), R (32, 138, 808, 32));
    EXPECT_EQ (NoticeAccess::browse_button (notice).getBounds(), R (541, 298, 150, 40));
}

TEST (NoticeLayout, OddSizesDivideTowardZero)
{
    InsufficientOpenGLSupport notice;
    // With integer division 1001/2 gives 500, so heading x = 500 − 292 = 208, driver x = 500 − 255
    // = 245 and browse x = 500 + 105 = 605.
    notice.setBounds (0, 0, 1001, 601);

    // w/2 = 500, h/2 = 300, (w - 96)/2 = 452.
    EXPECT_EQ (NoticeAccess::heading_label (notice).getBounds(), R (208, 164, 584, 64));
    EXPECT_EQ (NoticeAccess::message_label (notice).getBounds(), R (48, 278, 905, 104));
    EXPECT_EQ (NoticeAccess::driver_info_button (notice).getBounds(), R (245, 396, 150, 40));
    EXPECT_EQ (NoticeAccess::animated_logo (notice).getBounds(), R (32, 238, 937, 32));
    EXPECT_EQ (NoticeAccess::browse_button (notice).getBounds(), R (605, 398, 150, 40));
}

TEST (NoticeChildren, CarryTheirTextsNamesFontsAndSettings)
{
    InsufficientOpenGLSupport notice;

    const auto children = NoticeAccess::children (notice);
    // Asserted rather than expected: with another count the indexed comparisons below would pair
    // the wrong components.
    ASSERT_EQ (notice.getNumChildComponents(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (notice.getChildComponent (i), children[(size_t) i]) << "made in order, child " << i;
        EXPECT_TRUE (children[(size_t) i]->isVisible()) << i;
    }

    // The two labels share every setting except their text, font height and justification, so one
    // loop checks both.
    struct Caption { juce::Label* label; const char* text; float height; int justification; };
    const Caption captions[] = {
        { &NoticeAccess::heading_label (notice), ":( Insufficient OpenGL Support", 64, juce::Justification::centredLeft },
        { &NoticeAccess::message_label (notice), message_text, 20, juce::Justification::centred },
    };
    for (const auto& c : captions)
    {
        EXPECT_EQ (c.label->getName(), "new label");
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), c.height) << c.text;
        EXPECT_EQ (c.label->getFont().getTypefaceStyle(), "Regular") << c.text;
        EXPECT_EQ (c.label->getJustificationType().getFlags(), c.justification) << c.text;
        EXPECT_FALSE (c.label->isEditable()) << c.text;
        // Transparent label background and black editor text, while the label's own text colour
        // stays unset and is left to the look-and-feel.
        EXPECT_EQ (c.label->findColour (juce::Label::backgroundColourId).getARGB(), 0x00000000u) << c.text;
        EXPECT_EQ (c.label->findColour (juce::TextEditor::textColourId).getARGB(), 0xff000000u) << c.text;
        EXPECT_EQ (c.label->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u) << c.text;
        EXPECT_FALSE (c.label->isColourSpecified (juce::Label::textColourId)) << "the look-and-feel's colour";
    }

    auto& driver = NoticeAccess::driver_info_button (notice);
    EXPECT_EQ (driver.getName(), "new button");
    EXPECT_EQ (driver.getButtonText(), "driver update info");
    // Focus order puts browse first (1) and the driver button third (3).
    EXPECT_EQ (driver.getExplicitFocusOrder(), 3);
    EXPECT_FALSE (driver.isColourSpecified (juce::TextButton::buttonColourId));

    auto& browse = NoticeAccess::browse_button (notice);
    EXPECT_EQ (browse.getName(), "btn-primary");
    EXPECT_EQ (browse.getButtonText(), "browse Plug-Ins");
    EXPECT_EQ (browse.getExplicitFocusOrder(), 1);
    EXPECT_EQ (browse.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff76a9d7u);
    EXPECT_EQ (browse.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff76a9d7u);

    auto& logo = NoticeAccess::animated_logo (notice);
    EXPECT_EQ (logo.getName(), "new component");
    // The timer starts at construction, not when the notice is shown; 40 ms gives 25 ticks per
    // second.
    EXPECT_TRUE (logo.isTimerRunning()) << "moves even while the notice is hidden";
    EXPECT_EQ (logo.getTimerInterval(), 40);

    // On its own the logo keeps 800 by 28; only the notice's layout gives it 808 by 32.
    AnimatedLogo alone;
    EXPECT_EQ (alone.getBounds(), R (0, 0, 800, 28));
}

TEST (NoticeChildren, ATranslatedSentenceNamesTheProduct)
{
    // The mapping uses a "language:" header line followed by "source" = "translation" lines. It
    // has to be installed before the notice is constructed, because the labels take their text at
    // construction. The __PRODUCT_NAME__ placeholder is expected to be replaced by the product's
    // name in both places.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        juce::String ("language: Test\n\"") + message_text
            + "\" = \"__PRODUCT_NAME__ needs newer OpenGL drivers than __PRODUCT_NAME__ found.\"\n"
              "\"driver update info\" = \"Treiber\"\n",
        false));

    InsufficientOpenGLSupport notice;
    // JUCE owns the installed mappings, so clearing them deletes the object. This also keeps the
    // mapping away from the plain notice below and from later tests.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (NoticeAccess::message_label (notice).getText(), "Quorvane needs newer OpenGL drivers than Quorvane found.");
    EXPECT_EQ (NoticeAccess::driver_info_button (notice).getButtonText(), "Treiber");

    // Without a translation the sentence stands as written.
    InsufficientOpenGLSupport plain;
    EXPECT_EQ (NoticeAccess::message_label (plain).getText(), message_text);
}

TEST (NoticeChildren, PaintFillsTheWholeNotice)
{
    InsufficientOpenGLSupport notice;
    notice.setBounds (0, 0, 872, 400);

    // Cleared to transparent, so every opaque pixel afterwards comes from paint.
    juce::Image image (juce::Image::ARGB, 872, 400, true);
    {
        juce::Graphics g (image);
        notice.paint (g);
    }

    // Two opposite corners and an inner point all carry the one background colour, which shows
    // that paint covers the whole bounds.
    for (const auto p : { juce::Point<int> (0, 0), juce::Point<int> (871, 399), juce::Point<int> (436, 150) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff323e44u) << p.toString();
}

//==============================================================================
TEST (AnimatedLogoWave, PointsRunFromThreeInStepsOfTwoAndEndThreeFromTheRightEdge)
{
    for (const double t : some_times)
    {
        // 808 by 32 is the logo's size inside an 872-wide notice.
        const auto points = points_of (AnimatedLogo::wave_path (t, 808, 32));

        // x = 3, 5, ..., 803, then 805.
        ASSERT_EQ (points.size(), 402u) << t;
        // Every point but the last steps by 2 from 3: i = 0 gives 3 and i = 400 gives 803. The
        // last point is 805 = 808 − 3, so there are 401 + 1 = 402 points.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            ASSERT_EQ (points[i].x, 3.0f + 2.0f * (float) i) << "point " << i << " at t = " << t;
        EXPECT_EQ (points.back().x, 805.0f) << t;

        // Exact float equality holds because the path and wave_y are required to produce the same
        // value for each column.
        for (const auto& p : points)
            ASSERT_EQ (p.y, AnimatedLogo::wave_y ((int) p.x, t, 808, 32)) << p.x << " at t = " << t;
    }
}

TEST (AnimatedLogoWave, FollowsItsFormulaAndStaysWithinTheHeight)
{
    for (const double t : some_times)
    {
        // These columns are the first point, a point left of centre, the centre (x − 401 = 0), its
        // right neighbour and the last point.
        for (const int x : { 3, 100, 401, 402, 805 })
        {
            // The same terms in double precision throughout: within float rounding.
            const double across = std::sin (0.1 * pi * t) * 14.0 * pi * (x - 401) / 802.0;
            // 16 is half of 32 and 26 is 32 − 6, so the amplitude is at most 26/2 = 13 and y stays
            // within 16 ± 13, that is 3 to 29, which the bounds below check.
            const double expected = 16.0 + std::cos (across + 0.551538 * pi * t) * 0.5 * std::sin (0.176333 * pi * t) * 26.0;
            EXPECT_NEAR (AnimatedLogo::wave_y (x, t, 808, 32), expected, 1e-3) << x << " at t = " << t;

            // The small margin allows for float rounding at the extremes.
            EXPECT_GE (AnimatedLogo::wave_y (x, t, 808, 32), 3.0f - 1e-4f);
            EXPECT_LE (AnimatedLogo::wave_y (x, t, 808, 32), 29.0f + 1e-4f);
        }
    }

    // The centre column is the cosine's own phase: the spread across the
    // width does not reach it.
    const double t = 2.5;
    // At x = 401 the factor (x − 401) is zero, so only the time-driven phase 0.551538·π·t is left
    // inside the cosine.
    EXPECT_NEAR (AnimatedLogo::wave_y (401, t, 808, 32),
                 16.0 + std::cos (0.551538 * pi * t) * 0.5 * std::sin (0.176333 * pi * t) * 26.0, 1e-4);
}

TEST (AnimatedLogoWave, WithoutAmplitudeTheWaveIsAStraightLineAtHalfTheHeight)
{
    // Each of these times makes 0.176333·t an integer k, so the amplitude factor sin(kπ) is zero
    // up to the rounding of the division, which is why a tolerance is allowed.
    for (const double t : amplitude_zero_times)
        for (const auto& p : points_of (AnimatedLogo::wave_path (t, 808, 32)))
            ASSERT_NEAR (p.y, 16.0f, 1e-4f) << p.x << " at t = " << t;

    // Odd heights: half of it, not rounded.
    for (const auto& p : points_of (AnimatedLogo::wave_path (0.0, 808, 27)))
        ASSERT_EQ (p.y, 13.5f) << p.x;
}

TEST (AnimatedLogoWave, NarrowLogosHoldOnlyTheLastLineAndNoNaN)
{
    struct Case { int width; float last_x; };
    // For these widths the stepped points starting at 3 never fit before the end column width − 3,
    // so the path holds a single lineTo. For example width 6 ends at 3 and width 1 ends at −2,
    // left of the origin.
    for (const auto c : { Case { 6, 3.0f }, Case { 5, 2.0f }, Case { 1, -2.0f } })
    {
        for (const double t : some_times)
        {
            const auto points = points_of (AnimatedLogo::wave_path (t, c.width, 28));
            ASSERT_EQ (points.size(), 2u) << c.width;
            EXPECT_EQ (points[0], juce::Point<float> (0.0f, 0.0f)) << "the framework starts a lone line at the origin";
            EXPECT_EQ (points[1].x, c.last_x) << c.width;
            // y must be finite at every width, including those whose end lies left of the origin.
            EXPECT_TRUE (std::isfinite (points[1].y)) << c.width << " at t = " << t;
        }
    }

    // Seven pixels: the first point is already the last one's column.
    const auto points = points_of (AnimatedLogo::wave_path (1.0, 7, 28));
    // Width 7 has its end at 7 − 3 = 4. The single stepped point at 3 opens the path, so no
    // implicit origin point appears.
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].x, 3.0f);
    EXPECT_EQ (points[1].x, 4.0f);
}

TEST (AnimatedLogoWave, TheColourRunsFromWhiteToALightenedBlue)
{
    // sin(t) = -1 reads the gradient's white start, sin(t) = 1 its blue end,
    // moved 2/7 of the way to white.
    EXPECT_EQ (AnimatedLogo::wave_colour (1.5 * pi).getARGB(), 0xffffffffu);
    // The gradient's blue end moved 2/7 of the way to white gives (83, 171, 218).
    EXPECT_EQ (AnimatedLogo::wave_colour (0.5 * pi).getARGB(), juce::Colour (83, 171, 218).getARGB());

    // sin(t) = 0.2: the middle stop 0xff11e8bb, lightened.
    const auto middle = AnimatedLogo::wave_colour (std::asin (0.2));
    // A tolerance of one step covers rounding in the gradient interpolation and in the lightening.
    EXPECT_NEAR (middle.getRed(), 84, 1);
    EXPECT_NEAR (middle.getGreen(), 238, 1);
    EXPECT_NEAR (middle.getBlue(), 206, 1);
    EXPECT_EQ (middle.getAlpha(), 255);
}

TEST (AnimatedLogoWave, PaintStrokesTheWaveInItsColourOverNothing)
{
    AnimatedLogo logo;
    // The bounds match the width and height passed to wave_y below, so pixel positions and wave
    // values line up.
    logo.setBounds (0, 0, 808, 32);

    // The last time has the same sine as the first, so the colour repeats while the other terms of
    // the wave place the curve differently.
    for (const double t : { 0.5 * pi, 1.5 * pi, 0.5 * pi + 20.0 * pi })
    {
        juce::Image image (juce::Image::ARGB, 808, 32, true);
        {
            juce::Graphics g (image);
            // paint_at takes the time directly, so the frame is fixed by the test and not by the
            // logo's timer.
            logo.paint_at (g, t);
        }

        const auto colour = AnimatedLogo::wave_colour (t);

        // The pixel at each point of the wave lies (all but the flattening of
        // the joints) inside the 3-pixel stroke.
        for (int x = 5; x < 800; x += 26)
        {
            // Columns 5, 31, 57 and so on, a step of 26, sample the whole length while staying
            // clear of the ends.
            const auto y = AnimatedLogo::wave_y (x, t, 808, 32);
            // The floor picks the pixel row that contains the curve's centre line.
            const auto pixel = image.getPixelAt (x, (int) std::floor (y));
            EXPECT_TRUE (same_rgb (pixel, colour, 3)) << describe (pixel) << " at " << x << ", " << y << ", t = " << t;
            EXPECT_GE (pixel.getAlpha(), 200) << x << ", " << y << " at t = " << t;
        }

        // No background, and nothing beyond the ends (x < 1.5 or x > 806.5).
        int painted = 0;
        // The path runs from x = 3 to x = 805. A 3-pixel stroke reaches 1.5 past each end, so
        // columns 0 and 807 must stay empty.
        for (int y = 0; y < 32; ++y)
        {
            EXPECT_EQ (image.getPixelAt (0, y).getAlpha(), 0) << y;
            EXPECT_EQ (image.getPixelAt (807, y).getAlpha(), 0) << y;
            for (int x = 0; x < 808; ++x)
                painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
        // 808 · 32 / 3 = 8618 pixels, a third of the area, is far more than a 3-pixel line can
        // cover.
        EXPECT_LT (painted, 808 * 32 / 3) << "a line, not a fill";
    }

    // Without amplitude: a band of the stroke's width at half the height.
    juce::Image image (juce::Image::ARGB, 808, 32, true);
    {
        juce::Graphics g (image);
        // At t = 0 the line lies at y = 16 and a 3-wide stroke spans 14.5 to 17.5. Rows 15 and 16
        // are therefore fully covered, while rows 12 and 19 lie outside.
        logo.paint_at (g, 0.0);
    }
    for (int x = 3; x <= 805; x += 7)
    {
        EXPECT_EQ (image.getPixelAt (x, 15).getARGB(), AnimatedLogo::wave_colour (0.0).getARGB()) << x;
        EXPECT_EQ (image.getPixelAt (x, 16).getARGB(), AnimatedLogo::wave_colour (0.0).getARGB()) << x;
        EXPECT_EQ (image.getPixelAt (x, 12).getAlpha(), 0) << x;
        EXPECT_EQ (image.getPixelAt (x, 19).getAlpha(), 0) << x;
    }
}

//==============================================================================
using NoticeLinks = BrowserStandIn;

TEST_F (NoticeLinks, DriverButtonOpensTheHelpPageWithTheCampaign)
{
    InsufficientOpenGLSupport notice;
    NoticeAccess::driver_info_button (notice).triggerClick();

    // The help URL takes the campaign as its whole query string, after a single "?".
    EXPECT_EQ (settled_launches (1), juce::StringArray (opengl_help_url + "?" + campaign));
}

TEST_F (NoticeLinks, BrowseButtonOpensTheSiteWithTwoKeysTwice)
{
    InsufficientOpenGLSupport notice;
    NoticeAccess::browse_button (notice).triggerClick();

    // The browse URL is pinned with utm_source and utm_medium each appearing twice, in exactly
    // this order.
    EXPECT_EQ (settled_launches (1),
               juce::StringArray (site_base_url + "/?utm_source=plugin&utm_medium=plugin&utm_campaign=no-opengl-screen"
                                                  "&utm_medium=plugin&utm_source=quorvane"));
}

TEST_F (NoticeLinks, OtherButtonsOpenNothing)
{
    InsufficientOpenGLSupport notice;
    juce::TextButton stranger;
    // A button that is not one of the notice's own, and a null pointer, must both be ignored
    // without launching anything.
    notice.buttonClicked (&stranger);
    notice.buttonClicked (nullptr);

    // A launch after them: once it has arrived, it must be the only one.
    NoticeAccess::driver_info_button (notice).triggerClick();
    EXPECT_EQ (settled_launches (1), juce::StringArray (opengl_help_url + "?" + campaign));
}

//==============================================================================
/** An editor in a window of its own on a driver that offers OpenGL 2.1 at
    most, with its own timer stopped, so the test makes its ticks. */
class EditorWithoutOpenGl3 : public BrowserStandIn
{
protected:
    // Order matters: the shared state is reset after the base setup, and the OpenGL 2.1 override
    // is placed in the environment before the editor is made, so the editor's display creates its
    // context under that cap. The window is sized to the editor so the editor fills it, and clicks
    // in window coordinates land on the editor.
    void SetUp() override
    {
        BrowserStandIn::SetUp();
        reset_shared_state();
        channel_activity.store (0xffff); // the ticks keep every button enabled
        ::setenv ("MESA_GL_VERSION_OVERRIDE", "2.1", 1);

        processor = prepared_processor();
        editor = open_bound_editor (*processor);
        ASSERT_NE (editor, nullptr);

        window = make_test_window ("host window", { 80, 80, editor->getWidth(), editor->getHeight() });
        window->addAndMakeVisible (*editor);
        window->setVisible (true);
    }

    // The editor goes first, so it leaves the window and stops referring to the processor before
    // either is destroyed. Then the override and the shared state are cleared so the next test
    // starts with neither.
    void TearDown() override
    {
        editor = nullptr;
        window = nullptr;
        processor = nullptr;
        ::unsetenv ("MESA_GL_VERSION_OVERRIDE");
        reset_shared_state();
    }

    /** A press and release of the left button at a point of the window, as
        the window system delivers it. */
    void click_at (juce::Point<int> at)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);

        const auto pos = at.toFloat();
        const auto t = juce::Time::currentTimeMillis();
        using Source = juce::MouseInputSource;
        // A move with no buttons, then a left-button press, then a release, 10 ms apart at one
        // position, which the peer routes as a single click.
        peer->handleMouseEvent (Source::InputSourceType::mouse, pos, juce::ModifierKeys(), Source::defaultPressure,
                                Source::defaultOrientation, t);
        peer->handleMouseEvent (Source::InputSourceType::mouse, pos, juce::ModifierKeys::leftButtonModifier,
                                Source::defaultPressure, Source::defaultOrientation, t + 10);
        peer->handleMouseEvent (Source::InputSourceType::mouse, pos, juce::ModifierKeys(), Source::defaultPressure,
                                Source::defaultOrientation, t + 20);
        // Lets the messages caused by the click run before the test reads any state.
        pump_messages (50);
    }

    // The peer takes window-relative positions, so a component's centre is converted from its own
    // coordinates into the window's.
    juce::Point<int> centre_in_window (juce::Component& c)
    {
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre());
    }

    // The unique_ptrs would be destroyed in reverse order of declaration, but TearDown resets them
    // explicitly in its own order first.
    std::unique_ptr<QuorvaneAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<juce::Component> window;
};

TEST_F (EditorWithoutOpenGl3, ShowsTheNoticeWithinOneTickInFrontOfTheControlsAndKeepsIt)
{
    auto& notice = Access::opengl_notice (*editor);
    EXPECT_FALSE (notice.isVisible()) << "hidden until the display reports";
    EXPECT_TRUE (notice.isAlwaysOnTop());
    EXPECT_EQ (notice.getBounds(), R (0, 0, 872, 400)) << "over the whole editor";

    // Before the notice: a click on channel button "1" reaches it.
    auto& button = editor->channel_button (1);
    ASSERT_FALSE (button.getToggleState());
    // This proves the click route works, so a toggle left unchanged later means the notice took
    // the click and not that clicks were lost.
    click_at (centre_in_window (button));
    ASSERT_TRUE (button.getToggleState()) << "the click route works";

    auto& display = Access::display (*editor);
    ASSERT_TRUE (pump_until ([&] { return ! display.gl_supported; }, 20000));
    EXPECT_FALSE (notice.isVisible()) << "only the editor's tick shows it";

    // The editor's own timer is stopped, so each tick is driven by a direct call.
    editor->timerCallback();
    EXPECT_TRUE (notice.isVisible());
    // The last child in JUCE's child list is the front-most one.
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), &notice) << "in front";

    // Ticks later it is still there and still in front, also when something
    // else came forward in between.
    Access::about_button (*editor).toFront (false);
    // Each tick is followed by message pumping, so anything that brings another child forward has
    // a chance to run between the ticks.
    for (int i = 0; i < 5; ++i)
    {
        editor->timerCallback();
        pump_messages (20);
    }
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (editor->getChildComponent (editor->getNumChildComponents() - 1), &notice);

    // Every control's place answers with the notice, and a click there
    // changes nothing below it.
    for (auto& [name, child] : Access::laid_out_children (*editor))
    {
        // getComponentAt returns the deepest component under the point, so the hit may be the
        // notice itself or one of its children.
        const auto at = editor->getLocalPoint (child, child->getLocalBounds().getCentre());
        auto* hit = editor->getComponentAt (at);
        EXPECT_TRUE (hit == &notice || notice.isParentOf (hit)) << name;
    }

    // Had this click reached the button it would have turned it off, since the first click left it
    // on.
    click_at (centre_in_window (button));
    EXPECT_TRUE (button.getToggleState()) << "the button under the notice got no click";

    click_at (centre_in_window (Access::about_button (*editor)));
    EXPECT_FALSE (Access::about_overlay (*editor).isVisible()) << "nor did the \"?\" under it";

    // The notice's own button takes its click.
    click_at (centre_in_window (NoticeAccess::driver_info_button (notice)));
    // A click at the driver button's place opens the same help URL as triggerClick does directly.
    EXPECT_EQ (wait_for_launches (1), juce::StringArray (opengl_help_url + "?" + campaign));
}

TEST_F (EditorWithoutOpenGl3, TakesTheKeyboardFocusOnceNotOnEveryTick)
{
    auto& notice = Access::opengl_notice (*editor);
    auto& display = Access::display (*editor);
    ASSERT_TRUE (pump_until ([&] { return ! display.gl_supported; }, 20000));

    editor->timerCallback();
    ASSERT_TRUE (notice.isVisible());
    // Both halves are checked: focus inside the process and focus of the window at the
    // window-system level.
    EXPECT_TRUE (pump_until ([&] { return notice.hasKeyboardFocus (true) && window->getPeer()->isFocused(); }))
        << "the notice takes the focus when it comes up";

    // The user goes to another window: the following ticks leave the focus
    // there. (Only a move of the window system's focus is one: the focus
    // cleared inside the process would come back with the window system's
    // own event for the notice's window whenever that arrives.)
    auto elsewhere = make_test_window ("another window", { 1000, 80, 200, 100 });
    elsewhere->setWantsKeyboardFocus (true);
    elsewhere->setVisible (true);
    elsewhere->toFront (true);
    ASSERT_TRUE (pump_until ([&] { return elsewhere->hasKeyboardFocus (false) && elsewhere->getPeer()->isFocused(); }))
        << "the other window takes the focus";

    for (int i = 0; i < 3; ++i)
    {
        editor->timerCallback();
        pump_messages (50);
    }
    // The focused component may be null, hence the guarded name in the failure message.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_EQ (focused, elsewhere.get()) << (focused != nullptr ? focused->getName() : juce::String());
    EXPECT_TRUE (elsewhere->getPeer()->isFocused()) << "the window system's focus stays with the other window";
    EXPECT_FALSE (window->getPeer()->isFocused());
    EXPECT_TRUE (notice.isVisible());
}

// No OpenGL override is set here, so the display is expected to report support and the notice must
// stay hidden.
TEST (EditorNotice, StaysHiddenWhileTheDisplayHasOpenGl3AndFollowsTheEditorsSize)
{
    reset_shared_state();
    QuorvaneAudioProcessor processor;
    auto editor = open_bound_editor (processor);
    ASSERT_NE (editor, nullptr);

    auto& notice = Access::opengl_notice (*editor);
    ASSERT_TRUE (Access::display (*editor).gl_supported);
    // Three ticks confirm the tick leaves the notice hidden while support is reported.
    for (int i = 0; i < 3; ++i)
        editor->timerCallback();
    EXPECT_FALSE (notice.isVisible());

    // The notice follows the editor's size. At 1000 by 600 the logo is 1000 − 64 = 936 wide at y =
    // 300 − 62 = 238.
    editor->setSize (1000, 600);
    EXPECT_EQ (notice.getBounds(), R (0, 0, 1000, 600));
    EXPECT_EQ (NoticeAccess::animated_logo (notice).getBounds(), R (32, 238, 936, 32));
    EXPECT_FALSE (notice.isVisible());
}
} // namespace
