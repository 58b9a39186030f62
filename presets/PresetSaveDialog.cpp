/*
 * The save dialog: a name field that takes only letters, digits, space, "-", "_" and "/", up to
 * the filter's length limit, plus cancel and save buttons and a hint built with make_preset_label.
 * Each text change re-checks the name, and save is enabled only while the name is valid. Save
 * hands the text to the listener if it is still alive. Both buttons then close the enclosing
 * call-out box.
 */
#include "presets/PresetSaveDialog.h"

#include "vq_debugging/Logger.h"

namespace
{
    bool is_blank (juce::juce_wchar c)
    {
        // Blank means a space or code points 9 to 13: tab, line feed, vertical tab, form feed and
        // carriage return.
        return c == ' ' || (c >= 9 && c <= 13);
    }

    // Only blanks and tab to carriage return count: the proposed name is not
    // filtered and may hold other spaces, which are part of a name.
    bool is_blank_only (const juce::String& text)
    {
        // Empty text has no non-blank character, so it counts as blank only and is_valid_name
        // refuses it.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (! is_blank (*p))
                return false;

        return true;
    }
} // namespace

std::unique_ptr<juce::Label> make_preset_label (const juce::String& text, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> ("new label", juce::translate (text));
    label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setWantsKeyboardFocus (false);
    label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}

//==============================================================================
PresetNameFilter::PresetNameFilter()
    : juce::TextEditor::LengthAndCharacterRestriction (
          max_length, "/-_ abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
{
}

juce::String PresetNameFilter::filterNewText (juce::TextEditor& editor, const juce::String& new_input)
{
    // A "/" at the very start is refused, whether typed at caret 0 or over a selection that starts
    // there. Returning the selected text puts back what was already there. With no selection that
    // is nothing at all.
    if (new_input == "/" && (editor.getCaretPosition() == 0 || editor.getHighlightedRegion().getStart() == 0))
        return editor.getHighlightedText();

    // Everything else goes through the length limit and the allowed characters set in the
    // constructor.
    return juce::TextEditor::LengthAndCharacterRestriction::filterNewText (editor, new_input);
}

//==============================================================================
PresetSaveDialog::PresetSaveDialog (PresetSaveDialogListener* l, const juce::String& proposed_name)
    : listener (l), listener_alive (l)
{
    name_editor = std::make_unique<juce::TextEditor> ("new text editor");
    name_editor->setMultiLine (false);
    name_editor->setReturnKeyStartsNewLine (false);
    name_editor->setReadOnly (false);
    name_editor->setScrollbarsShown (true);
    name_editor->setCaretVisible (true);
    name_editor->setPopupMenuEnabled (true);
    name_editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xffdadada));
    name_editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x33ffffff));
    name_editor->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
    name_editor->setText ({}, false);
    addAndMakeVisible (*name_editor);

    cancel_button = std::make_unique<juce::TextButton> ("new button");
    cancel_button->setButtonText (juce::translate ("cancel"));
    cancel_button->addListener (this);
    addAndMakeVisible (*cancel_button);
    cancel_button->setBounds (8, 96, 150, 24);

    save_button = std::make_unique<juce::TextButton> ("new button");
    save_button->setButtonText (juce::translate ("save"));
    save_button->addListener (this);
    save_button->setEnabled (false);
    addAndMakeVisible (*save_button);

    hint_label = make_preset_label ("You can use slashes \"/\" to put presets into subfolders. "
                                    "For example \"Rozuvezavo/Cowbell/Phattness\". "
                                    "If you use the same name as a factory preset, yours will be used.",
                                    juce::Justification::topLeft);
    hint_label->setColour (juce::Label::textColourId, juce::Colour (0xff808080));
    addAndMakeVisible (*hint_label);

    setSize (320, 128);

    // True hands ownership of the filter to the editor.
    name_editor->setInputFilter (new PresetNameFilter(), true);

    // The change message comes through the message loop, so the proposed name
    // is checked once the dialog is up.
    name_editor->addListener (this);
    name_editor->setText (proposed_name, true);

    // Save stays off until textEditorTextChanged finds the proposed or edited name valid.
    save_button->setEnabled (false);
}

PresetSaveDialog::~PresetSaveDialog()
{
    name_editor.reset();
    cancel_button.reset();
    save_button.reset();
    hint_label.reset();
}

void PresetSaveDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff242424));
}

void PresetSaveDialog::resized()
{
    const int w = getWidth();

    // Cancel keeps the fixed place set in the constructor, and only save follows the width. At the
    // 320 px set by the constructor, save spans x 162 to 312, keeping an 8 px right margin.
    hint_label->setBounds (8, 8, w - 16, 48);
    name_editor->setBounds (8, 64, w - 16, 24);
    save_button->setBounds (w - 158, 96, 150, 24);
}

bool PresetSaveDialog::is_valid_name (const juce::String& name)
{
    // For example "a//b", "/a", "a/" and "   " are refused, while "Drums/Kick 2" passes.
    return ! name.contains ("//")
        && ! name.startsWith ("/")
        && ! name.endsWith ("/")
        && ! is_blank_only (name);
}

void PresetSaveDialog::textEditorTextChanged (juce::TextEditor& editor)
{
    // Also runs for the proposed name, once its change message arrives after construction.
    save_button->setEnabled (is_valid_name (editor.getText()));
}

void PresetSaveDialog::buttonClicked (juce::Button* button)
{
    if (button == cancel_button.get())
    {
        dismiss_call_out_box();
    }
    else if (button == save_button.get())
    {
        VQ_ASSERT (listener);

        // A listener that was given but has gone since (the editor closed
        // while the box was open) is not called.
        if (listener != nullptr && listener_alive.get() != nullptr)
            listener->preset_save_requested (name_editor->getText());

        dismiss_call_out_box();
    }
}

void PresetSaveDialog::dismiss_call_out_box()
{
    // When the dialog is not inside a call-out box, nothing is dismissed.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
