// The editor as it is built: its children, their fixed settings, the layout
// at every size the corner allows, and the state before and after the
// controls are bound to the parameters.

#include "support/EditorTestSupport.h"
#include "support/ProcessorFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace quorvane_test;
using R = juce::Rectangle<int>;

namespace
{
    // One expected placement: a child's name and a function from the editor's width and height to
    // that child's bounds.
    struct Placement
    {
        const char* child;
        std::function<R (int w, int h)> bounds;
    };

    // The sixteen channel buttons form a 4×4 grid of 16-pixel cells starting at x 672, y h-72.
    // Column is i % 4 and row is i / 4; for example, i = 11 is column 3, row 2, so x 720 and y
    // h-40, which is 360 at h = 400.
    R button_cell (int i, int h) { return { 672 + 16 * (i % 4), h - 72 + 16 * (i / 4), 16, 16 }; }

    /** Where every child belongs in an editor of w x h. */
    std::vector<Placement> layout_table()
    {
        // Every x is fixed and every bottom control is placed by an offset from h, so these
        // controls keep their x and follow the bottom edge. Only the help button, the display and
        // the corner use w.
        std::vector<Placement> rows {
            { "about_button",       [] (int w, int)   { return R (w - 40, 8, 32, 32); } },
            { "analyzer",           [] (int w, int h) { return R (8, 48, w - 16, h - 144); } },
            { "site_link",          [] (int, int h)   { return R (8, h - 88, 80, 80); } },
            { "block_size_label",   [] (int, int h)   { return R (96, h - 84, 64, 16); } },
            { "block_size_slider",  [] (int, int h)   { return R (104, h - 60, 48, 48); } },
            { "refresh_label",      [] (int, int h)   { return R (168, h - 84, 64, 16); } },
            { "refresh_slider",     [] (int, int h)   { return R (176, h - 60, 48, 48); } },
            { "average_label",      [] (int, int h)   { return R (240, h - 84, 64, 16); } },
            { "average_slider",     [] (int, int h)   { return R (248, h - 60, 48, 48); } },
            { "max_db_label",       [] (int, int h)   { return R (312, h - 84, 64, 16); } },
            { "max_db_slider",      [] (int, int h)   { return R (320, h - 60, 48, 48); } },
            { "min_db_label",       [] (int, int h)   { return R (384, h - 84, 64, 16); } },
            { "min_db_slider",      [] (int, int h)   { return R (392, h - 60, 48, 48); } },
            { "graph_label",        [] (int, int h)   { return R (456, h - 84, 64, 16); } },
            { "graph_box",          [] (int, int h)   { return R (456, h - 66, 64, 20); } },
            { "range_label",        [] (int, int h)   { return R (456, h - 44, 64, 16); } },
            { "range_box",          [] (int, int h)   { return R (456, h - 26, 64, 20); } },
            { "channel_mode_label", [] (int, int h)   { return R (528, h - 84, 64, 16); } },
            { "channel_mode_box",   [] (int, int h)   { return R (528, h - 66, 64, 20); } },
            { "spectro_label",      [] (int, int h)   { return R (528, h - 44, 64, 16); } },
            { "spectro_box",        [] (int, int h)   { return R (528, h - 26, 64, 20); } },
            { "peaks_label",        [] (int, int h)   { return R (600, h - 84, 64, 16); } },
            { "peaks_box",          [] (int, int h)   { return R (600, h - 66, 64, 20); } },
            { "log_base_label",     [] (int, int h)   { return R (600, h - 44, 64, 16); } },
            { "log_base_box",       [] (int, int h)   { return R (600, h - 26, 64, 20); } },
            { "channel_grid_label", [] (int, int h)   { return R (672, h - 88, 64, 16); } },
            { "channel_pair_label", [] (int, int h)   { return R (744, h - 80, 112, 72); } },
            { "resizer",            [] (int w, int h) { return R (w - 16, h - 16, 16, 16); } },
        };

        static const char* const button_names[] = { "channel_button_0", "channel_button_1", "channel_button_2",
                                                    "channel_button_3", "channel_button_4", "channel_button_5",
                                                    "channel_button_6", "channel_button_7", "channel_button_8",
                                                    "channel_button_9", "channel_button_a", "channel_button_b",
                                                    "channel_button_c", "channel_button_d", "channel_button_e",
                                                    "channel_button_f" };
        for (int i = 0; i < 16; ++i)
            rows.push_back ({ button_names[i], [i] (int, int h) { return button_cell (i, h); } });

        return rows;
    }

