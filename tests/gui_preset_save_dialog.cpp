/*
 * Tests the preset save dialog's child components, texts, colours and layout, its background fill,
 * how the name field filters input and turns "save" on and off, and what each button does once the
 * dialog sits in a call-out box. Input is replayed as a list of actions (typed keys, clipboard
 * pastes, caret or selection moves), applied to the name editor in order. The message loop is then
 * pumped so the dialog's change handling runs before anything is checked. The button tests launch
 * the dialog asynchronously, wait until save is enabled, click, and pump until no call-out box is
 * open. A recording listener collects the names handed on, and standard error is captured to look
 * for assertion reports.
 */
#include "presets/PresetSaveDialog.h"
#include "support/PresetTestAccess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

using namespace quorvane_test;
using Access = PresetSaveDialogTestAccess;

namespace
{
    // Keeps every name passed to preset_save_requested, in order, so a test can check that save
    // hands on exactly one name and cancel hands on none.
    struct RecordingListener : PresetSaveDialogListener
    {
        void preset_save_requested (const juce::String& name) override { names.add (name); }
        juce::StringArray names;
    };

    // What the user does to the field, in order.
    struct Type { juce::String text; };           // key by key
    // A paste overwrites whatever the system clipboard held before the test.
    struct Paste { juce::String text; };          // through the clipboard
    struct Select { int start, end; };            // caret at end when start == end
    using Action = std::variant<Type, Paste, Select>;

    // Sends each character as its own unmodified KeyPress through keyPressed, so the editor's
    // input filter and length limit judge it one character at a time, as for real typing.
    void type (juce::TextEditor& editor, const juce::String& text)
    {
        for (auto c : text)
            editor.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }

    // Exactly one branch runs, chosen by the alternative the variant holds.
    void apply (juce::TextEditor& editor, const Action& action)
    {
        if (auto* t = std::get_if<Type> (&action))
        {
            type (editor, t->text);
        }
        else if (auto* p = std::get_if<Paste> (&action))
        {
            // The whole text arrives in one insertion at the caret or over the selection, so a
            // filter sees a paste differently from typed keys, e.g. a leading slash.
            juce::SystemClipboard::copyTextToClipboard (p->text);
            editor.paste();
        }
        else if (auto* s = std::get_if<Select> (&action))
        {
            // Equal ends only move the caret; otherwise the range [start, end) is highlighted and
            // the next Type or Paste replaces it, e.g. Select { 4, 6 } then "ab" on 32 x's gives
            // "xxxxab" followed by 26 x's.
            if (s->start == s->end)
                editor.setCaretPosition (s->start);
            else
                editor.setHighlightedRegion ({ s->start, s->end });
        }
    }

    /** A dialog inside a call-out box of its own on the desktop, as the bar
        opens it. */
    PresetSaveDialog& launch_dialog (PresetSaveDialogListener* listener, const juce::String& proposed)
    {
        // The call-out box takes ownership of the dialog, so the returned reference is only usable
        // while the box is open.
        auto dialog = std::make_unique<PresetSaveDialog> (listener, proposed);
        auto& shown = *dialog;
        // Passing no parent puts the box on the desktop, pointing at a 24 by 24 area near the top
        // left.
        juce::CallOutBox::launchAsynchronously (std::move (dialog), { 300, 20, 24, 24 }, nullptr);
        return shown;
    }

    void click_and_wait_for_the_box_to_close (juce::Button& button)
    {
        // EXPECT rather than ASSERT, so a box that never closes fails the test but the checks that
        // follow still run.
        button.triggerClick();
        EXPECT_TRUE (pump_until ([] { return open_call_out_box() == nullptr; }));
    }

    // Exactly the length limit the filtering cases probe: a 33rd character typed or pasted is
    // dropped.
    const juce::String thirty_two = juce::String::repeatedString ("x", 32);
} // namespace

