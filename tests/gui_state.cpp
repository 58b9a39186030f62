#include "PluginProcessor.h"
#include "support/ProcessorFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane_test;

namespace
{
    const char* const all_ids[] = { "blockSize", "refresh", "average", "minDb", "maxDb", "c0", "c1", "graph",
                                    "range", "channel", "peaks", "logBase", "spectro", "instanceId" };

    std::map<juce::String, float> values_of (QuorvaneAudioProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* id : all_ids)
            values[id] = value_of (p, id);
        return values;
    }

    void load (QuorvaneAudioProcessor& p, const juce::String& text)
    {
        p.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }
}

TEST (State, RoundTripRestoresEveryParameterAndKeepsTheSlot)
{
    QuorvaneAudioProcessor saver;
    saver.prepareToPlay (48000.0, 512);
    ASSERT_EQ (saver.get_instance_slot(), 0);

    const std::pair<const char*, float> changes[] = {
        { "blockSize", 13 }, { "refresh", 123.5f }, { "average", 6 }, { "minDb", -150.25f }, { "maxDb", 3.5f },
        { "c0", 0 }, { "c1", 1 }, { "graph", 0 }, { "range", 0 }, { "channel", 1 }, { "peaks", 1 },
        { "logBase", 0 }, { "spectro", 1 },
    };
    for (auto& [id, value] : changes)
        set_value (saver, id, value);

    const auto state = state_of (saver);
    const auto saved = values_of (saver);
    EXPECT_EQ (saved.at ("instanceId"), 0.0f);

    // Back into the same instance: every value, same slot.
    for (auto& [id, value] : changes)
        set_value (saver, id, 0.0f);
    saver.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (values_of (saver), saved);
    EXPECT_EQ (saver.get_instance_slot(), 0);

    // Into another instance: every value; it takes a slot of its own.
    QuorvaneAudioProcessor loader;
    loader.setStateInformation (state.getData(), (int) state.getSize());
    auto loaded = values_of (loader);
    for (auto* id : all_ids)
        if (juce::String (id) != "instanceId")
            EXPECT_FLOAT_EQ (loaded.at (id), saved.at (id)) << id;
    EXPECT_EQ (loader.get_instance_slot(), 1);
}

TEST (State, TheDefaultDocumentHasExactlyTheseBytes)
{
    QuorvaneAudioProcessor processor;
    const auto state = state_of (processor);

    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<QuorvaneState>\r\n"
        "  <PARAM id=\"average\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"blockSize\" value=\"11.0\"/>\r\n"
        "  <PARAM id=\"c0\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"c1\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"channel\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"graph\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"instanceId\" value=\"-1.0\"/>\r\n"
        "  <PARAM id=\"logBase\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"maxDb\" value=\"-12.0\"/>\r\n"
        "  <PARAM id=\"minDb\" value=\"-192.0\"/>\r\n"
        "  <PARAM id=\"peaks\" value=\"0.0\"/>\r\n"
        "  <PARAM id=\"range\" value=\"1.0\"/>\r\n"
        "  <PARAM id=\"refresh\" value=\"40.0\"/>\r\n"
        "  <PARAM id=\"spectro\" value=\"0.0\"/>\r\n"
        "</QuorvaneState>\r\n";

    EXPECT_EQ (state.toString(), expected);
    EXPECT_EQ (state.getSize(), expected.getNumBytesAsUTF8());
}

TEST (State, AnyRootTagIsAcceptedAndKeptUntilTheNextLoad)
{
    QuorvaneAudioProcessor processor;
    load (processor, "<Other><PARAM id=\"maxDb\" value=\"-30\"/><PARAM id=\"peaks\" value=\"1\"/></Other>");

    EXPECT_FLOAT_EQ (value_of (processor, "maxDb"), -30.0f);
    EXPECT_FLOAT_EQ (value_of (processor, "peaks"), 1.0f);
    EXPECT_TRUE (state_of (processor).toString().contains ("<Other>"));
}

TEST (State, APartialDocumentChangesOnlyWhatItNames)
{
    QuorvaneAudioProcessor processor;
    auto before = values_of (processor);

    load (processor, "<QuorvaneState><PARAM id=\"refresh\" value=\"150\"/></QuorvaneState>");

    before["refresh"] = 150.0f;
    auto after = values_of (processor);
    after["instanceId"] = before["instanceId"];
    EXPECT_EQ (after, before);
}

// Damaged data can give a parameter's value twice: the first counts, and the
// state saved afterwards carries the value that was loaded.
TEST (State, AValueGivenTwiceLoadsTheFirstAndSavesWhatWasLoaded)
{
    QuorvaneAudioProcessor processor;
    set_value (processor, "c1", 1.0f);
    load (processor, "<QuorvaneState><PARAM id=\"c1\" value=\"0.0\"value=\"1.0\"/>"
                     "<PARAM id=\"refresh\" value=\"150\" value=\"60\"/></QuorvaneState>");
    EXPECT_FLOAT_EQ (value_of (processor, "c1"), 0.0f);
    EXPECT_FLOAT_EQ (value_of (processor, "refresh"), 150.0f);

    const auto state = state_of (processor);
    QuorvaneAudioProcessor loader;
    loader.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (value_of (loader, "c1"), 0.0f);
    EXPECT_FLOAT_EQ (value_of (loader, "refresh"), 150.0f);
}

