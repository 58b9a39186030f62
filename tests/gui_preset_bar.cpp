/*
 * GoogleTest checks of the preset bar: its children, icons, layout and painting; stepping through
 * programs; the timer-driven name label; the popup menu of presets; the save dialog with
 * successful and failing saves; and its place in the editor. The fixture drives the preset store's
 * clock, so a cached listing is read again only when a test calls rescan() after changing preset
 * files. BarAccess and DialogAccess reach the bar's and dialog's private parts. Menus, call-out
 * boxes, clicks and alerts act on the message loop, so tests wait on them with pump_until.
 * TearDown closes every such window, so none reaches the next test.
 */
#include "PluginProcessor.h"
#include "presets/PluginPresetComponent.h"
#include "presets/PresetManager.h"
#include "support/EditorTestSupport.h"
#include "support/PresetTestAccess.h"
#include "support/ProcessorFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <typeinfo>

#include <unistd.h>

using namespace quorvane_test;
using Bar = PluginPresetComponent;
using BarAccess = PresetBarTestAccess;
using DialogAccess = PresetSaveDialogTestAccess;

namespace
{
    // The preset list is cached for a second: each test moves the store's
    // clock by hand, from far beyond any earlier scan of this process, and a
    // change of the preset files is followed by rescan().
    class PresetBar : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // clock_base is shared by every test in the process and grows by 1e9 ms per SetUp: the
            // first test runs at start + 1e9, the second at start + 2e9. A listing cached in an
            // earlier test therefore always looks older than a second.
            clock_base() += 1000000000;
            now = clock_base();
            // The hook captures this, so it must be cleared in TearDown before the fixture is
            // destroyed. `now` is atomic because both the store's reads and rescan()'s writes go
            // through it.
            PresetManager::set_clock_for_testing ([this] { return now.load(); });
            // Each test starts without user presets; tests that need some write them and then call
            // rescan().
            user_folder().deleteRecursively();
        }

        // Menus, call-out boxes and alerts left open would be found by the searches in the next
        // test, or would take its clicks, so all of them are closed here.
        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            if (auto* box = open_call_out_box())
                box->dismiss();
            dismiss_alert_windows();
            // The dismissals finish on the message loop, so the test waits until no call-out box
            // and no failed-save alert remain.
            pump_until ([] { return open_call_out_box() == nullptr && alert_windows_titled ("Failed to save preset").isEmpty(); });
            // Returns the store to its own clock and stops it from calling a lambda that points
            // into the destroyed fixture.
            PresetManager::set_clock_for_testing (nullptr);
        }

        // A function-local static is set once from the wall clock on first use and then only
        // grows, by SetUp's increments.
        static juce::int64& clock_base()
        {
            static juce::int64 base = juce::Time::currentTimeMillis();
            return base;
        }

        // 1001 ms is just past the one-second cache period, so the next listing reads the folder
        // again.
        void rescan() { now += 1001; }

        // The folder the bar saves into; tests compare its contents before and after a save.
        static juce::File user_folder() { return PresetManager::getInstance()->get_presets_folder (false); }

        /** Presets A, B and C (maxDb -20, -30, -40), listed afresh. */
        void write_three_presets()
        {
            // Pairs of preset name and maxDb value; a name with slashes would become sub-folders.
            write_user_presets ({ { "A", -20.0f }, { "B", -30.0f }, { "C", -40.0f } });
            rescan();
        }

        // Stays 0 only until SetUp sets it to the current base.
        std::atomic<juce::int64> now { 0 };
    };

    // The popup menu window's class is internal to the framework, so it is found by the runtime
    // type name of each desktop component. The first match is returned, or nullptr when no menu is
    // open.
    juce::Component* open_menu_window()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i))
                if (juce::String (typeid (*c).name()).contains ("MenuWindow"))
                    return c;

        return nullptr;
    }

    /** Every file below the folder with its bytes. */
    std::map<juce::String, juce::MemoryBlock> files_below (const juce::File& folder)
    {
        std::map<juce::String, juce::MemoryBlock> files;

        // The search recurses into sub-folders and keys each file by its path relative to the
        // folder. Comparing two maps then catches an added, removed or changed file anywhere below
        // it.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            files[f.getRelativePathFrom (folder)] = bytes;
        }

        return files;
    }

    // Counts strongly green pixels (green above 200, red and blue below 80) in a half-open area:
    // the right and bottom edges are excluded.
    int green_pixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getGreen() > 200 && c.getRed() < 80 && c.getBlue() < 80)
                    ++n;
        return n;
    }

    /** Opens the bar's save dialog as the user does, with the save button. */
    PresetSaveDialog* open_dialog_of (Bar& bar)
    {
        // triggerClick posts the click to the message loop, so the dialog only appears after
        // pumping. If it never appears, the result is nullptr, and callers assert on that.
        BarAccess::save_button (bar).triggerClick();
        pump_until ([] { return open_save_dialog() != nullptr; });
        return open_save_dialog();
    }
} // namespace