    // The children are collected into a map by name; if two children shared a name, the later one
    // would replace the earlier.
    std::map<juce::String, juce::Component*> children_of (Editor& editor)
    {
        std::map<juce::String, juce::Component*> children;
        for (auto& [name, child] : Access::laid_out_children (editor))
            children[name] = child;
        return children;
    }

    class EditorLayoutTest : public ::testing::Test
    {
    protected:
        // A fatal assertion in SetUp stops the test before its body runs, so no test sees a null
        // editor.
        void SetUp() override
        {
            reset_shared_state();
            editor = create_editor (processor);
            ASSERT_NE (editor, nullptr);
        }

        // The processor is declared before the editor, so members are destroyed in reverse order
        // and the editor goes first, while its processor still exists.
        QuorvaneAudioProcessor processor;
        std::unique_ptr<Editor> editor;
    };

    /** A mouse drag of the corner by (dx, dy), as the user makes it. */
    void drag_corner (juce::ResizableCornerComponent& corner, int dx, int dy)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> start (8.0f, 8.0f);
        // The press is at (8, 8) inside the corner; the drag event is the same point moved by (dx,
        // dy).
        const juce::MouseEvent down (source, start, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &corner, &corner, now, start, now, 1, false);
        const juce::MouseEvent drag (source, start + juce::Point<float> ((float) dx, (float) dy),
                                     juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &corner,
                                     &corner, now, start, now, 1, true);
        juce::Component& c = corner;   // the handlers are public on Component
        // The corner measures a drag from the bounds it took at mouseDown, so the press must come
        // first. The release reuses the drag event as its final position.
        c.mouseDown (down);
        c.mouseDrag (drag);
        c.mouseUp (drag);
    }
} // namespace

//==============================================================================
class EditorLayoutAtSize : public EditorLayoutTest,
                           public ::testing::WithParamInterface<std::pair<int, int>>
{
};

TEST_P (EditorLayoutAtSize, EveryChildSitsWhereTheTableSays)
{
    const auto [w, h] = GetParam();
    editor->setSize (w, h);
    ASSERT_EQ (editor->getWidth(), w);
    ASSERT_EQ (editor->getHeight(), h);

    auto children = children_of (*editor);
    for (const auto& row : layout_table())
    {
        // ASSERT stops the test at a missing child; otherwise operator[] on the next line would
        // insert a null pointer and dereference it.
        ASSERT_EQ (children.count (row.child), 1u) << row.child;
        EXPECT_EQ (children[row.child]->getBounds(), row.bounds (w, h)) << row.child << " at " << w << " x " << h;
        EXPECT_TRUE (children[row.child]->isVisible()) << row.child;
    }
}

// The sizes are the default 872×400, the minimum 800×400, the maximum 4096×4096 and one size in
// between.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayoutAtSize,
                          ::testing::Values (std::make_pair (872, 400), std::make_pair (800, 400),
                                             std::make_pair (4096, 4096), std::make_pair (1280, 720)));

TEST_F (EditorLayoutTest, TheDefaultSizeGivesTheDisplayLabelAndHelpButtonTheirPlaces)
{
    EXPECT_EQ (editor->getWidth(), 872);
    EXPECT_EQ (editor->getHeight(), 400);
    // At the default size the display is 872-16 = 856 wide and 400-144 = 256 high; the pair label
    // sits at 400-80 = 320 and the help button at 872-40 = 832.
    EXPECT_EQ (Access::display (*editor).getBounds(), R (8, 48, 856, 256));
    EXPECT_EQ (Access::channel_pair_label (*editor).getBounds(), R (744, 320, 112, 72));
    EXPECT_EQ (Access::about_button (*editor).getBounds(), R (832, 8, 32, 32));

    // The grid's rows hold 0-3, 4-7, 8-b and c-f, left to right.
    EXPECT_EQ (editor->channel_button (0).getBounds(), R (672, 328, 16, 16));
    EXPECT_EQ (editor->channel_button (3).getBounds(), R (720, 328, 16, 16));
    EXPECT_EQ (editor->channel_button (4).getBounds(), R (672, 344, 16, 16));
    EXPECT_EQ (editor->channel_button (0xb).getBounds(), R (720, 360, 16, 16));
    EXPECT_EQ (editor->channel_button (0xc).getBounds(), R (672, 376, 16, 16));
    EXPECT_EQ (editor->channel_button (0xf).getBounds(), R (720, 376, 16, 16));

    // The maximum-level knob stands left of the minimum-level knob.
    EXPECT_LT (Access::max_db_slider (*editor).getX(), Access::min_db_slider (*editor).getX());
}

