/*
 * Tests how the processor offers presets to the host as programs. With no presets there is one
 * program, "init", that changes no parameter; otherwise each listed preset is a program, and
 * choosing one loads its values. An index out of range prints assertion reports and changes
 * neither the values nor the current program. A preset that is not XML still becomes current but
 * raises a "Failed to load state" box, while a preset deleted after listing changes nothing and
 * reports nothing. Preset files whose names are not UTF-8 are neither programs nor menu items, and
 * menu item IDs are the program index plus one.
 */
#include "PluginProcessor.h"
#include "presets/PresetManager.h"
#include "support/ProcessorFixtures.h"
#include "support/ReportServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace quorvane_test;

TEST (Programs, WithoutPresetsThereIsOneProgramNamedInitThatChangesNothing)
{
    QuorvaneAudioProcessor p;
    // Set away from its default first, so any reset done by choosing "init" would show.
    set_value (p, "maxDb", -33.0f);

    StreamCapture err (StreamCapture::Stream::err);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "init");

    p.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (value_of (p, "maxDb"), -33.0f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (err.text().find ("FAILED ASSERTION"), std::string::npos) << err.text();
}

TEST (Programs, EachPresetIsAProgramAndChoosingOneLoadsIt)
{
    // Each preset is written with its name and a maxDb value, so the loaded value tells which one
    // was chosen.
    write_user_presets ({ { "A", -20.0f }, { "B", -30.0f }, { "C", -40.0f } });

    QuorvaneAudioProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 3);
    EXPECT_EQ (p.getProgramName (0), "A");
    EXPECT_EQ (p.getProgramName (2), "C");

    p.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (value_of (p, "maxDb"), -30.0f);
    EXPECT_EQ (p.getCurrentProgram(), 1);

    StreamCapture err (StreamCapture::Stream::err);
    // An index equal to the count trips two assertions in setCurrentProgram, one against
    // getNumPrograms and one against the preset list; the value and the current program both stay
    // as they were.
    p.setCurrentProgram (3);
    EXPECT_NE (err.text().find ("expression:index < getNumPrograms()\n"), std::string::npos);
    EXPECT_NE (err.text().find ("expression:index < presets.size()\n"), std::string::npos);
    EXPECT_NE (err.text().find ("function: setCurrentProgram\n"), std::string::npos);
    EXPECT_FLOAT_EQ (value_of (p, "maxDb"), -30.0f);
    EXPECT_EQ (p.getCurrentProgram(), 1);

    // The capture is still running, so this report is appended to the earlier ones.
    p.setCurrentProgram (-1);
    EXPECT_NE (err.text().find ("expression:index >= 0\n"), std::string::npos);
    EXPECT_EQ (p.getCurrentProgram(), 1);

    // An index out of range yields an empty name and an assertion report from getProgramName.
    EXPECT_EQ (p.getProgramName (7), "");
    EXPECT_NE (err.text().find ("function: getProgramName\n"), std::string::npos);
}

TEST (Programs, APresetThatIsNotXmlWarnsAndStillBecomesCurrent)
{
    const auto folder = PresetManager::getInstance()->get_presets_folder (false);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Broken.preset").replaceWithText ("this is no state"));
    write_user_presets ({ { "Fine", -25.0f } });

    QuorvaneAudioProcessor p;
    // The broken file is listed before "Fine", so it is program 0.
    ASSERT_EQ (p.getProgramName (0), "Broken");
    set_value (p, "maxDb", -50.0f);

    // The program becomes current although no value changes; the warning box appears only once the
    // message loop runs, so it is waited for and then dismissed.
    p.setCurrentProgram (0);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (value_of (p, "maxDb"), -50.0f);
    EXPECT_TRUE (pump_until ([] { return alert_windows_titled ("Failed to load state").size() == 1; }));
    dismiss_alert_windows();
}

TEST (Programs, AStateLoadDoesNotChangeTheCurrentProgram)
{
    write_user_presets ({ { "A", -20.0f }, { "B", -30.0f } });

    QuorvaneAudioProcessor p;
    p.setCurrentProgram (1);
    const auto state = state_of (p);

    QuorvaneAudioProcessor restored;
    // A fresh instance gets the values saved while B was current, yet its current program stays 0.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (value_of (restored, "maxDb"), -30.0f);
}