//==============================================================================
TEST_F (PresetBar, ChildrenAtConstruction)
{
    // Built directly from a processor, not inside an editor, so the bar has its own default size.
    QuorvaneAudioProcessor processor;
    Bar bar (processor);

    EXPECT_EQ (bar.getWidth(), 328);
    EXPECT_EQ (bar.getHeight(), 40);
    // This 100 ms timer brings the name label up to date with the current program, as later tests
    // show.
    EXPECT_TRUE (bar.isTimerRunning());
    EXPECT_EQ (bar.getTimerInterval(), 100);

    // Both labels must be plain text displays: not editable and not taking keyboard focus.
    for (auto* label : { &BarAccess::name_label (bar), &BarAccess::title_label (bar) })
    {
        EXPECT_EQ (label->getName(), "new label");
        EXPECT_FALSE (label->isEditableOnSingleClick() || label->isEditableOnDoubleClick());
        EXPECT_FALSE (label->getWantsKeyboardFocus());
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);
    }
    EXPECT_EQ (BarAccess::title_label (bar).getText(), "preset:");
    EXPECT_EQ (BarAccess::title_label (bar).getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (BarAccess::name_label (bar).getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (BarAccess::name_label (bar).findColour (juce::Label::backgroundColourId), juce::Colour (0x33ffffff));
    // The tick stays transparent until a successful save.
    EXPECT_FLOAT_EQ (BarAccess::saved_tick (bar).getAlpha(), 0.0f);

    // Later children lie on top: the menu button over the name field, the
    // tick over the save button, and the tick takes no clicks from it.
    const juce::Component* order[] = { &BarAccess::name_label (bar), &BarAccess::previous_button (bar),
                                       &BarAccess::next_button (bar), &BarAccess::menu_button (bar),
                                       &BarAccess::save_button (bar), &BarAccess::title_label (bar),
                                       &BarAccess::saved_tick (bar) };
    // Child 0 is the backmost.
    ASSERT_EQ (bar.getNumChildComponents(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (bar.getChildComponent (i), order[i]) << i;
    // getComponentAt finds nothing in a hidden component, hence setVisible first.
    bar.setVisible (true);
    // At width 328 the point (300, 20) lies in the save button (296..320 by 8..32), which the tick
    // covers too. Finding the button shows the topmost tick lets the click through.
    EXPECT_EQ (bar.getComponentAt (300, 20), &BarAccess::save_button (bar));
}

// Every button keeps the same grey icon at a different alpha for normal, hover and pressed states.
TEST_F (PresetBar, ButtonImagesAreTheGreyIconAtThreeOpacities)
{
    QuorvaneAudioProcessor processor;
    Bar bar (processor);

    // The colour of every path in a drawable.
    std::function<void (const juce::Drawable&, juce::Array<juce::Colour>&)> fills =
        [&] (const juce::Drawable& d, juce::Array<juce::Colour>& out)
    {
        if (auto* path = dynamic_cast<const juce::DrawablePath*> (&d))
            out.addIfNotAlreadyThere (path->getFill().colour);
        for (auto* child : d.getChildren())
            if (auto* cd = dynamic_cast<const juce::Drawable*> (child))
                fills (*cd, out);
    };

    for (auto* button : { &BarAccess::previous_button (bar), &BarAccess::next_button (bar),
                          &BarAccess::menu_button (bar), &BarAccess::save_button (bar) })
    {
        EXPECT_EQ (button->getName(), "new component");
        EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageOnButtonBackground);

        // The three colours share RGB 0x818181 and differ only in alpha: 0xcc normal, 0xff hover,
        // 0x99 down.
        const std::pair<juce::Drawable*, juce::uint32> images[] = {
            { button->getNormalImage(), 0xcc818181 },
            { button->getOverImage(), 0xff818181 },
            { button->getDownImage(), 0x99818181 },
        };
        for (auto& [image, colour] : images)
        {
            ASSERT_NE (image, nullptr);
            juce::Array<juce::Colour> colours;
            fills (*image, colours);
            // Exactly one colour per image: every path of the icon was recoloured alike.
            EXPECT_EQ (colours, juce::Array<juce::Colour> { juce::Colour (colour) });
            EXPECT_FALSE (image->getDrawableBounds().isEmpty());
        }
    }

    // The chevrons point the way they lead: the right one's point at the right.
    const auto next = BarAccess::next_button (bar).getNormalImage()->getDrawableBounds();
    const auto previous = BarAccess::previous_button (bar).getNormalImage()->getDrawableBounds();
    EXPECT_GT (next.getCentreX(), previous.getCentreX());
    const auto menu = BarAccess::menu_button (bar).getNormalImage()->getDrawableBounds();
    // The menu icon is wider than it is tall.
    EXPECT_GT (menu.getWidth(), menu.getHeight());
}

// Paths at two depths, one inside a nested composite and one direct child, check that
// recolour_drawable descends through composites.
TEST_F (PresetBar, RecolourReachesPathsAtAnyDepth)
{
    juce::DrawableComposite outer;
    // addAndMakeVisible does not take ownership, so these are freed by deleteAllChildren at the
    // end.
    auto* inner = new juce::DrawableComposite();
    auto* deep = new juce::DrawablePath();
    auto* shallow = new juce::DrawablePath();
    inner->addAndMakeVisible (deep);
    outer.addAndMakeVisible (inner);
    outer.addAndMakeVisible (shallow);

    Bar::recolour_drawable (outer, juce::Colour (0x80123456));
    EXPECT_EQ (deep->getFill().colour, juce::Colour (0x80123456));
    EXPECT_EQ (shallow->getFill().colour, juce::Colour (0x80123456));

    // inner is cleared first, because deleting inner through outer does not delete its own
    // children.
    inner->deleteAllChildren();
    outer.deleteAllChildren();
}

// The title and previous button stay at the left; the save, next and menu buttons stay at the
// right edge; the name field stretches between them.
TEST_F (PresetBar, LayoutAtTheDefaultAndAWideWidth)
{
    QuorvaneAudioProcessor processor;
    Bar bar (processor);

    struct Case
    {
        int width;
        juce::Rectangle<int> name, menu, next, save;
    };
    // At width 328: save at 328 - 32 = 296, next at 264, menu at 240. The name field runs from 96
    // to 264 (width 168), under the menu button. At 824 everything moves right by 496.
    const Case cases[] = {
        { 328, { 96, 8, 168, 24 }, { 240, 8, 24, 24 }, { 264, 8, 24, 24 }, { 296, 8, 24, 24 } },
        { 824, { 96, 8, 664, 24 }, { 736, 8, 24, 24 }, { 760, 8, 24, 24 }, { 792, 8, 24, 24 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        bar.setSize (c.width, 40);
        EXPECT_EQ (BarAccess::title_label (bar).getBounds(), juce::Rectangle<int> (8, 8, 56, 24));
        EXPECT_EQ (BarAccess::previous_button (bar).getBounds(), juce::Rectangle<int> (72, 8, 24, 24));
        EXPECT_EQ (BarAccess::name_label (bar).getBounds(), c.name);
        EXPECT_EQ (BarAccess::menu_button (bar).getBounds(), c.menu);
        EXPECT_EQ (BarAccess::next_button (bar).getBounds(), c.next);
        EXPECT_EQ (BarAccess::save_button (bar).getBounds(), c.save);

        // The tick fills the save button's inner 16 x 16 (proportions kept,
        // so it is 16 high and a little wider), centred on the button.
        auto& path = BarAccess::saved_tick (bar);
        // The tick's bounds mapped into the bar's coordinates through its transform.
        const auto tick = path.getDrawableBounds().transformedBy (path.getTransform());
        // A 24 x 24 button reduced by 4 on each side leaves the inner 16 x 16.
        const auto inner = c.save.reduced (4).toFloat();
        EXPECT_NEAR (tick.getHeight(), 16.0f, 1.0f);
        EXPECT_GE (tick.getWidth(), 16.0f);
        EXPECT_NEAR (tick.getCentreX(), inner.getCentreX(), 1.0f);
        EXPECT_NEAR (tick.getCentreY(), inner.getCentreY(), 1.0f);
    }
}

TEST_F (PresetBar, PaintsAFaintWhiteStripAndTheTickOnlyOverTheSaveButton)
{
    QuorvaneAudioProcessor processor;
    Bar bar (processor);

    // (68, 20) lies in the 64..72 gap between title and previous button; (200, 2) and (324, 38)
    // lie in the 8-pixel margin outside every child.
    auto snapshot = bar.createComponentSnapshot (bar.getLocalBounds());
    // Between the caption and the previous button, and above every child.
    for (auto [x, y] : { std::pair { 68, 20 }, { 200, 2 }, { 324, 38 } })
        EXPECT_EQ (snapshot.getPixelAt (x, y).getARGB(), 0x1fffffffu) << x << ", " << y;
    // While the tick is transparent, nothing green is painted.
    EXPECT_EQ (green_pixels (snapshot, bar.getLocalBounds()), 0);

    BarAccess::saved_tick (bar).setAlpha (1.0f);
    snapshot = bar.createComponentSnapshot (bar.getLocalBounds());
    const auto save = BarAccess::save_button (bar).getBounds();
    EXPECT_GT (green_pixels (snapshot, save.reduced (4)), 40);
    // Every green pixel in the whole bar lies inside the save button.
    EXPECT_EQ (green_pixels (snapshot, bar.getLocalBounds()), green_pixels (snapshot, save));
}

//==============================================================================
TEST_F (PresetBar, NextAndPreviousWrapAround)
{
    // The presets are written before the processor exists, so its programs are A, B and C.
    write_three_presets();
    QuorvaneAudioProcessor processor;
    Bar bar (processor);

    // From program 2, next wraps to 0. maxDb -20 shows that A's stored state was loaded, not just
    // the index changed.
    processor.setCurrentProgram (2);
    BarAccess::next_button (bar).triggerClick();
    ASSERT_TRUE (pump_until ([&] { return processor.getCurrentProgram() == 0; }));
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "A");
    EXPECT_FLOAT_EQ (value_of (processor, "maxDb"), -20.0f);

    // From program 0, previous wraps back to 2.
    BarAccess::previous_button (bar).triggerClick();
    ASSERT_TRUE (pump_until ([&] { return processor.getCurrentProgram() == 2; }));
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "C");
    EXPECT_FLOAT_EQ (value_of (processor, "maxDb"), -40.0f);

    BarAccess::previous_button (bar).triggerClick();
    ASSERT_TRUE (pump_until ([&] { return processor.getCurrentProgram() == 1; }));
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "B");
}

// With no preset files there is one program; stepping in either direction must stay on it and
// leave the parameters untouched.
TEST_F (PresetBar, WithoutPresetsNextAndPreviousStayOnTheOneProgram)
{
    QuorvaneAudioProcessor processor;
    set_value (processor, "maxDb", -33.0f);
    Bar bar (processor);

    // Captures stderr, to check that no failed-assertion report is printed.
    StreamCapture err (StreamCapture::Stream::err);
    for (auto* button : { &BarAccess::next_button (bar), &BarAccess::previous_button (bar) })
    {
        // The label is set to "init" before each click to show that the click itself empties it.
        BarAccess::name_label (bar).setText ("init", juce::dontSendNotification);
        // Called directly, so the click is handled at once with no message pumping.
        bar.buttonClicked (button);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_FLOAT_EQ (value_of (processor, "maxDb"), -33.0f);
        EXPECT_EQ (BarAccess::name_label (bar).getText(), "") << "no preset, no name";
    }
    EXPECT_EQ (err.text().find ("FAILED ASSERTION"), std::string::npos) << err.text();
}

// Hosts get a name for the one program there is without presets; the bar
// shows none and proposes none.
TEST_F (PresetBar, WithoutPresetsTheLabelIsEmptyAndTheDialogProposesNoName)
{
    QuorvaneAudioProcessor processor;
    Bar bar (processor);
    // The host still sees one program, named "init".
    ASSERT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "init") << "the host's program list";

    // The label holds "init" from construction until the first timer tick.
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "init");
    // Runs one tick by hand rather than waiting for the timer.
    bar.timerCallback();
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "");

    // The folder's contents before the dialog, to prove later that nothing was written.
    const auto before = files_below (user_folder());
    auto* dialog = open_dialog_of (bar);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (DialogAccess::name_editor (*dialog).getText(), "");

    // The name check has run (a notification on the message loop) and leaves
    // nothing to save until a name is typed.
    pump_messages (100);
    EXPECT_FALSE (DialogAccess::save_button (*dialog).isEnabled());
    // A click on the disabled button is given time to act; the folder must be unchanged, and no
    // preset named after the host's program appears.
    DialogAccess::save_button (*dialog).triggerClick();
    pump_messages (100);
    EXPECT_EQ (files_below (user_folder()), before);
    EXPECT_FALSE (user_folder().getChildFile ("init.preset").exists());

    // A preset appears: the label names it at the next change of program.
    write_user_presets ({ { "First", -20.0f } });
    rescan();
    // With one program, next wraps to program 0, and the direct call renames the label at once.
    bar.buttonClicked (&BarAccess::next_button (bar));
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "First");
}

