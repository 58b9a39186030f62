// The preset menu built from whatever names the preset folders hold: each
// line of the input is the bytes of a preset file's path, in the factory and
// the user folder by turns, and the menu is built from the store's list.
#include "PresetStoreSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>

namespace
{
    // More files make no other menu, only a slower one.
    constexpr int max_files = 32;

    struct Folders
    {
        PresetManager& manager = quorvane_fuzz::preset_store();
        juce::File folders[2] { manager.get_presets_folder (true), manager.get_presets_folder (false) };
    };

    Folders& subject()
    {
        static Folders f;
        return f;
    }

    quorvane_fuzz::SandboxCleanup cleanup;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    subject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quorvane_fuzz::current_input().replaceAll (data, size);
    auto& s = subject();
    for (const auto& folder : s.folders)
        quorvane_fuzz::remove_tree (folder);

    const std::string input (reinterpret_cast<const char*> (data), size);
    size_t start = 0;
    for (int line = 0; line < max_files && start <= input.size(); ++line)
    {
        auto end = input.find ('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const auto relative = quorvane_fuzz::relative_path_of (input.substr (start, end - start));
        start = end + 1;
        if (! relative.empty())
            quorvane_fuzz::write_raw_file (s.folders[line % 2], relative + ".preset", "preset " + std::to_string (line));
    }

    const auto names = s.manager.list_presets();
    const auto menu = PresetManager::build_preset_menu (names);

    // Every item picks one name of the list, and no name is offered twice;
    // what an item picks opens.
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
        if (s.manager.load_preset (names[item.itemID - 1]).isEmpty())
            quorvane_fuzz::fail ("a menu item picks a preset that does not open");
    }

    return 0;
}