TEST_F (EditorLayoutTest, GrowingMovesTheBottomControlsDownAndKeepsTheirX)
{
    auto before = children_of (*editor);
    std::map<juce::String, R> small;
    for (auto& [name, child] : before)
        small[name] = child->getBounds();

    // Going from 872×400 to 1500×900 adds 500 to the height, which is the shift every bottom
    // control must show.
    editor->setSize (1500, 900);

    // Only the help button, the display and the corner follow the right edge
    // or grow; everything else keeps its x and moves down by 500.
    const juce::StringArray stretching { "about_button", "analyzer", "resizer" };
    for (auto& [name, child] : children_of (*editor))
    {
        if (stretching.contains (name))
            continue;
        EXPECT_EQ (child->getBounds(), small[name].translated (0, 500)) << name;
    }

    // 1500-16 = 1484 wide and 900-144 = 756 high; the help button is at 1500-40 = 1460 and the
    // corner at (1484, 884).
    EXPECT_EQ (Access::display (*editor).getBounds(), R (8, 48, 1484, 756));
    EXPECT_EQ (Access::about_button (*editor).getBounds(), R (1460, 8, 32, 32));
    EXPECT_EQ (Access::resizer (*editor).getBounds(), R (1484, 884, 16, 16));
}

TEST_F (EditorLayoutTest, TheCornerKeepsTheEditorBetween800x400And4096x4096)
{
    auto& limits = Access::size_limits (*editor);
    EXPECT_EQ (limits.getMinimumWidth(), 800);
    EXPECT_EQ (limits.getMinimumHeight(), 400);
    EXPECT_EQ (limits.getMaximumWidth(), 4096);
    EXPECT_EQ (limits.getMaximumHeight(), 4096);

    // The corner is how the user resizes; the editor's own resize settings
    // stay unused.
    EXPECT_FALSE (editor->isResizable());

    struct Case { int dx, dy, width, height; };
    // Each drag starts from the size the previous case left, so the order matters. From 872×400,
    // (-500, -300) gives 372×100, clamped to 800×400; (+200, +200) gives 1000×600; the huge drag
    // clamps at 4096; then from 4096×4096, (-10000, +50) clamps the width to 800 and 4146 to 4096.
    const Case cases[] = {
        { -500, -300, 800, 400 },        // smaller than allowed in both directions
        { 200, 200, 1000, 600 },         // within the limits: exactly the drag
        { 10000, 10000, 4096, 4096 },    // larger than allowed
        { -10000, 50, 800, 4096 },       // from the maximum: narrower than allowed, height held at the top
    };

    for (const auto& c : cases)
    {
        const auto start = editor->getBounds();
        drag_corner (Access::resizer (*editor), c.dx, c.dy);
        EXPECT_EQ (editor->getWidth(), c.width) << "drag " << c.dx << ", " << c.dy << " from " << start.toString();
        EXPECT_EQ (editor->getHeight(), c.height) << "drag " << c.dx << ", " << c.dy << " from " << start.toString();
        // After each drag the corner follows the editor's new bottom-right edge.
        EXPECT_EQ (Access::resizer (*editor).getBounds(), R (c.width - 16, c.height - 16, 16, 16));
    }
}