TEST (Programs, APresetDeletedBetweenListingAndLoadingChangesNothing)
{
    write_user_presets ({ { "A", -20.0f }, { "B", -30.0f } });

    QuorvaneAudioProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 2);
    p.setCurrentProgram (0);
    set_value (p, "maxDb", -45.0f);
    const auto before = state_of (p);

    // Gone after the list was taken; the list still names it for a second.
    ASSERT_TRUE (PresetManager::getInstance()->get_presets_folder (false).getChildFile ("B.preset").deleteFile());

    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);
    // Loading the missing file must change no state, print nothing to either stream, and queue no
    // warning box, as checked once the message queue is drained.
    p.setCurrentProgram (1);

    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (state_of (p), before);
    EXPECT_EQ (err.text(), "");
    EXPECT_TRUE (drain_message_queue());
    EXPECT_TRUE (alert_windows_titled ("Failed to load state").isEmpty());
    EXPECT_EQ (log.text(), "");
}

namespace
{
/** Writes a preset file whose name is the raw bytes given, not UTF-8 text. */
void write_raw_named_preset (const std::string& relative)
{
    const auto folder = PresetManager::getInstance()->get_presets_folder (false);
    // The path is joined as raw bytes, so the name reaches the file system unchanged.
    const auto path = std::string (folder.getFullPathName().toRawUTF8()) + "/" + relative;
    const auto slash = path.rfind ('/');
    // The shell creates any subfolder the name includes; an ASSERT failing here returns from this
    // function only.
    ASSERT_EQ (std::system (("mkdir -p '" + path.substr (0, slash) + "'").c_str()), 0);
    std::FILE* f = std::fopen (path.c_str(), "wb");
    ASSERT_NE (f, nullptr) << path;
    std::fputs ("<QuorvaneState/>", f);
    std::fclose (f);
}

/** The (item ID, full name) pairs the menu offers, sub-menus walked. */
void collect_menu_items (const juce::PopupMenu& menu, const juce::String& prefix, std::vector<std::pair<int, juce::String>>& items)
{
    // Sub-menu texts become path prefixes such as "Live/", so full names compare with program
    // names. Items with ID 0, such as separators, and disabled items are skipped.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            collect_menu_items (*item.subMenu, prefix + item.text + "/", items);
        else if (item.isEnabled && item.itemID != 0)
            items.emplace_back (item.itemID, prefix + item.text);
    }
}
} // namespace

TEST (Programs, PresetNamesThatAreNotUtf8AreNoProgramsAndTheMenuAgreesWithTheHost)
{
    write_user_presets ({ { "A", -20.0f }, { "Live/B", -30.0f }, { "C", -40.0f } });
    // Three file names the test treats as not UTF-8, one of them inside the Live subfolder.
    for (const auto* raw : { "Bad\xe1\xa0-3dB.preset", "Live/\xff\xfe.preset", "\xc0\xaf.preset" })
        write_raw_named_preset (raw);

    QuorvaneAudioProcessor p;
    // Only the three valid presets count as programs.
    ASSERT_EQ (p.getNumPrograms(), 3);

    // Each program the host lists is one the menu offers under the same ID,
    // and choosing it loads its preset.
    std::vector<std::pair<int, juce::String>> items;
    collect_menu_items (PresetManager::build_preset_menu (PresetManager::getInstance()->list_presets()), {}, items);
    ASSERT_EQ (items.size(), 3u);

    const std::map<juce::String, float> expected_max_db { { "A", -20.0f }, { "Live/B", -30.0f }, { "C", -40.0f } };
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        // Item IDs start at 1 because a menu result of 0 means nothing was chosen, so program i is
        // item i + 1.
        EXPECT_EQ (items[(size_t) i].first, i + 1);
        EXPECT_EQ (items[(size_t) i].second, p.getProgramName (i));

        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        // Looking the name up in the map keeps the value check independent of the listing order.
        ASSERT_EQ (expected_max_db.count (p.getProgramName (i)), 1u) << p.getProgramName (i);
        EXPECT_FLOAT_EQ (value_of (p, "maxDb"), expected_max_db.at (p.getProgramName (i))) << p.getProgramName (i);
    }
}