TEST_F (PresetBar, TheLabelShowsInitThenTheCurrentProgramWithinOneTick)
{
    // setCurrentProgram is called before the bar exists, so the bar must pick up program 1 on its
    // first tick.
    write_three_presets();
    QuorvaneAudioProcessor processor;
    processor.setCurrentProgram (1);

    Bar bar (processor);
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "init");

    // One tick of the 100 ms timer.
    bar.timerCallback();
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "B");

    // And the timer really runs.
    Bar second (processor);
    EXPECT_TRUE (pump_until ([&] { return BarAccess::name_label (second).getText() == "B"; }, 2000));
}

TEST_F (PresetBar, AProgramChangeByTheHostShowsWithinOneTick)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    Bar bar (processor);
    bar.timerCallback();
    ASSERT_EQ (BarAccess::name_label (bar).getText(), "A");

    // A change from outside the bar, as a host makes it; the bar learns of it only at a tick.
    processor.setCurrentProgram (2);
    bar.timerCallback();
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "C");

    // Through the running timer as well, and without a tick the label stays.
    processor.setCurrentProgram (1);
    // No tick has run yet, so the label still shows the old name.
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "C");
    EXPECT_TRUE (pump_until ([&] { return BarAccess::name_label (bar).getText() == "B"; }, 2000));
}

