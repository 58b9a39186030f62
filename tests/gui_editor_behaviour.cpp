// What the open editor does: the coupled level knobs, the range switch, the
// channel buttons and label on the 100 ms tick, the analysis settings that
// reach all sixteen shared analysers, and a stored state reaching the display.

#include "support/DisplayTestAccess.h"
#include "support/DisplayTestSupport.h"
#include "support/EditorTestSupport.h"
#include "support/ProcessorFixtures.h"
#include "support/TestSupport.h"

#include "PluginInstanceId.h"
#include "Quorvane_analyzer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace quorvane_test;
using quillet::DisplayTestAccess;

namespace
{
    /** A prepared stereo instance (slot 0) with its editor open and bound. */
    class EditorBehaviour : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Clearing the shared state first lets the new processor take slot 0, which the next
            // assertion requires; a slot left over from an earlier test would fail every test of
            // the fixture here.
            reset_shared_state();
            processor = prepared_processor();
            ASSERT_EQ (processor->get_instance_slot(), 0);
            editor = open_bound_editor (*processor);
            ASSERT_NE (editor, nullptr);
            // The editor must carry exactly thirteen attachments, counted as 5 + 2 + 6; adding or
            // removing a bound control breaks every test of this fixture at setup, so this count
            // has to change with it.
            ASSERT_EQ (Access::num_attachments (*editor), 5 + 2 + 6);
        }

        void TearDown() override
        {
            // The editor goes first because it was opened on this processor; resetting both
            // explicitly makes the order plain instead of leaning on member order.
            editor.reset();
            processor.reset();
        }

        quillet::Quorvane_analyzer_component& display() { return Access::display (*editor); }

        /** The value as a user's drag sets it. */
        static void drag (juce::Slider& slider, double value) { slider.setValue (value, juce::sendNotificationSync); }

        // Declared after the processor, so even without TearDown the editor would be destroyed
        // first.
        std::unique_ptr<QuorvaneAudioProcessor> processor;
        std::unique_ptr<Editor> editor;
    };

    // Builds a 16-slot mask with the given slots set: {0, 5, 15} sets bits 0, 5 and 15, and an
    // empty list gives an all-clear mask. A slot of 16 or more, or a negative one cast to size_t,
    // makes std::bitset::set throw std::out_of_range.
    std::bitset<16> bits (std::initializer_list<int> slots)
    {
        std::bitset<16> mask;
        for (int s : slots)
            mask.set ((size_t) s);
        return mask;
    }
} // namespace

//==============================================================================
struct LevelCase
{
    // Each case starts both levels at start_min and start_max, moves one knob to moved_to, and
    // names the levels both knobs and parameters must end on.
    const char* name;
    double start_min, start_max;
    bool move_minimum;
    double moved_to;
    double expected_min, expected_max;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const LevelCase& c, std::ostream* os) { *os << c.name; }

class EditorLevelKnobs : public EditorBehaviour, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P (EditorLevelKnobs, StayTenTo180DecibelsApartThroughAnAsynchronousNotification)
{
    const auto& c = GetParam();
    auto& min_slider = Access::min_db_slider (*editor);
    auto& max_slider = Access::max_db_slider (*editor);

    // Range 0 is manual, so the levels are set while no automatic range can move them.
    set_value (*processor, "range", 0);
    set_value (*processor, "minDb", (float) c.start_min);
    set_value (*processor, "maxDb", (float) c.start_max);
    // The sliders follow parameter changes only on a later pass of the message loop, hence the
    // pump before reading them.
    pump_messages (50);
    ASSERT_NEAR (min_slider.getValue(), c.start_min, 1e-3);
    ASSERT_NEAR (max_slider.getValue(), c.start_max, 1e-3);

    // The moved knob decides which parameter and which display edge belong to the coupled knob,
    // and which expected level that edge must reach.
    auto& moved = c.move_minimum ? min_slider : max_slider;
    const char* const other_id = c.move_minimum ? "maxDb" : "minDb";
    auto& other_edge = c.move_minimum ? display().display_max_db : display().display_min_db;
    // Both snapshots are taken before the drag so the checks right after it can prove that nothing
    // changed synchronously.
    const float other_parameter_before = value_of (*processor, other_id);
    const float other_edge_before = other_edge.load();
    const double other_expected = c.move_minimum ? c.expected_max : c.expected_min;

    drag (moved, c.moved_to);

    // The coupled knob's own handler, and with it its parameter and its edge
    // of the display, run only on a later pass of the message loop.
    EXPECT_EQ (value_of (*processor, other_id), other_parameter_before) << "the coupled knob must notify asynchronously";
    EXPECT_EQ (other_edge.load(), other_edge_before) << "the coupled knob must notify asynchronously";

