// The preset menu built from whatever names the preset folders hold.
#include "FuzzSupport.h"

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace
{
    quorvane_fuzz::SandboxCleanup cleanup;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    quorvane_fuzz::sandbox();
    quorvane_fuzz::initialise_framework();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quorvane_fuzz::current_input().replaceAll (data, size);
    // One name a line, as the sorted list of the store would hand them over.
    juce::String text;
    if (! quorvane_fuzz::as_text (data, size, text))
        return 0;
    juce::StringArray names;
    names.addLines (text);
    names.sort (true);

    const auto menu = PresetManager::build_preset_menu (names);

    // Every item picks one name of the list, and no name is offered twice.
    std::set<int> seen;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // A list without a name shows one disabled "No Presets" item.
        if (item.subMenu != nullptr || item.isSeparator || item.itemID == 0 || ! item.isEnabled)
            continue;
        if (item.itemID < 1 || item.itemID > names.size())
            quorvane_fuzz::fail ("a menu item names no preset of the list");
        if (! seen.insert (item.itemID).second)
            quorvane_fuzz::fail ("a menu offers one preset twice");
    }

    return 0;
}
