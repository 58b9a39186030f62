#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Whoever receives the name typed into a PresetSaveDialog. */
class PresetSaveDialogListener
{
public:
    /** The user pressed "save"; the name is the field's whole text as typed. */
    virtual void preset_save_requested (const juce::String& name) = 0;

    virtual ~PresetSaveDialogListener() { masterReference.clear(); }

private:
    // The dialog outlives its opener when the editor closes while the call-out
    // box is still up; it holds a weak reference to notice that.
    juce::WeakReference<PresetSaveDialogListener>::Master masterReference;
    friend class juce::WeakReference<PresetSaveDialogListener>;
};

/** The name field's input filter: letters, digits, blank, "/", "-" and "_",
    at most 32 characters, and no lone slash typed at the start. */
class PresetNameFilter : public juce::TextEditor::LengthAndCharacterRestriction
{
public:
    PresetNameFilter();

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& new_input) override;

    static constexpr int max_length = 32;
};

/** The panel in which the user names the preset to save; shown in a call-out
    box, which owns it. Slashes in the name make sub-folders. */
class PresetSaveDialog : public juce::Component,
                         public juce::TextEditor::Listener,
                         public juce::Button::Listener
{
public:
    /** The listener may be null; the proposed name is put into the field
        unfiltered and checked once the message loop delivers its change. */
    PresetSaveDialog (PresetSaveDialogListener* listener, const juce::String& proposed_name);
    ~PresetSaveDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor& editor) override;
    void buttonClicked (juce::Button* button) override;

    /** Whether a name may be saved: no "//", no "/" at either end, not blank. */
    static bool is_valid_name (const juce::String& name);

private:
    friend struct PresetSaveDialogTestAccess;

    void dismiss_call_out_box();

    PresetSaveDialogListener* listener;
    juce::WeakReference<PresetSaveDialogListener> listener_alive;

    std::unique_ptr<juce::TextEditor> name_editor;
    std::unique_ptr<juce::TextButton> cancel_button;
    std::unique_ptr<juce::TextButton> save_button;
    std::unique_ptr<juce::Label> hint_label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveDialog)
};

/** A caption of the preset bar and the save dialog: font 15, plain, style
    "Regular", not editable, black editing text on a clear editing background. */
std::unique_ptr<juce::Label> make_preset_label (const juce::String& text, juce::Justification justification);