    // Worked case: the minimum dragged to 0 pulls the maximum up to 10, keeping them 10 dB apart;
    // the maximum dragged to -190 pushes the minimum to -200.
    ASSERT_TRUE (pump_until ([&] { return std::abs (value_of (*processor, other_id) - other_expected) < 1e-2; }))
        << "the coupled knob's parameter never reached " << other_expected;
    // A further pump lets the display's edges and the sliders settle after the parameter has
    // arrived.
    pump_messages (50);

    EXPECT_NEAR (min_slider.getValue(), c.expected_min, 1e-3);
    EXPECT_NEAR (max_slider.getValue(), c.expected_max, 1e-3);
    EXPECT_NEAR (value_of (*processor, "minDb"), c.expected_min, 1e-2);
    EXPECT_NEAR (value_of (*processor, "maxDb"), c.expected_max, 1e-2);
    EXPECT_NEAR (display().display_min_db.load(), c.expected_min, 1e-3);
    EXPECT_NEAR (display().display_max_db.load(), c.expected_max, 1e-3);
    // The minimum slider's tooltip is the level's juce::String text followed by " dB".
    EXPECT_EQ (min_slider.getTooltip(), juce::String (c.expected_min) + " dB");
}

// Case three shows the upper limit: the minimum at -300 pulls a maximum of 20 down to -120, 180 dB
// above it; case four moves the minimum to -100, 88 dB under -12, so the maximum stays.
INSTANTIATE_TEST_SUITE_P (
    Cases, EditorLevelKnobs,
    ::testing::Values (LevelCase { "MinimumUpToZeroPullsTheMaximumTo10", -192, -12, true, 0, 0, 10 },
                       LevelCase { "MaximumDownToMinus190PushesTheMinimumToMinus200", -192, -12, false, -190, -200, -190 },
                       LevelCase { "MinimumFarBelowPullsTheMaximumDownTo180Above", -100, 20, true, -300, -300, -120 },
                       LevelCase { "AMoveWithinTheLimitsLeavesTheOtherKnob", -192, -12, true, -100, -100, -12 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (EditorBehaviour, AnyLevelChangeShowsManualWithoutTouchingTheRangeParameter)
{
    // Each case is a change that must flip the box to manual at once, whether it comes from a knob
    // or from the host.
    struct Case { const char* name; std::function<void()> change; };
    const Case cases[] = {
        { "the user moves the minimum", [&] { drag (Access::min_db_slider (*editor), -150); } },
        { "the user moves the maximum", [&] { drag (Access::max_db_slider (*editor), -30); } },
        { "the host automates maxDb", [&] { set_value (*processor, "maxDb", -40); } },
        { "the host automates minDb", [&] { set_value (*processor, "minDb", -160); } },
    };

    for (const auto& c : cases)
    {
        // Setting manual first makes the following auto a real change; after an earlier case the
        // parameter already reads 1 while the box shows manual, so setting 1 alone would notify
        // nothing.
        set_value (*processor, "range", 0);
        pump_messages (50);
        set_value (*processor, "range", 1);
        pump_messages (50);
        ASSERT_EQ (Access::range_box (*editor).getSelectedItemIndex(), 1) << c.name;
        ASSERT_TRUE (display().auto_range.load()) << c.name;

        // The checks that follow run without pumping: the box and the display's auto flag switch
        // synchronously with the change.
        c.change();

        EXPECT_EQ (Access::range_box (*editor).getSelectedItemIndex(), 0) << c.name;
        EXPECT_EQ (Access::range_box (*editor).getText(), "manual") << c.name;
        EXPECT_FALSE (display().auto_range.load()) << c.name;

        // After the pump the range parameter still reads 1: the switch to manual is shown in the
        // box and display only.
        pump_messages (50);
        EXPECT_EQ (value_of (*processor, "range"), 1.0f) << c.name << ": the parameter still reads auto";
    }
}

TEST_F (EditorBehaviour, SwitchingToManualKeepsTheAutomaticRangeAsTheManualOne)
{
    // The fixture's processor starts on auto, index 1.
    ASSERT_EQ (Access::range_box (*editor).getSelectedItemIndex(), 1);

    // Where the automatic range has gone; the tick shows it without
    // touching the parameters.
    display().display_min_db = -150.0f;
    // The display's edges stand in for where the automatic range has gone; the tick copies them
    // into the sliders.
    display().display_max_db = -30.0f;
    editor->timerCallback();
    EXPECT_NEAR (Access::min_db_slider (*editor).getValue(), -150.0, 1e-3);
    EXPECT_NEAR (Access::max_db_slider (*editor).getValue(), -30.0, 1e-3);
    // -192 and -12 are the levels stored before the test, untouched by the tick.
    EXPECT_NEAR (value_of (*processor, "minDb"), -192.0f, 1e-2);
    EXPECT_NEAR (value_of (*processor, "maxDb"), -12.0f, 1e-2);

    // The user's click.
    auto& range_box = Access::range_box (*editor);
    // A mouse-down made for the box; the switch is awaited with pump_until because it need not
    // happen within this call.
    range_box.mouseDown (quorvane_test::make_mouse_event (range_box));
    EXPECT_TRUE (pump_until ([&] { return ! display().auto_range.load(); }));
    EXPECT_EQ (range_box.getSelectedItemIndex(), 0);

    // Leaving auto by the user's click writes the shown -150/-30 into minDb and maxDb and sets
    // range to 0.
    EXPECT_TRUE (pump_until ([&] { return std::abs (value_of (*processor, "minDb") + 150.0f) < 1e-2f
                                          && std::abs (value_of (*processor, "maxDb") + 30.0f) < 1e-2f; }))
        << "minDb " << value_of (*processor, "minDb") << ", maxDb " << value_of (*processor, "maxDb");
    EXPECT_EQ (value_of (*processor, "range"), 0.0f);

    // Back to auto writes nothing; the sliders follow the display on the tick.
    display().display_min_db = -120.0f;
    display().display_max_db = -20.0f;
    Access::range_box (*editor).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (display().auto_range.load());
    pump_messages (100);
    editor->timerCallback();
    EXPECT_NEAR (Access::min_db_slider (*editor).getValue(), -120.0, 1e-3);
    EXPECT_NEAR (Access::max_db_slider (*editor).getValue(), -20.0, 1e-3);
    pump_messages (50);
    // The stored manual levels survive the return to auto: only the sliders moved.
    EXPECT_NEAR (value_of (*processor, "minDb"), -150.0f, 1e-2);
    EXPECT_NEAR (value_of (*processor, "maxDb"), -30.0f, 1e-2);
    EXPECT_EQ (value_of (*processor, "range"), 1.0f);
}

TEST_F (EditorBehaviour, ManualFromTheParameterShowsTheStoredLevels)
{
    ASSERT_EQ (Access::range_box (*editor).getSelectedItemIndex(), 1);

    // Unlike the click, a range change from the parameter must not copy these shown levels into
    // minDb and maxDb.
    display().display_min_db = -150.0f;
    display().display_max_db = -30.0f;
    editor->timerCallback();

    // A state, a program or the host sets "range" to manual; the levels it
    // brings equal the stored ones, so only "range" changes.
    set_value (*processor, "range", 0.0f);
    pump_messages (100);

    EXPECT_EQ (Access::range_box (*editor).getSelectedItemIndex(), 0);
    EXPECT_FALSE (display().auto_range.load());
    // The stored -192/-12 reach the parameters, the display and both sliders instead of the levels
    // the tick showed.
    EXPECT_NEAR (value_of (*processor, "minDb"), -192.0f, 1e-2) << "the stored level was overwritten";
    EXPECT_NEAR (value_of (*processor, "maxDb"), -12.0f, 1e-2) << "the stored level was overwritten";
    EXPECT_NEAR (display().display_min_db.load(), -192.0f, 1e-2);
    EXPECT_NEAR (display().display_max_db.load(), -12.0f, 1e-2);
    EXPECT_NEAR (Access::min_db_slider (*editor).getValue(), -192.0, 1e-2);
    EXPECT_NEAR (Access::max_db_slider (*editor).getValue(), -12.0, 1e-2);
}

//==============================================================================
TEST (EditorChannelPairLabel, NamesTheAnalyserSlotsOfThisInstance)
{
    // With nothing shared left over, each prepared processor gets the slot it prefers.
    reset_shared_state();

    // The expected label writes the instance's two analyser slots, 2 × slot and 2 × slot + 1, as
    // hex digits: slot 3 gives "6+7", slot 7 gives 14 and 15 as "e+f", and a mono slot 5 only "a";
    // an unprepared instance shows "?".
    struct Case { int preferred_slot; int channels; bool prepared; const char* text; };
    const Case cases[] = {
        { 3, 2, true, "6+7" },
        { 3, 1, true, "6" },
        { 0, 2, true, "0+1" },
        { 7, 2, true, "e+f" },
        { 5, 1, true, "a" },
        { -1, 2, false, "?" },
    };

    for (const auto& c : cases)
    {
        // The unprepared case uses a plain processor, which has no slot, so only prepared cases
        // check theirs.
        auto processor = c.prepared ? prepared_processor (c.preferred_slot, c.channels)
                                    : std::make_unique<QuorvaneAudioProcessor>();
        if (c.prepared)
            ASSERT_EQ (processor->get_instance_slot(), c.preferred_slot);
        // Every case, the unprepared one too, must see the expected number of input channels.
        ASSERT_EQ (processor->getTotalNumInputChannels(), c.channels);

        auto editor = create_editor (*processor);
        // Stopping the editor's timer keeps the label on its initial "0+1" until the test ticks by
        // hand.
        editor->stopTimer();
        EXPECT_EQ (Access::channel_pair_label (*editor).getText(), "0+1") << "before the first tick";

        editor->timerCallback();
        EXPECT_EQ (Access::channel_pair_label (*editor).getText(), c.text) << "slot " << c.preferred_slot << ", "
                                                                          << c.channels << " channel(s)";
    }
}

TEST_F (EditorBehaviour, ASlotThatLosesItsInputIsDisabledAndSwitchedOffAtTheNextTick)
{
    // The stereo instance in slot 0 feeds analysers 0 and 1, so after the tick channel_activity
    // holds 0b11 and only buttons 0 and 1 are enabled.
    editor->timerCallback();
    ASSERT_EQ (channel_activity.load(), 0b11u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (editor->channel_button (i).isEnabled(), i < 2) << i;

    // A click turns button 1 on; this sets parameter c1 and adds slot 1 to the display's mask.
    click (editor->channel_button (1));
    ASSERT_TRUE (editor->channel_button (1).getToggleState());
    EXPECT_EQ (display().get_visible_mask(), bits ({ 0, 1 }));
    EXPECT_EQ (value_of (*processor, "c1"), 1.0f);

    // Analyser 1 stops receiving input.
    channel_activity.fetch_and (~0b10u);
    // The tick sees bit 1 cleared in channel_activity.
    editor->timerCallback();

    // The tick disables the idle slot's button and switches it off but leaves the mask alone.
    EXPECT_FALSE (editor->channel_button (1).isEnabled());
    EXPECT_FALSE (editor->channel_button (1).getToggleState());
    EXPECT_TRUE (editor->channel_button (0).isEnabled());
    EXPECT_TRUE (editor->channel_button (0).getToggleState());
    EXPECT_EQ (display().get_visible_mask(), bits ({ 0, 1 })) << "the display keeps drawing it until a click";

    // Any channel-button click rebuilds the mask from the buttons.
    click (editor->channel_button (0));
    // Clicking button 0 turns it off, and the rebuilt mask takes both 0 and 1 from the buttons, so
    // it is empty.
    EXPECT_EQ (display().get_visible_mask(), bits ({}));
}

TEST_F (EditorBehaviour, TheTickColoursEveryButtonInItsChannelColourAndADimmedOne)
{
    editor->timerCallback();

    for (int i = 0; i < 16; ++i)
    {
        const juce::Colour c (quillet::channel_colours[i]);
        // The dimmed colour scales each channel by 5/9 with integer division and keeps the alpha.
        const juce::Colour dim ((juce::uint8) (c.getRed() * 5 / 9), (juce::uint8) (c.getGreen() * 5 / 9),
                                (juce::uint8) (c.getBlue() * 5 / 9), c.getAlpha());
        auto& button = editor->channel_button (i);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), c) << i;
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), dim) << i;
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), c.contrasting (1.0f)) << i;
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), dim.contrasting (1.0f)) << i;
    }

    // Worked case for channel 0: 0x46 = 70 gives 38 = 0x26, 0x89 = 137 gives 76 = 0x4c, 0x66 = 102
    // gives 56 = 0x38, hence 0xff264c38 below.
    EXPECT_EQ (juce::Colour (quillet::channel_colours[0]).getARGB(), 0xff468966u);
    EXPECT_EQ (editor->channel_button (0).findColour (juce::TextButton::buttonColourId).getARGB(), 0xff264c38u);
}