TEST (PresetSaveDialog, ChildrenTextsAndLayout)
{
    PresetSaveDialog dialog (nullptr, {});
    EXPECT_EQ (dialog.getWidth(), 320);
    EXPECT_EQ (dialog.getHeight(), 128);

    auto& hint = Access::hint_label (dialog);
    EXPECT_EQ (hint.getText(), "You can use slashes \"/\" to put presets into subfolders. For example "
                               "\"Rozuvezavo/Cowbell/Phattness\". If you use the same name as a factory preset, "
                               "yours will be used.");
    EXPECT_EQ (hint.getJustificationType(), juce::Justification::topLeft);
    EXPECT_EQ (hint.findColour (juce::Label::textColourId), juce::Colour (0xff808080));
    EXPECT_FALSE (hint.isEditableOnSingleClick() || hint.isEditableOnDoubleClick());
    EXPECT_EQ (Access::cancel_button (dialog).getButtonText(), "cancel");
    EXPECT_EQ (Access::save_button (dialog).getButtonText(), "save");
    EXPECT_FALSE (Access::save_button (dialog).isEnabled());

    auto& editor = Access::name_editor (dialog);
    EXPECT_EQ (editor.getName(), "new text editor");
    EXPECT_FALSE (editor.isMultiLine());
    EXPECT_FALSE (editor.isReadOnly());
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colour (0xffdadada));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x33ffffff));

    // At 320 by 128 there is an 8-pixel margin on every side, and the two 150-wide buttons are 4
    // pixels apart: 8 + 150 + 4 = 162.
    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        { &hint, { 8, 8, 304, 48 } },
        { &editor, { 8, 64, 304, 24 } },
        { &Access::cancel_button (dialog), { 8, 96, 150, 24 } },
        { &Access::save_button (dialog), { 162, 96, 150, 24 } },
    };
    for (auto& [child, bounds] : layout)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // Wider: the hint, the field and "save" follow the right edge, "cancel" stays.
    dialog.setSize (400, 128);
    // At 400 wide the hint and field stretch to 400 - 2 * 8 = 384, and save moves to 400 - 8 - 150
    // = 242.
    EXPECT_EQ (hint.getBounds(), juce::Rectangle<int> (8, 8, 384, 48));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (8, 64, 384, 24));
    EXPECT_EQ (Access::save_button (dialog).getBounds(), juce::Rectangle<int> (242, 96, 150, 24));
    EXPECT_EQ (Access::cancel_button (dialog).getBounds(), juce::Rectangle<int> (8, 96, 150, 24));
}

