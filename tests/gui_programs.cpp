#include "PluginProcessor.h"
#include "presets/PresetManager.h"
#include "support/ProcessorFixtures.h"
#include "support/ReportServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane_test;

TEST (Programs, WithoutPresetsThereIsOneProgramNamedInitThatChangesNothing)
{
    QuorvaneAudioProcessor p;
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
    write_user_presets ({ { "A", -20.0f }, { "B", -30.0f }, { "C", -40.0f } });

    QuorvaneAudioProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 3);
    EXPECT_EQ (p.getProgramName (0), "A");
    EXPECT_EQ (p.getProgramName (2), "C");

    p.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (value_of (p, "maxDb"), -30.0f);
    EXPECT_EQ (p.getCurrentProgram(), 1);

    StreamCapture err (StreamCapture::Stream::err);
    p.setCurrentProgram (3);
    EXPECT_NE (err.text().find ("expression:index < getNumPrograms()\n"), std::string::npos);
    EXPECT_NE (err.text().find ("expression:index < presets.size()\n"), std::string::npos);
    EXPECT_NE (err.text().find ("function: setCurrentProgram\n"), std::string::npos);
    EXPECT_FLOAT_EQ (value_of (p, "maxDb"), -30.0f);
    EXPECT_EQ (p.getCurrentProgram(), 1);

    p.setCurrentProgram (-1);
    EXPECT_NE (err.text().find ("expression:index >= 0\n"), std::string::npos);
    EXPECT_EQ (p.getCurrentProgram(), 1);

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
    ASSERT_EQ (p.getProgramName (0), "Broken");
    set_value (p, "maxDb", -50.0f);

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
    p.setCurrentProgram (1);

    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (state_of (p), before);
    EXPECT_EQ (err.text(), "");
    EXPECT_TRUE (drain_message_queue());
    EXPECT_TRUE (alert_windows_titled ("Failed to load state").isEmpty());
    EXPECT_EQ (log.text(), "");
}