TEST (State, DataThatIsNotXmlChangesNothingAndWarns)
{
    const std::vector<std::string> bad = {
        std::string(),
        std::string ("\x01\x02\xff\xfe garbage \x00\x7f", 16),
        std::string ("<?xml version=\"1.0\"?><QuorvaneState><PARAM id=\"maxDb\" val"),
        // Documents that end inside a tag: each of them once loaded as a state
        // of fewer parameters than it held.
        std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneS"),
        std::string ("<QuorvaneState><PARAM id=\"maxDb\" value=\"-3.0\"/><PARAM id=\"c1\" value=\"1"),
        std::string ("<QuorvaneState><PARAM id=\"maxDb\" value=\"-3.0\"/></QuorvaneSta"),
        std::string ("<QuorvaneState><PARAM id=\"maxDb\" value=\"-3.0\"/><PARAM id=\"c1\""),
        std::string ("<QuorvaneState><PARAM id=\"maxDb\" value=-3.0/></QuorvaneState>"),
        std::string ("<QuorvaneState><PARAM id=\"maxDb\" value=\"&#x3"),
    };

    for (const auto& data : bad)
    {
        QuorvaneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        set_value (processor, "maxDb", -40.0f);
        const auto before = values_of (processor);
        const auto slot = processor.get_instance_slot();

        processor.setStateInformation (data.data(), (int) data.size());

        EXPECT_EQ (values_of (processor), before);
        EXPECT_EQ (processor.get_instance_slot(), slot);

        ASSERT_TRUE (pump_until ([] { return alert_windows_titled ("Failed to load state").size() == 1; }));
        auto* box = alert_windows_titled ("Failed to load state").getFirst();
        EXPECT_EQ (box->getNumButtons(), 1);
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        // The framework keeps the message to itself; it hands it to accessibility
        // clients as the description "title. message".
        EXPECT_EQ (box->getDescription(), "Failed to load state. The given data does not appear to be valid XML.");
        dismiss_alert_windows();
        pump_until ([] { return alert_windows_titled ("Failed to load state").isEmpty(); });
    }
}

TEST (State, AStateLoadedOffTheMessageThreadPostsItsWarningAndReturnsAtOnce)
{
    QuorvaneAudioProcessor processor;
    std::thread loader ([&] { load (processor, "not xml"); });
    loader.join();

    EXPECT_TRUE (pump_until ([] { return alert_windows_titled ("Failed to load state").size() == 1; }));
    dismiss_alert_windows();
}

TEST (State, AStateSavedInSlotThreeMovesItsLoaderThereOrToTheLowestFreeSlot)
{
    std::vector<std::unique_ptr<QuorvaneAudioProcessor>> p;
    for (int i = 0; i < 4; ++i)
    {
        p.push_back (std::make_unique<QuorvaneAudioProcessor>());
        p.back()->prepareToPlay (44100.0, 256);
        ASSERT_EQ (p.back()->get_instance_slot(), i);
    }

    const auto state_from_slot_3 = state_of (*p[3]);

    // Slot 3 taken: the loader in slot 0 gives its slot back and takes the
    // lowest free one, which is slot 0 again. The slot obtained is not
    // written back: the parameter keeps the preference the state carried.
    p[0]->setStateInformation (state_from_slot_3.getData(), (int) state_from_slot_3.getSize());
    EXPECT_EQ (p[0]->get_instance_slot(), 0);
    EXPECT_FLOAT_EQ (value_of (*p[0], "instanceId"), 3.0f);

    // Slot 3 free: the loader moves there and slot 0 becomes free.
    p[3].reset();
    p[0]->setStateInformation (state_from_slot_3.getData(), (int) state_from_slot_3.getSize());
    EXPECT_EQ (p[0]->get_instance_slot(), 3);
    EXPECT_FALSE (instance_manager.taken().test (0));
}

TEST (State, AnInstanceWithoutASlotSavesMinusOne)
{
    std::vector<std::unique_ptr<QuorvaneAudioProcessor>> p;
    for (int i = 0; i < 9; ++i)
    {
        p.push_back (std::make_unique<QuorvaneAudioProcessor>());
        p.back()->prepareToPlay (44100.0, 256);
    }
    ASSERT_EQ (p[8]->get_instance_slot(), -1);

    set_value (*p[8], "instanceId", 5.0f);
    EXPECT_TRUE (state_of (*p[8]).toString().contains ("<PARAM id=\"instanceId\" value=\"-1.0\"/>"));
}