TEST_F (EditorBehaviour, ChannelButtonClicksRebuildTheVisibleMask)
{
    // Every slot has input, so every button can be clicked.
    channel_activity.store (0xffff);
    // With every slot active the tick enables all buttons; the mask starts as {0}, slot 0's button
    // being on.
    editor->timerCallback();
    ASSERT_EQ (display().get_visible_mask(), bits ({ 0 }));

    struct Step { int button; std::bitset<16> mask; };
    // Each click toggles its button's slot in the mask: 5 on, 15 on, 0 off, 1 on, 5 off.
    const Step steps[] = {
        { 5, bits ({ 0, 5 }) }, { 0xf, bits ({ 0, 5, 15 }) }, { 0, bits ({ 5, 15 }) },
        { 1, bits ({ 1, 5, 15 }) }, { 5, bits ({ 1, 15 }) },
    };
    for (const auto& step : steps)
    {
        click (editor->channel_button (step.button));
        EXPECT_EQ (display().get_visible_mask(), step.mask) << "after clicking " << step.button;
    }

    // Buttons 0 and 1 carry this instance's "c0" and "c1".
    EXPECT_EQ (value_of (*processor, "c0"), 0.0f);
    EXPECT_EQ (value_of (*processor, "c1"), 1.0f);

    // A host changing "c0" reaches the mask through the button's attachment.
    set_value (*processor, "c0", 1);
    // Setting c0 turns button 0 on through its attachment, and the mask follows without a click.
    EXPECT_EQ (display().get_visible_mask(), bits ({ 0, 1, 15 }));
}