//==============================================================================
TEST_F (EditorLayoutTest, BeforeTheAsyncUpdateTheControlsShowTheConstructorsValues)
{
    // Stored values that the controls take once they are bound.
    const std::pair<const char*, float> stored[] = {
        { "blockSize", 13 }, { "refresh", 120 }, { "average", 3 }, { "minDb", -100 }, { "maxDb", 0 },
        { "graph", 0 }, { "range", 0 }, { "channel", 1 }, { "spectro", 1 }, { "peaks", 1 }, { "logBase", 0 },
        { "c0", 0 }, { "c1", 1 },
    };
    // The editor is closed first so the new one is built against these stored values; its controls
    // still show the constructor's values until binding happens.
    editor.reset();
    for (auto& [id, value] : stored)
        set_value (processor, id, value);
    editor = create_editor (processor);
    // The editor's timer is stopped so no timer callback runs while the unbound state is checked.
    editor->stopTimer();

    // No message-loop pass yet: nothing is bound.
    EXPECT_EQ (Access::num_attachments (*editor), 0);
    // The constructor's values, in the order Access::sliders returns the knobs: block size,
    // refresh, average, min dB and max dB.
    const double constructed[] = { 11, 40, 1, -192, -12 };
    auto sliders = Access::sliders (*editor);
    for (size_t i = 0; i < sliders.size(); ++i)
        EXPECT_EQ (sliders[i].second->getValue(), constructed[i]) << sliders[i].first;
    // An index of -1 means the box has nothing selected before binding.
    for (auto& [id, box] : Access::switches (*editor))
        EXPECT_EQ (box->getSelectedItemIndex(), -1) << id;
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (editor->channel_button (i).getToggleState()) << i;

    // One pass later every control follows its parameter.
    ASSERT_TRUE (wait_for_attachments (*editor));
    for (auto& [id, slider] : Access::sliders (*editor))
        EXPECT_NEAR (slider->getValue(), value_of (processor, id), 1e-3) << id;
    EXPECT_NEAR (Access::block_size_slider (*editor).getValue(), 13.0, 1e-9);
    EXPECT_NEAR (Access::min_db_slider (*editor).getValue(), -100.0, 1e-3);
    EXPECT_NEAR (Access::max_db_slider (*editor).getValue(), 0.0, 1e-3);

    // Each switch's item index equals its stored value, 0 or 1. So channel 1 shows "M/S", and
    // logBase 0 shows "2".
    for (auto& [id, box] : Access::switches (*editor))
        EXPECT_EQ (box->getSelectedItemIndex(), (int) value_of (processor, id)) << id;
    EXPECT_EQ (Access::channel_mode_box (*editor).getText(), "M/S");
    EXPECT_EQ (Access::log_base_box (*editor).getText(), "2");

    // c0 was stored as 0 and c1 as 1, so after binding only button 1 is on.
    EXPECT_FALSE (editor->channel_button (0).getToggleState());
    EXPECT_TRUE (editor->channel_button (1).getToggleState());
    // Every channel button toggles on click, so a click changes its state without extra code.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (editor->channel_button (i).getClickingTogglesState()) << i;
}

TEST_F (EditorLayoutTest, AFreshInstanceOpensWithButtonZeroOnAndTheOthersOff)
{
    editor->stopTimer();
    ASSERT_TRUE (wait_for_attachments (*editor));

    EXPECT_TRUE (editor->channel_button (0).getToggleState());
    for (int i = 1; i < 16; ++i)
        EXPECT_FALSE (editor->channel_button (i).getToggleState()) << i;
    // The display's visible mask matches the buttons: only bit 0 is set.
    EXPECT_EQ (Access::display (*editor).get_visible_mask(), std::bitset<16> (1));
}

TEST_F (EditorLayoutTest, DoubleClickReturnsEveryKnobToItsStartValue)
{
    // Double-click returns each knob to the constructor's value, not to the parameter's stored
    // value, both before and after binding.
    const double expected[] = { 11, 40, 1, -192, -12 };

    auto check = [&] (const char* when)
    {
        auto sliders = Access::sliders (*editor);
        for (size_t i = 0; i < sliders.size(); ++i)
        {
            EXPECT_TRUE (sliders[i].second->isDoubleClickReturnEnabled()) << sliders[i].first << " " << when;
            EXPECT_NEAR (sliders[i].second->getDoubleClickReturnValue(), expected[i], 1e-3)
                << sliders[i].first << " " << when;
        }
    };

    check ("before binding");
    editor->stopTimer();
    ASSERT_TRUE (wait_for_attachments (*editor));
    check ("after binding");
}

