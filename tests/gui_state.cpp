#include "PluginProcessor.h"
#include "Parameters.h"
#include "Quorvane_analyzer.h"
#include "presets/PresetManager.h"
#include "support/EditorTestSupport.h"
#include "support/HangGuard.h"
#include "support/ProcessorFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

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

    // A value for every parameter but the slot, none of them its default.
    const std::pair<const char*, float> away_from_defaults[] = {
        { "blockSize", 13 }, { "refresh", 168 }, { "average", 6 }, { "minDb", -150.25f }, { "maxDb", 21.86f },
        { "c0", 0 }, { "c1", 1 }, { "graph", 0 }, { "range", 0 }, { "channel", 1 }, { "peaks", 1 },
        { "logBase", 0 }, { "spectro", 1 },
    };

    constexpr int away_slot = 5;

    /** A processor in slot 5 whose every parameter is away from its default,
        so that a reset to a default shows. */
    std::unique_ptr<QuorvaneAudioProcessor> away_processor()
    {
        auto p = std::make_unique<QuorvaneAudioProcessor>();
        set_value (*p, "instanceId", (float) away_slot);
        p->prepareToPlay (48000.0, 512);
        for (auto& [id, value] : away_from_defaults)
            set_value (*p, id, value);

        EXPECT_EQ (p->get_instance_slot(), away_slot);
        for (auto* param : p->getParameters())
            EXPECT_NE (param->getValue(), param->getDefaultValue()) << param->getName (100);
        return p;
    }

    juce::String document (const juce::String& children, const juce::String& root = "QuorvaneState")
    {
        return "<" + root + ">" + children + "</" + root + ">";
    }

    juce::String param (const juce::String& id, const juce::String& value)
    {
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    // Texts that read as no number at all.
    const char* const not_numbers[] = { "nan", "-nan", "NaN", "NAN", "+nan", " nan", "", " ", "abc", "-", "." };

    /** Whether the saved state gives every parameter exactly once, with a
        value that reads as a finite number within its range. */
    ::testing::AssertionResult saves_every_value (QuorvaneAudioProcessor& p, const juce::String& root = "QuorvaneState")
    {
        const auto saved = state_of (p).toString();
        const auto xml = juce::parseXML (saved);
        if (xml == nullptr)
            return ::testing::AssertionFailure() << "no document: " << saved;
        if (xml->getTagName() != root)
            return ::testing::AssertionFailure() << "root " << xml->getTagName() << ", not " << root;

        for (auto* id : all_ids)
        {
            int found = 0;
            for (auto* child : xml->getChildIterator())
            {
                if (child->getStringAttribute ("id") != id)
                    continue;
                ++found;
                const auto& range = p.get_parameters().getParameter (id)->getNormalisableRange();
                const auto text = child->getStringAttribute ("value");
                const auto number = parameter_texts::stored_number (text);
                if (! child->hasAttribute ("value") || ! number || ! std::isfinite (*number)
                    || *number < range.start || *number > range.end)
                    return ::testing::AssertionFailure() << id << " saved as '" << text << "' in " << saved;
            }
            if (found != 1)
                return ::testing::AssertionFailure() << id << " saved " << found << " times in " << saved;
        }
        return ::testing::AssertionSuccess();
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
    auto processor = away_processor();
    auto expected = values_of (*processor);
    ASSERT_EQ (expected.at ("instanceId"), (float) away_slot);

    load (*processor, document (param ("average", "3")));

    // The slot among what it keeps: the instance stays in its slot.
    expected["average"] = 3.0f;
    EXPECT_EQ (values_of (*processor), expected);
    EXPECT_EQ (processor->get_instance_slot(), away_slot);
    EXPECT_TRUE (saves_every_value (*processor));
}

TEST (State, AForeignDocumentChangesOnlyWhatItNamesAndKeepsItsTag)
{
    struct Case { const char* root; juce::String children; std::map<juce::String, float> changes; };
    const Case cases[] = {
        { "html", {}, {} },
        { "html", "<body><PARAM id=\"maxDb\" value=\"-30\"/></body>", {} },
        { "QuorvaneState", {}, {} },
        { "QuorvaneState", "<PARAM id=\"maxDb\"/><PARAM value=\"3\"/><PARAM id=\"c5\" value=\"1\"/>", {} },
        { "Other", param ("maxDb", "-30") + param ("peaks", "0"), { { "maxDb", -30.0f }, { "peaks", 0.0f } } },
    };

    for (const auto& c : cases)
    {
        const auto text = document (c.children, c.root);
        auto processor = away_processor();
        auto expected = values_of (*processor);
        for (auto& [id, value] : c.changes)
            expected[id] = value;

        load (*processor, text);

        EXPECT_EQ (values_of (*processor), expected) << text;
        EXPECT_EQ (processor->get_instance_slot(), away_slot) << text;
        EXPECT_TRUE (saves_every_value (*processor, c.root)) << text;
    }
}

TEST (State, AValueThatIsNoNumberCountsAsAbsent)
{
    // One parameter at a time, and all of them in one document.
    std::vector<juce::String> documents;
    for (auto* id : all_ids)
        for (auto* value : not_numbers)
            documents.push_back (document (param (id, value)));
    for (auto* value : not_numbers)
    {
        juce::String children;
        for (auto* id : all_ids)
            children += param (id, value);
        documents.push_back (document (children));
    }

    for (const auto& text : documents)
    {
        auto processor = away_processor();
        const auto before = values_of (*processor);

        load (*processor, text);

        EXPECT_EQ (values_of (*processor), before) << text;
        EXPECT_EQ (processor->get_instance_slot(), away_slot) << text;
        EXPECT_TRUE (saves_every_value (*processor)) << text;
    }
}

TEST (State, InfinitiesAndValuesPastTheEndsOfARangeClampToIt)
{
    const std::pair<const char*, bool> values[] = {
        { "inf", true }, { "-inf", false }, { "Infinity", true }, { "1e999", true }, { "-1e999", false },
        { "1e39", true }, { "-1e39", false }, { "1e6", true }, { "-1e6", false },
    };

    for (auto* id : all_ids)
    {
        for (auto& [value, at_end] : values)
        {
            const auto text = document (param (id, value));
            auto processor = away_processor();
            auto expected = values_of (*processor);
            const auto& range = processor->get_parameters().getParameter (id)->getNormalisableRange();
            expected[id] = at_end ? range.end : range.start;

            load (*processor, text);

            EXPECT_EQ (values_of (*processor), expected) << text;
            EXPECT_TRUE (saves_every_value (*processor)) << text;
        }
    }
}

TEST (State, ADocumentThatGivesNoSlotLeavesTheInstanceInItsSlot)
{
    // Slot 3 taken: a state preferring it leaves the loader in slot 0, and
    // its parameter keeps the preference.
    std::vector<std::unique_ptr<QuorvaneAudioProcessor>> p;
    for (int i = 0; i < 4; ++i)
    {
        p.push_back (std::make_unique<QuorvaneAudioProcessor>());
        p.back()->prepareToPlay (48000.0, 512);
    }
    ASSERT_EQ (p[3]->get_instance_slot(), 3);
    load (*p[0], document (param ("instanceId", "3")));
    ASSERT_EQ (p[0]->get_instance_slot(), 0);
    ASSERT_FLOAT_EQ (value_of (*p[0], "instanceId"), 3.0f);

    // Slot 3 free again: a document that gives no slot, or a slot that is
    // no number, moves the instance nowhere.
    p[3].reset();
    for (const auto& text : { document (param ("average", "4")), document (param ("instanceId", "nan")), juce::String ("<html/>") })
    {
        load (*p[0], text);
        EXPECT_EQ (p[0]->get_instance_slot(), 0) << text;
        EXPECT_FLOAT_EQ (value_of (*p[0], "instanceId"), 3.0f) << text;
    }

    // One that gives it moves it there.
    load (*p[0], document (param ("instanceId", "3")));
    EXPECT_EQ (p[0]->get_instance_slot(), 3);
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

TEST (State, APresetWhoseValuesAreNoNumbersChangesNothingWhenChosenAsAProgram)
{
    // Each preset gives every parameter the same text.
    const auto folder = PresetManager::getInstance()->get_presets_folder (false);
    ASSERT_TRUE (folder.createDirectory());
    for (size_t i = 0; i < std::size (not_numbers); ++i)
    {
        juce::String children;
        for (auto* id : all_ids)
            children += param (id, not_numbers[i]);
        ASSERT_TRUE (folder.getChildFile ("Odd " + juce::String ((int) i) + ".preset").replaceWithText (document (children)));
    }

    auto processor = away_processor();
    const auto before = values_of (*processor);
    ASSERT_EQ (processor->getNumPrograms(), (int) std::size (not_numbers));

    for (int i = 0; i < processor->getNumPrograms(); ++i)
    {
        processor->setCurrentProgram (i);
        EXPECT_EQ (processor->getCurrentProgram(), i);
        EXPECT_EQ (values_of (*processor), before) << processor->getProgramName (i);
        EXPECT_EQ (processor->get_instance_slot(), away_slot) << processor->getProgramName (i);
        EXPECT_TRUE (saves_every_value (*processor)) << processor->getProgramName (i);
    }
}

namespace
{
    struct KnobMoves : juce::Slider::Listener
    {
        int moves = 0;
        void sliderValueChanged (juce::Slider*) override { ++moves; }
    };

    /** Whether every knob shows its parameter's value (the levels while the
        range is manual), and the display and the analysers what the editor
        makes of them. */
    bool shows_its_parameters (Editor& editor, QuorvaneAudioProcessor& p)
    {
        const bool manual = value_of (p, "range") == 0.0f;
        for (auto& [id, slider] : Access::sliders (editor))
        {
            const auto value = slider->getValue();
            if (! std::isfinite (value))
                return false;
            if ((manual || juce::String (id).endsWith ("Db") == false) && (float) value != value_of (p, id))
                return false;
        }

        auto& display = Access::display (editor);
        return std::isfinite (display.display_min_db.load()) && std::isfinite (display.display_max_db.load())
            && shared_analyzers[0].get_buffer_size() == parameter_values::fft_length (value_of (p, "blockSize"));
    }
}

// With the editor open every load ends with the knobs, the display and the
// analysers at values they can hold, and then nothing moves any more. A value
// that is no number once sent the two level knobs after each other for ever,
// inside the message loop: each step is guarded, and a hang fails the test.
// The editor writes nothing back: a parameter that a document does not name
// keeps its earlier value (the two levels aside where a document names one of
// them, which the knobs keep apart), and a valid partial document changes
// exactly what it names.
TEST (State, AnOpenEditorSettlesAfterEveryLoad)
{
    auto processor = away_processor();
    const auto start = state_of (*processor);
    const auto away = values_of (*processor);
    auto editor = create_editor (*processor);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (wait_for_attachments (*editor));

    struct Load
    {
        juce::String text;
        std::optional<std::map<juce::String, float>> changes; // exactly these, when given
    };
    std::vector<Load> loads;
    for (auto* id : all_ids)
        for (auto* value : { "nan", "", "inf", "-inf" })
            loads.push_back ({ document (param (id, value)), {} });
    loads.push_back ({ document (param ("minDb", "30") + param ("maxDb", "-200")), {} });
    loads.push_back ({ document (param ("minDb", "-380") + param ("maxDb", "40")), {} });
    loads.push_back ({ document (param ("minDb", "nan") + param ("maxDb", "nan") + param ("blockSize", "nan")), {} });
    loads.push_back ({ "<html/>", std::map<juce::String, float>() });
    loads.push_back ({ document (param ("average", "3")), std::map<juce::String, float> { { "average", 3.0f } } });
    loads.push_back ({ document (param ("maxDb", "-30") + param ("peaks", "0")),
                       std::map<juce::String, float> { { "maxDb", -30.0f }, { "peaks", 0.0f } } });
    loads.push_back ({ document (param ("blockSize", "11") + param ("refresh", "57.5") + param ("logBase", "1")),
                       std::map<juce::String, float> { { "blockSize", 11.0f }, { "refresh", 57.5f }, { "logBase", 1.0f } } });

    KnobMoves moves;
    for (auto& [id, slider] : Access::sliders (*editor))
        slider->addListener (&moves);

    for (const auto& [text, changes] : loads)
    {
        const HangGuard guard (("loading " + text + " with the editor open").toStdString(), std::chrono::seconds (60));

        processor->setStateInformation (start.getData(), (int) start.getSize());
        ASSERT_TRUE (pump_until ([&] { return shows_its_parameters (*editor, *processor); }, 10000)) << "start before " << text;
        pump_messages (100);
        const auto before = values_of (*processor);
        ASSERT_EQ (before, away) << "start before " << text;

        load (*processor, text);
        EXPECT_TRUE (pump_until ([&] { return shows_its_parameters (*editor, *processor); }, 10000)) << text;

        // What was under way when it got there has arrived after a while.
        pump_messages (100);
        moves.moves = 0;
        pump_messages (200);
        EXPECT_EQ (moves.moves, 0) << text;

        const auto after = values_of (*processor);
        const auto names = [&] (const juce::String& id) { return text.contains ("id=\"" + id + "\""); };
        const bool names_a_level = names ("minDb") || names ("maxDb");
        for (auto* id : all_ids)
            if (! names (id) && ! (names_a_level && juce::String (id).endsWith ("Db")))
                EXPECT_EQ (after.at (id), before.at (id)) << id << " after " << text;

        if (changes)
        {
            auto expected = before;
            for (auto& [id, value] : *changes)
                expected[id] = value;
            EXPECT_EQ (after, expected) << text;
        }
    }

    for (auto& [id, slider] : Access::sliders (*editor))
        slider->removeListener (&moves);
}