//==============================================================================
TEST_F (EditorBehaviour, EveryAnalysisKnobReachesAllSixteenAnalysersWithItsTooltip)
{
    struct Case
    {
        const char* name;
        juce::Slider& slider;
        double value;
        const char* tooltip;
        std::function<bool (const Quorvane_analyzer&)> applied;
    };
    // The block size slider holds a power of two, 12 giving 4096 and 14 giving 16384; a refresh of
    // 57.9 ms must reach the analysers as 0.057 s, so only whole milliseconds are passed on.
    const Case cases[] = {
        { "block size 12", Access::block_size_slider (*editor), 12, "4096",
          [] (const Quorvane_analyzer& a) { return a.get_buffer_size() == 4096; } },
        { "block size 14", Access::block_size_slider (*editor), 14, "16384",
          [] (const Quorvane_analyzer& a) { return a.get_buffer_size() == 16384; } },
        { "refresh 57.9", Access::refresh_slider (*editor), 57.9, "57.9 ms",
          [] (const Quorvane_analyzer& a) { return a.refresh_interval.load() == 0.057f; } },
        { "refresh 200", Access::refresh_slider (*editor), 200, "200 ms",
          [] (const Quorvane_analyzer& a) { return a.refresh_interval.load() == 0.2f; } },
        { "average 5", Access::average_slider (*editor), 5, "5",
          [] (const Quorvane_analyzer& a) { return a.averaging.load() == 5; } },
    };

    for (const auto& c : cases)
    {
        // The drag notifies synchronously, so the tooltip and all sixteen analysers are checked
        // straight after.
        drag (c.slider, c.value);
        EXPECT_EQ (c.slider.getTooltip(), c.tooltip) << c.name;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE (c.applied (shared_analyzers[i])) << c.name << ", analyser " << i;
    }

    // The last values set win: 200 ms refresh, block size exponent 14 in the parameter, average 5.
    EXPECT_EQ (display().get_refresh_ms(), 200);
    EXPECT_EQ (value_of (*processor, "blockSize"), 14.0f);
    EXPECT_EQ (value_of (*processor, "average"), 5.0f);
}