//==============================================================================
TEST_F (PresetBar, TheMenuNestsTheProgramNamesAndSaysNoPresetsWithoutFiles)
{
    // Menu item IDs count the programs from 1 in listing order: ID 1 is program 0. ID 0 is the
    // dismissed menu.
    QuorvaneAudioProcessor processor;
    Bar bar (processor);

    // Without preset files the one program is named "init" for hosts; the
    // menu still has nothing to offer.
    ASSERT_EQ (processor.getProgramName (0), "init");
    {
        // The "No Presets" entry takes ID 1 but is disabled, so it can never load anything.
        const auto menu = BarAccess::preset_menu (bar);
        juce::PopupMenu::MenuItemIterator items (menu);
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().text, "No Presets");
        EXPECT_EQ (items.getItem().itemID, 1);
        EXPECT_FALSE (items.getItem().isEnabled);
        EXPECT_FALSE (items.next());
    }

    // Slashes in names nest the menu: "Bass/Deep" and "Bass/Warm" go under a "Bass" sub-menu, and
    // each keeps its program's ID.
    write_user_presets ({ { "Bass/Deep", -20.0f }, { "Bass/Warm", -30.0f }, { "Drums", -40.0f } });
    rescan();

    const auto menu = BarAccess::preset_menu (bar);
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Bass");
    ASSERT_NE (items.getItem().subMenu, nullptr);
    {
        juce::PopupMenu::MenuItemIterator sub (*items.getItem().subMenu);
        ASSERT_TRUE (sub.next());
        EXPECT_EQ (sub.getItem().text, "Deep");
        EXPECT_EQ (sub.getItem().itemID, 1);
        ASSERT_TRUE (sub.next());
        EXPECT_EQ (sub.getItem().text, "Warm");
        EXPECT_EQ (sub.getItem().itemID, 2);
    }
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Drums");
    EXPECT_EQ (items.getItem().itemID, 3);
    EXPECT_FALSE (items.next());
}

