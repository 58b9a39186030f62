/*
 * These tests cover a two-item switch drawn by ToggleBox. ClockedToggleBox swaps the clock for a
 * value the test sets, so a slide can be caught exactly at rest or partway. render paints the
 * whole component into an image, and knob_span, text_bounds and is_near read the knob, the text
 * and the track colour back from its pixels. A new selection starts its slide at the next paint,
 * not when it is set, so the tests paint, move the clock, then paint again. Clicks must step to
 * the next item without opening a popup and notify listeners only later.
 */
#include "UI/ToggleBox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** A switch whose slide runs on a clock the test sets. */
    struct ClockedToggleBox : public ToggleBox
    {
        ClockedToggleBox() : ToggleBox ("channel")
        {
            addItem ("Off", 1);
            addItem ("On", 2);
            setSize (64, 20);
        }

        // The clock starts at 100000 ms and moves only when a test adds to it, so slide progress
        // comes from exact elapsed times.
        double now_ms() const override { return clock; }
        double clock = 100000.0;
    };

    juce::Image render (ToggleBox& box)
    {
        // The image is cleared first, so any pixel the box leaves unpainted reads as transparent
        // black.
        juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics g (image);
        box.paintEntireComponent (g, false);
        return image;
    }

    bool is_near (juce::Colour actual, juce::uint32 expected, int tolerance = 2)
    {
        const juce::Colour e (expected);
        // Alpha is ignored, so a colour matches on its red, green and blue channels alone.
        return std::abs (actual.getRed() - e.getRed()) <= tolerance
            && std::abs (actual.getGreen() - e.getGreen()) <= tolerance
            && std::abs (actual.getBlue() - e.getBlue()) <= tolerance;
    }

    /** The bounding box of the bright (text) pixels outside the knob. */
    juce::Rectangle<int> text_bounds (const juce::Image& image, juce::Rectangle<int> knob)
    {
        juce::Rectangle<int> bounds;
        bool any = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! knob.contains (x, y) && image.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    // The first bright pixel replaces the default rectangle rather than joining
                    // it, because a union with the empty rectangle at the origin would stretch the
                    // bounds to (0, 0). If no pixel qualifies, the result stays empty.
                    bounds = any ? bounds.getUnion (pixel) : pixel;
                    any = true;
                }

        return bounds;
    }

    /** The horizontal extent of the knob: pixels of its body colour along the middle row. */
    juce::Range<int> knob_span (const juce::Image& image)
    {
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Row 10 is the vertical middle of the 20-pixel height set in the constructor.
            const auto c = image.getPixelAt (x, 10);
            // A knob pixel has its red channel inside a narrow band and equal to its blue channel;
            // green is not checked.
            if (c.getRed() >= 0x2a && c.getRed() <= 0x37 && c.getRed() == c.getBlue())
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }

        // The end is exclusive. If no pixel matched, the result is {-1, 0}.
        return { first, last + 1 };
    }
}

TEST (ToggleBox, AtRestTheKnobAndTheSelectedTextSitAtTheirEnd)
{
    struct Case
    {
        int selected_id;
        juce::Range<int> knob;           // x extent of the 16-pixel circle
        juce::Rectangle<int> text_area;  // the rectangle the text is centred in
        juce::Point<int> track_point;
        juce::uint32 track;
    };
    // At width 64 the 16-pixel knob keeps a 2-pixel margin: columns 2 to 18 for item 1 and 46 to
    // 62 for item 2. The text is centred in the 43-pixel area on the other side.
    const Case cases[] = {
        { 1, { 2, 18 }, { 17, 0, 43, 20 }, { 57, 10 }, 0xff1a1a1a },
        { 2, { 46, 62 }, { 2, 0, 43, 20 }, { 5, 10 }, 0xff131d25 },
    };

    for (const auto& c : cases)
    {
        ClockedToggleBox box;
        box.setSelectedId (c.selected_id, juce::dontSendNotification);
        render (box);          // the change starts a slide here
        box.clock += 250.0;    // ... which has finished by now
        const auto image = render (box);

        const auto span = knob_span (image);
        EXPECT_NEAR (span.getStart(), c.knob.getStart(), 1) << "item " << c.selected_id;
        EXPECT_NEAR (span.getEnd(), c.knob.getEnd(), 1) << "item " << c.selected_id;

        EXPECT_TRUE (is_near (image.getPixelAt (c.track_point.x, c.track_point.y), c.track))
            << image.getPixelAt (c.track_point.x, c.track_point.y).toDisplayString (true).toStdString();

        // The knob's columns are masked out over the full height, so only the text is measured.
        const auto text = text_bounds (image, { c.knob.getStart(), 0, 16, 20 });
        ASSERT_FALSE (text.isEmpty());
        EXPECT_TRUE (c.text_area.contains (text)) << text.toString().toStdString();
        EXPECT_NEAR (text.getCentreX(), c.text_area.getCentreX(), 2);
        EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colour (0x00000000));
    }
}