namespace
{
    // A locale that writes decimal commas; the test needs it installed on the system.
    const char* const decimal_comma_locale = "de_DE.UTF-8";

    /** The process's locale switched for the object's lifetime: either the C
        locale alone, as a GTK host switches it from the environment when it
        starts, or the global C++ locale, which sets the C locale with it
        (std::locale::global). Both come back as they were. */
    class ProcessLocale
    {
    public:
        enum class Way { c_locale, global_cpp_locale };

        // The C locale's name is copied into a string at once, since the pointer setlocale returns
        // can be overwritten by the next call.
        ProcessLocale (Way way, const char* name)
            : previous_c (std::setlocale (LC_ALL, nullptr))
        {
            if (way == Way::c_locale)
            {
                // The C-locale way stops here; previous_cpp keeps the global C++ locale copied at
                // construction, so the destructor restores that one unchanged.
                active = std::setlocale (LC_ALL, name) != nullptr;
                return;
            }

            try
            {
                // std::locale throws std::runtime_error for a name the system lacks, leaving
                // active false; std::locale::global returns the locale it replaces.
                previous_cpp = std::locale::global (std::locale (name));
                active = true;
            }
            catch (const std::runtime_error&)
            {
            }
        }

        // The global C++ locale is restored first because doing so can also set the C locale; the
        // C locale is restored afterwards so it ends on the saved name.
        ~ProcessLocale()
        {
            std::locale::global (previous_cpp);
            std::setlocale (LC_ALL, previous_c.c_str());
        }

        bool is_active() const { return active; }

