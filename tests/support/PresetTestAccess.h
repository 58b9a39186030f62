#pragma once

#include "presets/PluginPresetComponent.h"
#include "presets/PresetSaveDialog.h"

/** Reaches the save dialog's private children. Header only. */
struct PresetSaveDialogTestAccess
{
    static juce::TextEditor& name_editor (PresetSaveDialog& d) { return *d.name_editor; }
    static juce::TextButton& cancel_button (PresetSaveDialog& d) { return *d.cancel_button; }
    static juce::TextButton& save_button (PresetSaveDialog& d) { return *d.save_button; }
    static juce::Label& hint_label (PresetSaveDialog& d) { return *d.hint_label; }
};

/** Reaches the preset bar's private children. Header only. */
struct PresetBarTestAccess
{
    using Bar = PluginPresetComponent;

    static juce::Label& name_label (Bar& b) { return *b.name_label; }
    static juce::Label& title_label (Bar& b) { return *b.title_label; }
    static juce::DrawableButton& previous_button (Bar& b) { return *b.previous_button; }
    static juce::DrawableButton& next_button (Bar& b) { return *b.next_button; }
    static juce::DrawableButton& menu_button (Bar& b) { return *b.menu_button; }
    static juce::DrawableButton& save_button (Bar& b) { return *b.save_button; }
    static juce::DrawablePath& saved_tick (Bar& b) { return *b.saved_tick; }
    static juce::PopupMenu preset_menu (Bar& b) { return b.make_preset_menu(); }
};

namespace quorvane_test
{
/** The call-out box on the desktop, if one is open. */
inline juce::CallOutBox* open_call_out_box()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}

/** The save dialog inside the open call-out box, if there is one. */
inline PresetSaveDialog* open_save_dialog()
{
    if (auto* box = open_call_out_box())
        for (auto* child : box->getChildren())
            if (auto* dialog = dynamic_cast<PresetSaveDialog*> (child))
                return dialog;

    return nullptr;
}
} // namespace quorvane_test