TEST_F (PresetBar, ADismissedMenuLoadsNothingAndSaysMenuItemZero)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    // Program 1 is B with maxDb -30; a dismissed menu must leave both unchanged.
    processor.setCurrentProgram (1);
    Bar bar (processor);

    StreamCapture err (StreamCapture::Stream::err);
    // Clicked at once: the framework closes a menu by itself when no window
    // of this process has had the focus for a moment.
    bar.buttonClicked (&BarAccess::menu_button (bar));
    ASSERT_NE (open_menu_window(), nullptr);

    juce::PopupMenu::dismissAllActiveMenus();
    // A dismissed menu still reaches the callback, which reports result 0 on stderr.
    ASSERT_TRUE (pump_until ([&] { return err.text().find ("Menu-Item: 0\n") != std::string::npos; }));
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (value_of (processor, "maxDb"), -30.0f);
}

TEST_F (PresetBar, AChosenMenuItemLoadsItsProgram)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    Bar bar (processor);
    // On the desktop, so the menu can be placed by screen position under the name field.
    bar.addToDesktop (0);
    bar.setVisible (true);

    StreamCapture err (StreamCapture::Stream::err);
    // Clicked at once: the framework closes a menu by itself when no window
    // of this process has had the focus for a moment.
    bar.buttonClicked (&BarAccess::menu_button (bar));
    ASSERT_NE (open_menu_window(), nullptr);

    // The menu is at least as wide as the name field, and opens below it.
    auto* window = open_menu_window();
    EXPECT_GE (window->getWidth(), BarAccess::name_label (bar).getWidth());
    // The 1-pixel allowance lets the menu start on the name field's last row.
    EXPECT_GE (window->getScreenY(), BarAccess::name_label (bar).getScreenBounds().getBottom() - 1);

    // The third item, C, by the keyboard.
    for (int i = 0; i < 3; ++i)
        window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (pump_until ([&] { return processor.getCurrentProgram() == 2; }));
    EXPECT_FLOAT_EQ (value_of (processor, "maxDb"), -40.0f);
    // ID 3 is reported and loads program 2, which is one less than the ID.
    EXPECT_NE (err.text().find ("Menu-Item: 3\n"), std::string::npos) << err.text();
    EXPECT_EQ (err.text().find ("FAILED ASSERTION"), std::string::npos) << err.text();
    // The label follows only at the next tick.
    bar.timerCallback();
    EXPECT_EQ (BarAccess::name_label (bar).getText(), "C");
}