TEST_F (EditorLayoutTest, ChildrenCarryTheirNamesTextsAndFixedSettings)
{
    for (int i = 0; i < 16; ++i)
    {
        auto& button = editor->channel_button (i);
        EXPECT_EQ (button.getName(), "disabled_monochrome") << i;
        // Button texts are single hex digits, for example "b" for button 11.
        EXPECT_EQ (button.getButtonText(), juce::String::toHexString (i)) << i;
    }

    // The sixteen buttons form one block: only its four outer corners curve.
    using B = juce::Button;
    const int l = B::ConnectedOnLeft, r = B::ConnectedOnRight, t = B::ConnectedOnTop, b = B::ConnectedOnBottom;
    // The edge flags follow the 4×4 grid. A cell connects to each neighbour it has: the top-left
    // connects right and bottom, an inner cell connects on all four sides, and the bottom-right
    // connects left and top. Only the four outer corners therefore keep two free edges.
    const int edges[16] = { r | b,     l | r | b,     l | r | b,     l | b,
                            r | t | b, l | r | t | b, l | r | t | b, l | t | b,
                            r | t | b, l | r | t | b, l | r | t | b, l | t | b,
                            r | t,     l | r | t,     l | r | t,     l | t };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (editor->channel_button (i).getConnectedEdgeFlags(), edges[i]) << i;

    EXPECT_EQ (Access::about_button (*editor).getButtonText(), "?");
    EXPECT_EQ (Access::display (*editor).getName(), "quorvane analyzer");
    EXPECT_EQ (Access::resizer (*editor).getName(), "resizer");
    // An alpha of zero makes the link's text colour fully transparent.
    EXPECT_EQ (Access::site_link (*editor).findColour (juce::HyperlinkButton::textColourId).getARGB(), 0x00ffffffu);
    EXPECT_TRUE (Access::has_logo (*editor));

    struct Caption { const char* member; const char* text; float height; int justification; juce::uint32 colour; };
    const int c = juce::Justification::centred;
    const Caption captions[] = {
        { "channel_pair_label", "0+1", 74, c, 0xffffffff },
        { "block_size_label", "block size", 15, juce::Justification::centredRight, 0xffb9b9b9 },
        { "refresh_label", "refresh", 15, c, 0xffb9b9b9 },
        { "average_label", "average", 15, c, 0xffb9b9b9 },
        { "min_db_label", "min dB", 15, c, 0xffb9b9b9 },
        { "max_db_label", "max dB", 15, c, 0xffb9b9b9 },
        { "channel_grid_label", "channels", 15, c, 0xffb9b9b9 },
        { "channel_mode_label", "channels", 15, c, 0xffb9b9b9 },
        { "graph_label", "graph", 15, c, 0xffb9b9b9 },
        { "range_label", "range", 15, c, 0xffb9b9b9 },
        { "spectro_label", "spectro", 15, c, 0xffb9b9b9 },
        { "peaks_label", "peaks", 15, c, 0xffb9b9b9 },
        { "log_base_label", "log base", 15, c, 0xffb9b9b9 },
    };
    std::map<juce::String, juce::Label*> labels;
    for (auto& [name, label] : Access::labels (*editor))
        labels[name] = label;
    // The count must equal the table's length, so an extra label would fail here even if every
    // listed one matched.
    ASSERT_EQ (labels.size(), std::size (captions));

    for (const auto& caption : captions)
    {
        auto* label = labels[caption.member];
        ASSERT_NE (label, nullptr) << caption.member;
        EXPECT_EQ (label->getText(), caption.text) << caption.member;
        EXPECT_EQ (label->getName(), "new label") << caption.member;
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), caption.height) << caption.member;
        // Justification is compared as raw flags, so centredRight must not match centred.
        EXPECT_EQ (label->getJustificationType().getFlags(), caption.justification) << caption.member;
        EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), caption.colour) << caption.member;
        EXPECT_FALSE (label->isEditable()) << caption.member;
    }

    struct SliderSetting { const char* id; double minimum, maximum, interval; };
    // The table follows the Access::sliders order; an interval of 0 means the knob moves
    // continuously.
    const SliderSetting ranges[] = {
        { "blockSize", 11, 14, 1 }, { "refresh", 40, 200, 0 }, { "average", 1, 8, 1 },
        { "minDb", -380, 30, 0 }, { "maxDb", -200, 40, 1 },
    };
    auto sliders = Access::sliders (*editor);
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& s = *sliders[i].second;
        EXPECT_EQ (s.getMinimum(), ranges[i].minimum) << ranges[i].id;
        EXPECT_EQ (s.getMaximum(), ranges[i].maximum) << ranges[i].id;
        EXPECT_EQ (s.getInterval(), ranges[i].interval) << ranges[i].id;
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << ranges[i].id;
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox) << ranges[i].id;
    }

    // The item pairs follow the Access::switches order: graph, range, channel, spectro, peaks and
    // log base.
    const std::pair<const char*, const char*> items[] = {
        { "fill", "line" }, { "manual", "auto" }, { "Stereo", "M/S" }, { "graph", "gram" }, { "Off", "On" }, { "2", "10" },
    };
    auto switches = Access::switches (*editor);
    for (size_t i = 0; i < switches.size(); ++i)
    {
        auto& box = *switches[i].second;
        EXPECT_EQ (box.getName(), "channel") << switches[i].first;
        ASSERT_EQ (box.getNumItems(), 2) << switches[i].first;
        EXPECT_EQ (box.getItemText (0), items[i].first) << switches[i].first;
        EXPECT_EQ (box.getItemText (1), items[i].second) << switches[i].first;
        // The item ids are 1 and 2, so a box's selected index is always its id minus one.
        EXPECT_EQ (box.getItemId (0), 1) << switches[i].first;
        EXPECT_EQ (box.getItemId (1), 2) << switches[i].first;
        EXPECT_FALSE (box.isTextEditable()) << switches[i].first;
    }
}