TEST (PresetSaveDialog, PaintsItsBackgroundDarkGrey)
{
    PresetSaveDialog dialog (nullptr, {});
    // The image starts cleared to transparent, so any pixel the paint misses would not read as the
    // expected grey.
    juce::Image image (juce::Image::ARGB, 320, 128, true);
    {
        juce::Graphics g (image);
        // Painting straight into an image works without the dialog being on screen.
        dialog.paint (g);
    }

    // Two opposite corners and the centre, so a fill that covers only part of the area fails.
    for (auto [x, y] : { std::pair { 0, 0 }, { 160, 60 }, { 319, 127 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colour (0xff242424)) << x << ", " << y;
}

TEST (PresetSaveDialog, TheNameIsFilteredAsTypedAndCheckedOnEveryChange)
{
    struct Case
    {
        const char* label;
        juce::String proposed;
        std::vector<Action> actions;
        juce::String text;
        bool save_enabled;
    };

    // As these cases show, a name enables save when it is not blank, neither starts nor ends with
    // a slash and has no empty segment. Typed or pasted characters other than letters, digits,
    // blanks, hyphens, underscores and slashes are dropped, and so is the non-ASCII letter. A
    // proposed name is neither filtered nor cut to 32. A pasted "/x" keeps its slash, while a
    // slash typed at the start is refused even over a selection. Pasting 32 x's after "abc" keeps
    // only 29 of them.
    const Case cases[] = {
        { "proposed Bass/Deep", "Bass/Deep", {}, "Bass/Deep", true },
        { "proposed empty", "", {}, "", false },
        { "proposed empty, then a name typed", "", { Type { "Kick" } }, "Kick", true },
        { "a slash typed into the empty field", "", { Type { "/" } }, "", false },
        { "a, then a slash", "", { Type { "a/" } }, "a/", false },
        { "a, a slash, b", "", { Type { "a/b" } }, "a/b", true },
        { "a//b typed", "", { Type { "a//b" } }, "a//b", false },
        { "a//b proposed", "a//b", {}, "a//b", false },
        { "/a proposed", "/a", {}, "/a", false },
        { "a/ proposed", "a/", {}, "a/", false },
        { "blanks typed", "", { Type { "   " } }, "   ", false },
        { "blanks and a tab proposed", " \t ", {}, " \t ", false },
        { "a/b proposed", "a/b", {}, "a/b", true },
        { "My Preset typed", "", { Type { "My Preset" } }, "My Preset", true },
        { "a 33rd character typed", "", { Type { thirty_two + "y" } }, thirty_two, true },
        { "a 33rd character pasted", "", { Type { "abc" }, Paste { thirty_two } }, "abc" + thirty_two.substring (3), true },
        { "32 characters, two selected and replaced", thirty_two, { Select { 4, 6 }, Type { "ab" } },
          "xxxxab" + thirty_two.substring (6), true },
        { "a proposed name longer than 32 stays", thirty_two + "zz", {}, thirty_two + "zz", true },
        { "dropped characters typed", "", { Type { "a.b,c!d" } }, "abcd", true },
        { "dropped characters pasted", "", { Paste { juce::String::fromUTF8 ("Mix.2, L\xc3\xa4uft/OK") } }, "Mix2 Luft/OK", true },
        { "/x pasted at the start", "", { Paste { "/x" } }, "/x", false },
        { "a slash typed at the start of a name", "abc", { Select { 0, 0 }, Type { "/" } }, "abc", true },
        { "a slash typed over a selection at the start", "abc", { Select { 0, 2 }, Type { "/" } }, "abc", true },
        { "a slash typed inside a name", "ab", { Select { 1, 1 }, Type { "/" } }, "a/b", true },
        { "hyphen, underscore and digits", "", { Type { "Lead-2_b" } }, "Lead-2_b", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A fresh dialog per case, so no field text or button state carries over.
        PresetSaveDialog dialog (nullptr, c.proposed);
        auto& editor = Access::name_editor (dialog);
        auto& save = Access::save_button (dialog);

        // The proposed name is checked once the message loop delivers its change.
        EXPECT_FALSE (save.isEnabled());
        // Lets the change queued for the proposed name reach the dialog before any action is
        // applied.
        pump_messages (20);

        for (const auto& action : c.actions)
            apply (editor, action);

        // The actions' changes are likewise checked only once the loop has run.
        pump_messages (20);
        EXPECT_EQ (editor.getText(), c.text);
        EXPECT_EQ (save.isEnabled(), c.save_enabled);
    }
}

TEST (PresetSaveDialog, SaveHandsTheNameAsTypedToTheListenerAndCloses)
{
    RecordingListener listener;
    // The pump below waits until the asynchronously shown dialog has checked the proposed name.
    auto& dialog = launch_dialog (&listener, "Bass/Deep");
    ASSERT_TRUE (pump_until ([&] { return Access::save_button (dialog).isEnabled(); }));

    auto& editor = Access::name_editor (dialog);
    // Moves the caret to the end, so " Sub " is appended rather than inserted wherever the caret
    // happened to be.
    editor.setCaretPosition (editor.getTotalNumChars());
    type (editor, " Sub ");
    pump_messages (20);

    // Captured from here on, so only what the click prints is checked.
    StreamCapture err (StreamCapture::Stream::err);
    click_and_wait_for_the_box_to_close (Access::save_button (dialog));
    // The name is handed on exactly as typed, with its trailing blank untrimmed.
    EXPECT_EQ (listener.names, juce::StringArray ("Bass/Deep Sub "));
    EXPECT_EQ (err.text().find ("FAILED ASSERTION"), std::string::npos) << err.text();
}

TEST (PresetSaveDialog, CancelClosesTheBoxAndHandsNothingOn)
{
    RecordingListener listener;
    auto& dialog = launch_dialog (&listener, "Bass/Deep");
    ASSERT_TRUE (pump_until ([&] { return Access::save_button (dialog).isEnabled(); }));

    click_and_wait_for_the_box_to_close (Access::cancel_button (dialog));
    EXPECT_TRUE (listener.names.isEmpty());
}

// Without a listener, save still closes the box but prints an assertion report for the expression
// "listener" in buttonClicked.
TEST (PresetSaveDialog, SaveWithoutAListenerReportsItAndCloses)
{
    auto& dialog = launch_dialog (nullptr, "Name");
    ASSERT_TRUE (pump_until ([&] { return Access::save_button (dialog).isEnabled(); }));

    StreamCapture err (StreamCapture::Stream::err);
    click_and_wait_for_the_box_to_close (Access::save_button (dialog));
    EXPECT_NE (err.text().find ("expression:listener\n"), std::string::npos) << err.text();
    EXPECT_NE (err.text().find ("function: buttonClicked\n"), std::string::npos) << err.text();
}

TEST (PresetSaveDialog, SaveAfterTheListenerIsGoneOnlyCloses)
{
    auto listener = std::make_unique<RecordingListener>();
    auto& dialog = launch_dialog (listener.get(), "Name");
    ASSERT_TRUE (pump_until ([&] { return Access::save_button (dialog).isEnabled(); }));

    // Deletes the listener while the dialog is still open; the click afterwards must only close
    // the box, with no failed assertion printed.
    listener.reset();

    StreamCapture err (StreamCapture::Stream::err);
    click_and_wait_for_the_box_to_close (Access::save_button (dialog));
    EXPECT_EQ (err.text().find ("FAILED ASSERTION"), std::string::npos) << err.text();
}