TEST_F (PresetBar, AMenuResultBeyondTheProgramsIsReportedAndLoadsNothing)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    processor.setCurrentProgram (0);
    Bar bar (processor);

    StreamCapture err (StreamCapture::Stream::err);
    // 4 is one past the three programs' IDs; the callback reports the failed check on stderr and
    // loads nothing.
    Bar::menuCallback (4, &bar);
    EXPECT_NE (err.text().find ("expression:returnValue <= This->processor.getNumPrograms()\n"), std::string::npos)
        << err.text();
    EXPECT_NE (err.text().find ("function: menuCallback\n"), std::string::npos);
    EXPECT_NE (err.text().find ("Menu-Item: 4\n"), std::string::npos);
    // Program 0 (A, maxDb -20) stays as it was.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (value_of (processor, "maxDb"), -20.0f);
}

// Destroys the bar while its menu is open; when the menu closes, its callback must not report
// anything.
TEST_F (PresetBar, AMenuThatClosesAfterTheBarIsGoneIsIgnored)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    auto bar = std::make_unique<Bar> (processor);

    bar->buttonClicked (&BarAccess::menu_button (*bar));
    ASSERT_NE (open_menu_window(), nullptr);
    // The menu window outlives the bar.
    bar.reset();

    StreamCapture err (StreamCapture::Stream::err);
    juce::PopupMenu::dismissAllActiveMenus();
    pump_messages (100);
    EXPECT_EQ (err.text().find ("Menu-Item"), std::string::npos) << err.text();
}

//==============================================================================
TEST_F (PresetBar, TheSaveDialogProposesTheCurrentProgramsName)
{
    // Program 1 is B, so the dialog offers "B".
    write_three_presets();
    QuorvaneAudioProcessor processor;
    processor.setCurrentProgram (1);
    Bar bar (processor);
    bar.addToDesktop (0);
    bar.setVisible (true);

    auto* dialog = open_dialog_of (bar);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (DialogAccess::name_editor (*dialog).getText(), "B");

    // The box is a window of its own, pointing at the save button.
    auto* box = open_call_out_box();
    EXPECT_TRUE (box->isOnDesktop());
    EXPECT_EQ (box->getParentComponent(), nullptr);
    // The box's centre lies within half its width plus 24 pixels of the save button's centre.
    EXPECT_LT (std::abs (box->getScreenBounds().getCentreX() - BarAccess::save_button (bar).getScreenBounds().getCentreX()),
               box->getWidth() / 2 + 24);
}

