/*
 * Tests how a preset menu is built from a list of names, with "/" splitting folders into
 * sub-menus. describe flattens a menu into a single string, so each parameterised case compares
 * the whole menu with one expected line. The cases also show that item IDs are 1-based positions
 * in the input list and that a later duplicate wins. Blank names are dropped, and an empty result
 * becomes a disabled "No Presets" item.
 */
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The menu as text: entries joined by " | ", an item as text#id, a sub-menu as
// text[...] (with #id when it has one), and markers for anything unusual.
std::string describe (const juce::PopupMenu& menu)
{
    std::string out;
    // Walks one level and recurses into each sub-menu, so the nesting of the string matches the
    // nesting of the menu.
    juce::PopupMenu::MenuItemIterator it (menu);

    while (it.next())
    {
        const auto& item = it.getItem();

        if (! out.empty())
            out += " | ";

        out += item.text.toStdString();

        if (item.subMenu != nullptr)
            out += "[" + describe (*item.subMenu) + "]";

        // Plain items always get their ID, while a sub-menu gets one only when it is non-zero; so
        // in "Bass[Deep#1 | Warm#2]" the folder Bass carries no ID.
        if (item.subMenu == nullptr || item.itemID != 0)
            out += "#" + std::to_string (item.itemID);

        if (! item.isEnabled)
            out += "!disabled";

        if (item.isTicked)
            out += "!ticked";

        if (item.isSeparator)
            out += "!separator";

        if (item.isSectionHeader)
            out += "!header";
    }

    return out;
}

struct MenuCase
{
    const char* label;
    std::vector<const char*> names;
    const char* expected;
};

// Lets gtest print a failing case by its label rather than as raw bytes.
void PrintTo (const MenuCase& c, std::ostream* os) { *os << c.label; }

class PresetMenu : public ::testing::TestWithParam<MenuCase>
{
};

TEST_P (PresetMenu, IsBuiltFromTheNames)
{
    juce::StringArray names;

    for (auto* name : GetParam().names)
        names.add (name);

    // In the first case, "Drums" is the third name, so it appears as #3.
    EXPECT_EQ (describe (PresetManager::build_preset_menu (names)), GetParam().expected);
}

// The last argument names each test after its label, so every label must be unique and usable as a
// test name.
INSTANTIATE_TEST_SUITE_P (
    Cases, PresetMenu,
    ::testing::Values (
        MenuCase { "folder_then_item", { "Bass/Deep", "Bass/Warm", "Drums" }, "Bass[Deep#1 | Warm#2] | Drums#3" },
        MenuCase { "folder_and_preset_share_a_name", { "a", "a/x" }, "a[x#2] | a#1" },
        MenuCase { "upper_case_comes_first", { "a", "B" }, "B#2 | a#1" },
        MenuCase { "tree_order_is_case_sensitive", { "b", "B", "a", "A" }, "A#4 | B#2 | a#3 | b#1" },
        MenuCase { "blank_sorts_after_the_shorter_part", { "a b", "a/x" }, "a[x#2] | a b#1" },
        MenuCase { "empty_list", {}, "No Presets#1!disabled" },
        MenuCase { "only_the_empty_name", { "" }, "No Presets#1!disabled" },
        MenuCase { "only_blank_names", { "  ", "\t\r\n" }, "No Presets#1!disabled" },
        MenuCase { "empty_name_among_others", { "", "x" }, "x#2" },
        MenuCase { "blanks_around_parts", { "  Bass / Deep  " }, "Bass[Deep#1]" },
        MenuCase { "same_node_twice_later_id", { "Bass/Deep", "Bass/ Deep" }, "Bass[Deep#2]" },
        MenuCase { "empty_parts_stay", { "a//b" }, "a[[b#1]]" },
        MenuCase { "three_levels", { "x/y/z", "x/y", "x" }, "x[y[z#1] | y#2] | x#3" },
        MenuCase { "deeper_folders_share_nodes", { "A/B/c", "A/B/d", "A/e" }, "A[B[c#1 | d#2] | e#3]" }),
    [] (const ::testing::TestParamInfo<MenuCase>& info) { return std::string (info.param.label); });

TEST (PresetMenuLevel, TellsWhetherAnythingWasAdded)
{
    PresetMenuNode root;
    EXPECT_FALSE (PresetManager::build_menu_level (root).second);

    // A folder with nothing below that is a preset adds nothing.
    root.children["empty"].name = "empty";
    auto level = PresetManager::build_menu_level (root);
    EXPECT_FALSE (level.second);
    EXPECT_EQ (level.first.getNumItems(), 0);

    // Reuses the "empty" folder from above, so the only change between the two builds is a preset
    // below it.
    auto& preset = root.children["empty"].children["p"];
    preset.name = "p";
    preset.is_preset = true;
    // The expected "p#7" shows that the menu uses the node's stored ID rather than a position.
    preset.item_id = 7;
    level = PresetManager::build_menu_level (root);
    EXPECT_TRUE (level.second);
    EXPECT_EQ (describe (level.first), "empty[p#7]");
}
} // namespace