TEST_F (EditorLayoutTest, PaintFillsTheGradientTheDisplayAreaAndTheDimmedLogo)
{
    // With the timer stopped, nothing repaints or changes state while the image is drawn.
    editor->stopTimer();
    const int w = editor->getWidth();
    const int h = editor->getHeight();

    // The editor's own paint alone: the display (opaque, the same colour)
    // would cover the area behind it.
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        editor->paint (g);
    }

    // Top of the gradient, and its dark end near the bottom, left of the logo.
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff353535u);
    // The gradient is sampled near the bottom at x 3, left of the logo square at x 8, and allowed
    // ±2 per channel.
    const auto bottom = image.getPixelAt (3, h - 3);
    EXPECT_NEAR (bottom.getRed(), 0x24, 2);
    EXPECT_NEAR (bottom.getGreen(), 0x24, 2);
    EXPECT_NEAR (bottom.getBlue(), 0x24, 2);

    // The area behind the display, (8, 48, w - 16, h - 144), corner to corner;
    // just outside it the gradient shows.
    for (auto p : { juce::Point<int> (8, 48), juce::Point<int> (w - 9, 48), juce::Point<int> (w / 2, h / 2 - 24),
                    juce::Point<int> (8, h - 97), juce::Point<int> (w - 9, h - 97) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff080808u) << p.toString();
    // Each point lies one pixel outside the area, to the left, above, to the right or below, so
    // the area's edges are exact.
    for (auto p : { juce::Point<int> (7, 48), juce::Point<int> (8, 47), juce::Point<int> (w - 8, 48), juce::Point<int> (8, h - 96) })
        EXPECT_NE (image.getPixelAt (p.x, p.y).getARGB(), 0xff080808u) << p.toString();

    // The logo is grey at 0.4 over the background: its frame lies along the
    // square's edges.
    int brighter = 0;
    // Column x 10 lies inside the logo square (8, h-88, 80×80) near its left edge. The scan covers
    // 76 rows, from h-86 to h-11, counting pixels clearly brighter than the bottom gradient; more
    // than 40 means a frame is drawn along that edge.
    for (int y = h - 86; y < h - 10; ++y)
        if (image.getPixelAt (10, y).getBrightness() > bottom.getBrightness() + 0.08f)
            ++brighter;
    EXPECT_GT (brighter, 40) << "no logo frame at the left edge of its square";
}