TEST_F (PresetBar, ASaveLandsInTheUserFolderWithSubFoldersAndShowsTheFadingTick)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    // maxDb -7 differs from every written preset, so the saved file can be told apart from them.
    set_value (processor, "maxDb", -7.0f);
    Bar bar (processor);

    auto* dialog = open_dialog_of (bar);
    ASSERT_NE (dialog, nullptr);
    auto& editor = DialogAccess::name_editor (*dialog);
    // selectAll makes the first typed character replace the proposed name.
    editor.selectAll();
    for (auto c : juce::String ("Live/Drums/Kick"))
        editor.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    // The name check runs on the message loop, so the test waits until the save button is enabled.
    ASSERT_TRUE (pump_until ([&] { return DialogAccess::save_button (*dialog).isEnabled(); }));

    auto& tick = BarAccess::saved_tick (bar);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    ASSERT_EQ (tick.getAlpha(), 0.0f);

    // The first sight of the tick, and when it came: the messages are pumped
    // in slices, and on a loaded machine a slice can run long, so the fade
    // may have begun by the time the test looks.
    float first_alpha = 0.0f;
    double first_seen = 0.0;
    bool fading = false;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    DialogAccess::save_button (*dialog).triggerClick();
    ASSERT_TRUE (pump_until ([&]
    {
        if (first_alpha == 0.0f && tick.getAlpha() > 0.0f)
        {
            first_alpha = tick.getAlpha();
            first_seen = juce::Time::getMillisecondCounterHiRes();
            fading = animator.isAnimating (&tick);
        }
        return first_alpha > 0.0f && open_call_out_box() == nullptr;
    }));

    // The tick shows at full opacity at the save and fades in a straight
    // line over a second: never below that line, counted from the click,
    // which came before the save.
    EXPECT_GE (first_alpha, 1.0f - (float) (first_seen - started) / 1000.0f - 0.05f)
        << "seen " << first_seen - started << " ms after the click";
    // Either the fade was still running when first seen, or a whole second had passed and it could
    // have ended.
    EXPECT_TRUE (fading || first_seen - started >= 1000.0);

    // ...and the file holds the state, below folders made from the slashes.
    const auto file = user_folder().getChildFile ("Live").getChildFile ("Drums").getChildFile ("Kick.preset");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock saved;
    file.loadFileAsData (saved);
    // The file holds the processor's full state, including maxDb -7.
    EXPECT_EQ (saved, state_of (processor));

    // The next listing, the programs and the menu have it.
    rescan();
    EXPECT_TRUE (PresetManager::getInstance()->list_presets().contains ("Live/Drums/Kick"));
    // After rescan the program list follows the new listing: A, B, C and the new preset at index
    // 3, which has menu ID 4.
    ASSERT_EQ (processor.getNumPrograms(), 4);
    EXPECT_EQ (processor.getProgramName (3), "Live/Drums/Kick");
    const auto menu = BarAccess::preset_menu (bar);
    // The second argument makes the iterator descend into the nested "Live" and "Drums" sub-menus.
    juce::PopupMenu::MenuItemIterator items (menu, true);
    bool in_menu = false;
    while (items.next())
        in_menu = in_menu || (items.getItem().text == "Kick" && items.getItem().itemID == 4);
    EXPECT_TRUE (in_menu);

    // The fade ends transparent, a second after the save.
    ASSERT_TRUE (pump_until ([&] { return ! animator.isAnimating (&tick); }, 5000));
    // 950 rather than 1000 ms leaves room for the animator's timing.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 950.0);
    EXPECT_FLOAT_EQ (tick.getAlpha(), 0.0f);
}

