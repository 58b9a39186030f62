#pragma once

#include "PluginProcessor.h"
#include "presets/PresetSaveDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The strip along the top of the editor: the current program's name, steps
    to the previous and next program, the preset menu, and saving the current
    settings as a new preset with a green tick that fades out after a save. */
class PluginPresetComponent : public juce::Component,
                              public juce::Button::Listener,
                              public PresetSaveDialogListener,
                              public juce::Timer
{
public:
    explicit PluginPresetComponent (QuorvaneAudioProcessor& processor);
    ~PluginPresetComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    /** Saves the processor's state under the name; a tick on success, a
        warning box naming the preset on failure. */
    void preset_save_requested (const juce::String& name) override;

    /** The preset menu closed with the item returnValue (0: nothing chosen). */
    static void menuCallback (int returnValue, PluginPresetComponent* This);

    /** The button's normal, mouse-over and pressed images: the drawable in
        grey at three opacities. */
    static void set_button_images (juce::DrawableButton& button, const juce::Drawable& drawable);

    /** Fills every path of the drawable, at any depth, with the colour. */
    static void recolour_drawable (juce::Drawable& drawable, juce::Colour colour);

private:
    friend struct PresetBarTestAccess;

    /** The name of the program's preset as the bar shows and proposes it:
        empty while there are no presets. */
    juce::String preset_name_of (int program);

    juce::PopupMenu make_preset_menu();

    QuorvaneAudioProcessor& processor;

    std::unique_ptr<juce::Drawable> next_image;
    std::unique_ptr<juce::Drawable> previous_image;
    std::unique_ptr<juce::Drawable> menu_image;
    std::unique_ptr<juce::Drawable> save_image;

    int shown_program = -1;

    std::unique_ptr<juce::Label> name_label;
    std::unique_ptr<juce::DrawableButton> previous_button;
    std::unique_ptr<juce::DrawableButton> next_button;
    std::unique_ptr<juce::DrawableButton> menu_button;
    std::unique_ptr<juce::DrawableButton> save_button;
    std::unique_ptr<juce::Label> title_label;
    std::unique_ptr<juce::DrawablePath> saved_tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetComponent)
};