TEST (ToggleBox, HalfwayThroughASlideTheKnobAndTrackAreHalfway)
{
    ClockedToggleBox box;
    box.setSelectedId (1, juce::dontSendNotification);
    render (box);
    box.clock += 250.0;
    render (box);

    box.setSelectedId (2, juce::dontSendNotification);
    render (box);              // the slide starts now
    // Halfway means the knob sits at the mean of its two rest positions: start (2 + 46) / 2 = 24
    // and end (18 + 62) / 2 = 40.
    box.clock += 100.0;        // p = 0.5
    const auto image = render (box);

    const auto span = knob_span (image);
    EXPECT_NEAR (span.getStart(), 24, 1);
    EXPECT_NEAR (span.getEnd(), 40, 1);

    const auto mid = juce::Colour (0xff1a1a1a).interpolatedWith (juce::Colour (0xff131d25), 0.5f);
    // Pixel (44, 3) is track area, and it must be the even blend of the two at-rest track colours.
    EXPECT_TRUE (is_near (image.getPixelAt (44, 3), mid.getARGB(), 1))
        << image.getPixelAt (44, 3).toDisplayString (true).toStdString();
}

TEST (ToggleBox, AChangeMadeWhileNotPaintedSlidesOnlyWhenNextPainted)
{
    ClockedToggleBox box;
    box.setSelectedId (1, juce::dontSendNotification);
    render (box);
    box.clock += 250.0;
    render (box);

    box.setSelectedId (2, juce::dontSendNotification);
    box.clock += 5000.0;       // long after the change, but never painted
    const auto image = render (box);
    // The 5000 ms passed before any paint, so the slide only starts now and the knob is still at
    // item 1's start, column 2.
    EXPECT_NEAR (knob_span (image).getStart(), 2, 1);
}

TEST (ToggleBox, AClickStepsToTheNextItemAndListenersHearOfItLater)
{
    struct Counter : public juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++count; }
        int count = 0;
    };

    struct Case { int selected_id; bool right_button; int expected_index; };
    // With no item selected a click goes to index 0, from the first item to index 1, and from the
    // last item back to index 0; a right click steps as well.
    const Case cases[] = { { 0, false, 0 }, { 1, false, 1 }, { 2, false, 0 }, { 1, true, 1 } };

    for (const auto& c : cases)
    {
        ClockedToggleBox box;
        Counter counter;
        box.addListener (&counter);

        if (c.selected_id != 0)
            box.setSelectedId (c.selected_id, juce::dontSendNotification);

        const auto mods = c.right_button ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                      juce::ModifierKeys (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box,
                                      juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
        box.mouseDown (event);
        box.mouseUp (event); // the framework's box opens its menu from here

        EXPECT_EQ (box.getSelectedItemIndex(), c.expected_index);
        EXPECT_FALSE (box.isPopupActive());
        EXPECT_EQ (counter.count, 0);
        // The listener count is 0 straight after the click and reaches 1 only once the message
        // loop has run.
        EXPECT_TRUE (quorvane_test::pump_until ([&] { return counter.count == 1; }));
        box.removeListener (&counter);
    }
}

TEST (ToggleBox, AClickWithoutItemsDoesNothing)
{
    // This box has no items, so the selected index stays at -1 after the press.
    ToggleBox box ("channel");
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &box, &box, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    box.mouseDown (event);
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
}