// The dialog proposes a program's name as it stands, longer than can be
// typed: a name whose file name just fits the file system saves again.
TEST_F (PresetBar, TheLongestProposedNameSavesOverItsPreset)
{
    ASSERT_TRUE (user_folder().createDirectory());
    // The longest file name this folder's file system allows.
    const auto name_max = pathconf (user_folder().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (name_max, 7);
    // ".preset" has 7 characters, so the file name is exactly name_max long: with 255, the name is
    // 248 characters.
    const auto name = juce::String::repeatedString ("n", (int) name_max - 7);
    // Written directly, because the name is longer than the dialog lets a user type.
    write_user_presets ({ { name, -20.0f } });
    rescan();

    QuorvaneAudioProcessor processor;
    // Program 0 is the only preset, so the dialog offers its full-length name.
    processor.setCurrentProgram (0);
    set_value (processor, "maxDb", -7.0f);
    Bar bar (processor);

    auto* dialog = open_dialog_of (bar);
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (DialogAccess::name_editor (*dialog).getText(), name);
    ASSERT_TRUE (pump_until ([&] { return DialogAccess::save_button (*dialog).isEnabled(); }));
    DialogAccess::save_button (*dialog).triggerClick();
    ASSERT_TRUE (pump_until ([] { return open_call_out_box() == nullptr; }));
    pump_messages (100);

    EXPECT_TRUE (alert_windows_titled ("Failed to save preset").isEmpty());
    juce::MemoryBlock saved;
    ASSERT_TRUE (user_folder().getChildFile (name + ".preset").loadFileAsData (saved));
    EXPECT_EQ (saved, state_of (processor));
    // The folder held only this preset before the save, so a count of one means the save replaced
    // it and created nothing beside it.
    EXPECT_EQ (user_folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
}

TEST_F (PresetBar, AFailedSaveShowsNoTickButABoxAndKeepsEveryPreset)
{
    // "Blocked" is a plain file, so any save below "Blocked/" cannot make its folder.
    write_user_presets ({ { "Kick", -20.0f } });
    ASSERT_TRUE (user_folder().getChildFile ("Blocked").replaceWithText ("a plain file where a folder should be"));
    rescan();

    QuorvaneAudioProcessor processor;
    set_value (processor, "maxDb", -7.0f);
    Bar bar (processor);
    auto& tick = BarAccess::saved_tick (bar);
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // A tick still fading from an earlier save must not read as the failed one's.
    bar.preset_save_requested ("Earlier");
    ASSERT_TRUE (animator.isAnimating (&tick));
    const auto before = files_below (user_folder());

    struct Case
    {
        const char* label;
        const char* name;
        // A file size limit of 64 bytes makes the write fail, as a full disk would.
        rlim_t file_size_limit; // 0: none
    };
    // Three failures: a write cut short over an existing preset, a folder that cannot be made, and
    // a name that climbs out of the user folder.
    const Case cases[] = {
        { "the disk is full", "Kick", 64 },
        { "a file where the folder should be", "Blocked/Name", 0 },
        { "a name leading out of the folder", "../Outside", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        {
            // The limit lives only for the scope of this save, so the checks that follow can read
            // files freely.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.file_size_limit > 0)
                limit = std::make_unique<FileSizeLimit> (c.file_size_limit);
            bar.preset_save_requested (c.name);
        }

        // A failed save stops the earlier fade and leaves the tick transparent.
        EXPECT_FLOAT_EQ (tick.getAlpha(), 0.0f);
        EXPECT_FALSE (animator.isAnimating (&tick));
        // Every preset, including the existing "Kick" under the size limit, is byte for byte
        // unchanged.
        EXPECT_EQ (files_below (user_folder()), before);

        // The alert appears on the message loop; exactly one is expected for each failure.
        ASSERT_TRUE (pump_until ([] { return alert_windows_titled ("Failed to save preset").size() == 1; }));
        auto* box = alert_windows_titled ("Failed to save preset").getFirst();
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (box->getDescription(), juce::String ("Failed to save preset. ") + c.name);
        // Closed before the next case, so each case counts only its own alert.
        dismiss_alert_windows();
        ASSERT_TRUE (pump_until ([] { return alert_windows_titled ("Failed to save preset").isEmpty(); }));
    }

    // Nothing was written beside the user folder by the "../Outside" name.
    EXPECT_FALSE (user_folder().getSiblingFile ("Outside.preset").exists());
}

TEST_F (PresetBar, CancelInTheBarsDialogWritesNothing)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    Bar bar (processor);
    const auto before = files_below (user_folder());

    auto* dialog = open_dialog_of (bar);
    ASSERT_NE (dialog, nullptr);
    // Waits for the name check, so Cancel is pressed while a save would be possible.
    ASSERT_TRUE (pump_until ([&] { return DialogAccess::save_button (*dialog).isEnabled(); }));
    DialogAccess::cancel_button (*dialog).triggerClick();
    ASSERT_TRUE (pump_until ([] { return open_call_out_box() == nullptr; }));

    EXPECT_EQ (files_below (user_folder()), before);
    EXPECT_FLOAT_EQ (BarAccess::saved_tick (bar).getAlpha(), 0.0f);
}

TEST_F (PresetBar, SaveAfterTheBarIsDestroyedOnlyClosesTheBox)
{
    write_three_presets();
    QuorvaneAudioProcessor processor;
    auto bar = std::make_unique<Bar> (processor);
    const auto before = files_below (user_folder());

    auto* dialog = open_dialog_of (*bar);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (pump_until ([&] { return DialogAccess::save_button (*dialog).isEnabled(); }));

    // The editor closes while the box stays open.
    bar.reset();

    StreamCapture err (StreamCapture::Stream::err);
    // The save must close the box, write no file and print no failed assertion, even though the
    // bar is gone.
    DialogAccess::save_button (*dialog).triggerClick();
    ASSERT_TRUE (pump_until ([] { return open_call_out_box() == nullptr; }));
    EXPECT_EQ (files_below (user_folder()), before);
    EXPECT_EQ (err.text().find ("FAILED ASSERTION"), std::string::npos) << err.text();
}

//==============================================================================
TEST_F (PresetBar, TheEditorHoldsTheBarAlongItsTop)
{
    write_three_presets();
    // A prepared processor and its full editor, so the bar is tested in place.
    auto processor = prepared_processor();
    auto editor = create_editor (*processor);

    Bar* bar = nullptr;
    // The bar is found among the editor's direct children by its type.
    for (auto* child : editor->getChildren())
        if (auto* b = dynamic_cast<Bar*> (child))
            bar = b;
    ASSERT_NE (bar, nullptr);
    EXPECT_TRUE (bar->isVisible());

    // The bar spans the editor's top 40 pixels from the left edge, with the save button as at
    // width 824 in the layout test.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 0, 824, 40));
    EXPECT_EQ (BarAccess::save_button (*bar).getBounds(), juce::Rectangle<int> (792, 8, 24, 24));

    editor->setSize (1000, 500);
    // At an editor width of 1000 the bar is 952 wide.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 0, 952, 40));

    // The bar steps the editor's processor.
    BarAccess::next_button (*bar).triggerClick();
    EXPECT_TRUE (pump_until ([&] { return processor->getCurrentProgram() == 1; }));
}