    private:
        std::string previous_c;
        // A default-constructed std::locale is a copy of the current global one.
        std::locale previous_cpp = std::locale();
        bool active = false;
    };

    // printf follows the C locale: under the comma locale 57.9 prints as "57,9".
    std::string printf_text (double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%g", value);
        return text;
    }

    // A new stream takes the global C++ locale, so this follows that locale and not the C one.
    std::string stream_text (double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    /** The saved state's every value, as written. */
    std::map<juce::String, juce::String> saved_texts (QuorvaneAudioProcessor& p)
    {
        // Each child's id maps to its value attribute; if the state does not parse, the map stays
        // empty and the later expectations fail on empty texts.
        std::map<juce::String, juce::String> texts;
        if (const auto xml = juce::parseXML (state_of (p).toString()))
            for (auto* child : xml->getChildIterator())
                texts[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
        return texts;
    }

    /** The knobs' tooltips, the parameters' texts, the display's frequency
        texts and the saved state, with the editor open and the process's
        locale one of a decimal comma. */
    void expect_numbers_with_a_point (Editor& editor, QuorvaneAudioProcessor& processor)
    {
        struct Case
        {
            const char* name;
            juce::Slider& slider;
            double value;
            const char* tooltip;
        };
        // Values with a fraction, so a comma would show up in any tooltip formatted through the
        // locale.
        const Case cases[] = {
            { "refresh", Access::refresh_slider (editor), 57.9, "57.9 ms" },
            { "block size", Access::block_size_slider (editor), 12, "4096" },
            { "average", Access::average_slider (editor), 5, "5" },
            { "maximum", Access::max_db_slider (editor), -12.5, "-12.5 dB" },
            { "minimum", Access::min_db_slider (editor), -99.25, "-99.25 dB" },
        };

        for (const auto& c : cases)
        {
            c.slider.setValue (c.value, juce::sendNotificationSync);
            EXPECT_EQ (c.slider.getTooltip(), juce::String (c.tooltip)) << c.name;
        }

        // A missing parameter id yields nullptr, checked before use.
        auto* min_db = processor.get_parameters().getParameter ("minDb");
        ASSERT_NE (min_db, nullptr);
        // The parameter text must round-trip: -99.25 prints with a point and parses back to the
        // same normalised value.
        EXPECT_EQ (min_db->getText (min_db->convertTo0to1 (-99.25f), 0), "-99.25 dB");
        EXPECT_FLOAT_EQ (min_db->getValueForText ("-99.25 dB"), min_db->convertTo0to1 (-99.25f));
        EXPECT_EQ (quillet::Quorvane_analyzer_component::format_frequency (1500.0f, true), "1.5 kHz");

        // A saved state holds its numbers with a point (one with a comma read
        // back as the number before it: -99,25 as -99), and loads back as the
        // same values.
        pump_messages (50);
        // Read after the pump so the state holds the values set above.
        auto texts = saved_texts (processor);
        EXPECT_EQ (texts["minDb"], "-99.25");
        EXPECT_EQ (texts["maxDb"], "-12.5");
        for (const auto& [id, text] : texts)
            EXPECT_FALSE (text.containsChar (',')) << id << " saved as " << text;

        // A fresh processor loading the saved state must read the same values, refresh 57.9 among
        // them even though the analysers only received 0.057 s.
        const auto state = state_of (processor);
        QuorvaneAudioProcessor loader;
        loader.setStateInformation (state.getData(), (int) state.getSize());
        for (const auto* id : { "blockSize", "refresh", "average", "minDb", "maxDb" })
            EXPECT_EQ (value_of (loader, id), value_of (processor, id)) << id;
        EXPECT_NEAR (value_of (loader, "refresh"), 57.9f, 1e-4f);
        EXPECT_EQ (value_of (loader, "minDb"), -99.25f);
    }
} // namespace

// A host whose locale writes decimal commas still sees the product's numbers
// with a point, and its saved states keep them: through the C locale alone
// (which printf follows) and through the global C++ locale (which a new
// stream takes, the framework's number texts among them, and which sets the
// C locale too).
TEST_F (EditorBehaviour, NumberTextsKeepTheirPointInADecimalCommaLocale)
{
    // The two ways are run in turn on the same editor.
    const std::pair<ProcessLocale::Way, const char*> ways[] = {
        { ProcessLocale::Way::c_locale, "the C locale" },
        { ProcessLocale::Way::global_cpp_locale, "the global C++ locale" },
    };

    for (const auto& [way, name] : ways)
    {
        // Names the way in every failure of this pass.
        SCOPED_TRACE (name);
        // The knobs start elsewhere (the levels within the span the knobs
        // keep): each value that follows is a change.
        const std::pair<juce::Slider*, double> starts[] = {
            { &Access::refresh_slider (*editor), 100 }, { &Access::block_size_slider (*editor), 13 },
            { &Access::average_slider (*editor), 2 }, { &Access::max_db_slider (*editor), -20 },
            { &Access::min_db_slider (*editor), -110 },
        };
        // Dragged before the locale changes, so the start values are set under the usual locale.
        for (const auto& [slider, value] : starts)
            drag (*slider, value);
        pump_messages (50);

        // Lives to the end of this pass, so each way starts and ends on the process's own locales.
        const ProcessLocale locale (way, decimal_comma_locale);
        ASSERT_TRUE (locale.is_active()) << "the locale " << decimal_comma_locale << " is not installed: run scripts/setup";
        // Guards the test's premise: without a real comma the checks below would prove nothing.
        ASSERT_EQ (printf_text (57.9), "57,9") << "the locale writes no decimal comma";
        if (way == ProcessLocale::Way::global_cpp_locale)
            ASSERT_EQ (stream_text (57.9), "57,9") << "the global locale writes no decimal comma";

        expect_numbers_with_a_point (*editor, *processor);
    }

    // Checked after the loop, when both ProcessLocale objects have been destroyed.
    EXPECT_EQ (stream_text (57.9), "57.9") << "the global locale is not restored";
    EXPECT_EQ (printf_text (57.9), "57.9") << "the C locale is not restored";
}

TEST_F (EditorBehaviour, ASecondEditorsKnobsFollowTheSharedAnalysersWithinOneTick)
{
    // The fixture's instance holds slot 0, so this one must get slot 1.
    auto other_processor = prepared_processor();
    ASSERT_EQ (other_processor->get_instance_slot(), 1);
    auto other = open_bound_editor (*other_processor);
    ASSERT_NE (other, nullptr);

    drag (Access::block_size_slider (*editor), 12);
    drag (Access::refresh_slider (*editor), 100);
    drag (Access::average_slider (*editor), 7);
    // The drags reach all sixteen shared analysers, the second instance's included: exponent 12
    // gives 4096.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ (shared_analyzers[i].get_buffer_size(), 4096u) << i;

    // Before its tick the second editor still shows 11.
    EXPECT_EQ (Access::block_size_slider (*other).getValue(), 11.0);
    other->timerCallback();

    EXPECT_EQ (Access::block_size_slider (*other).getValue(), 12.0);
    EXPECT_EQ (Access::refresh_slider (*other).getValue(), 100.0);
    EXPECT_EQ (Access::average_slider (*other).getValue(), 7.0);

    pump_messages (50);
    // The second instance's parameters keep 11, 40 and 1; the first instance's block size
    // parameter alone holds 12.
    EXPECT_EQ (value_of (*other_processor, "blockSize"), 11.0f) << "following must not write the parameter";
    EXPECT_EQ (value_of (*other_processor, "refresh"), 40.0f);
    EXPECT_EQ (value_of (*other_processor, "average"), 1.0f);
    EXPECT_EQ (value_of (*processor, "blockSize"), 12.0f);

    other.reset();
}

TEST_F (EditorBehaviour, EachSwitchSetsItsDisplaySetting)
{
    using D = quillet::Quorvane_analyzer_component;
    struct Case
    {
        const char* name;
        ToggleBox& box;
        int index;
        std::function<bool (D&)> applied;
    };
    // Base 2 sets the lowest frequency to 16 and base 10 to 10; for spectro, index 1 shows the
    // spectrogram and index 0 the graph.
    const Case cases[] = {
        { "log base 2", Access::log_base_box (*editor), 0,
          [] (D& d) { return DisplayTestAccess::log_base (d) == 2.0f && DisplayTestAccess::lowest_frequency (d) == 16.0f; } },
        { "log base 10", Access::log_base_box (*editor), 1,
          [] (D& d) { return DisplayTestAccess::log_base (d) == 10.0f && DisplayTestAccess::lowest_frequency (d) == 10.0f; } },
        { "graph fill", Access::graph_box (*editor), 0, [] (D& d) { return ! d.line_mode.load(); } },
        { "graph line", Access::graph_box (*editor), 1, [] (D& d) { return d.line_mode.load(); } },
        { "spectro gram", Access::spectro_box (*editor), 1, [] (D& d) { return d.show_spectrogram.load(); } },
        { "spectro graph", Access::spectro_box (*editor), 0, [] (D& d) { return ! d.show_spectrogram.load(); } },
        { "peaks On", Access::peaks_box (*editor), 1, [] (D& d) { return DisplayTestAccess::show_peaks (d); } },
        { "peaks Off", Access::peaks_box (*editor), 0, [] (D& d) { return ! DisplayTestAccess::show_peaks (d); } },
        { "range manual", Access::range_box (*editor), 0, [] (D& d) { return ! d.auto_range.load(); } },
        { "range auto", Access::range_box (*editor), 1, [] (D& d) { return d.auto_range.load(); } },
    };

    for (const auto& c : cases)
    {
        // A synchronous selection, so the display is checked without pumping.
        c.box.setSelectedItemIndex (c.index, juce::sendNotificationSync);
        EXPECT_TRUE (c.applied (display())) << c.name;
    }

    // The channel switch leaves the display alone: the processor reads "channel".
    Access::channel_mode_box (*editor).setSelectedItemIndex (1, juce::sendNotificationSync);
    // The channel setting reaches its parameter only after the message loop runs.
    pump_messages (50);
    EXPECT_EQ (value_of (*processor, "channel"), 1.0f);
}

//==============================================================================
struct StoredState
{
    const char* name;
    // Parameter ids and the values set before the editor opens.
    std::vector<std::pair<const char*, float>> values;
    std::function<void (quillet::Quorvane_analyzer_component&)> check;
};

// Prints a state by its name in failure messages.
void PrintTo (const StoredState& s, std::ostream* os) { *os << s.name; }

class EditorOpensOnAStoredState : public ::testing::TestWithParam<StoredState>
{
};

TEST_P (EditorOpensOnAStoredState, TheDisplayAndAnalysersTakeItWhenTheEditorOpens)
{
    // A fresh shared state, so the analysers carry nothing from an earlier state or test.
    reset_shared_state();
    auto processor = prepared_processor();

    // Set before any editor exists: only the attachments can carry it over.
    for (auto& [id, value] : GetParam().values)
        set_value (*processor, id, value);

    auto editor = open_bound_editor (*processor);
    ASSERT_NE (editor, nullptr);
    // Lets the attachments' updates reach the display before the check.
    pump_messages (50);
    GetParam().check (Access::display (*editor));
}

INSTANTIATE_TEST_SUITE_P (
    States, EditorOpensOnAStoredState,
    ::testing::Values (
        StoredState { "PeaksFillGramBase2",
                      { { "peaks", 1 }, { "graph", 0 }, { "spectro", 1 }, { "logBase", 0 }, { "blockSize", 13 },
                        { "refresh", 120 }, { "average", 3 }, { "c1", 1 } },
                      [] (quillet::Quorvane_analyzer_component& d)
                      {
                          EXPECT_TRUE (DisplayTestAccess::show_peaks (d));
                          EXPECT_FALSE (d.line_mode.load());
                          EXPECT_TRUE (d.show_spectrogram.load());
                          EXPECT_EQ (DisplayTestAccess::log_base (d), 2.0f);
                          // c1 set to 1 together with slot 0's button already on gives mask 0b11;
                          // block size 13 makes 8192, refresh 120 ms makes 0.12 s.
                          EXPECT_EQ (d.get_visible_mask(), std::bitset<16> (0b11));
                          for (auto& a : shared_analyzers)
                          {
                              EXPECT_EQ (a.get_buffer_size(), 8192u);
                              EXPECT_FLOAT_EQ (a.refresh_interval.load(), 0.12f);
                              EXPECT_EQ (a.averaging.load(), 3u);
                          }
                      } },
        StoredState { "LineManualRangeNoCurves",
                      { { "graph", 1 }, { "range", 0 }, { "minDb", -140 }, { "maxDb", -40 }, { "c0", 0 } },
                      [] (quillet::Quorvane_analyzer_component& d)
                      {
                          // Range 0 is manual, so the stored -140/-40 become the display's edges;
                          // c0 set to 0 leaves no slot visible, and the untouched logBase keeps
                          // base 10.
                          EXPECT_TRUE (d.line_mode.load());
                          EXPECT_FALSE (d.auto_range.load());
                          EXPECT_NEAR (d.display_min_db.load(), -140.0f, 1e-2f);
                          EXPECT_NEAR (d.display_max_db.load(), -40.0f, 1e-2f);
                          EXPECT_EQ (d.get_visible_mask(), std::bitset<16> (0));
                          EXPECT_EQ (DisplayTestAccess::log_base (d), 10.0f);
                      } },
        StoredState { "AutoRange",
                      { { "range", 1 } },
                      [] (quillet::Quorvane_analyzer_component& d) { EXPECT_TRUE (d.auto_range.load()); } }),
    [] (const auto& info) { return std::string (info.param.name); });
