// The built Quorvane.vst3 in the framework's VST3 host with its editor open:
// values that are no numbers, in a project's state or in a host's automation,
// leave every parameter as it was, and the message thread, on which the
// module's editor runs in this host, never hangs on them.

#include "support/DamagedStates.h"
#include "support/HostSession.h"
#include "support/PluginHost.h"

#include "../support/HangGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <thread>

using namespace quorvane_host;
using quorvane_test::HangGuard;

namespace
{
    const char* const ids[] = { "blockSize", "refresh", "average", "minDb", "maxDb", "c0", "c1", "graph",
                                "range", "channel", "peaks", "logBase", "spectro", "instanceId" };

    // None of them the default; the slot is one a fresh instance does not take.
    const char* const away_document =
        "<QuorvaneState><PARAM id=\"blockSize\" value=\"13\"/><PARAM id=\"refresh\" value=\"168\"/>"
        "<PARAM id=\"average\" value=\"6\"/><PARAM id=\"minDb\" value=\"-150.25\"/><PARAM id=\"maxDb\" value=\"21.86\"/>"
        "<PARAM id=\"c0\" value=\"0\"/><PARAM id=\"c1\" value=\"1\"/><PARAM id=\"graph\" value=\"0\"/>"
        "<PARAM id=\"range\" value=\"0\"/><PARAM id=\"channel\" value=\"1\"/><PARAM id=\"peaks\" value=\"1\"/>"
        "<PARAM id=\"logBase\" value=\"0\"/><PARAM id=\"spectro\" value=\"1\"/><PARAM id=\"instanceId\" value=\"5\"/>"
        "</QuorvaneState>";

    juce::MemoryBlock bytes_of (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** Restores a project's state whose processor part is the document, as a
        host restores it. */
    void restore (juce::AudioPluginInstance& plugin, const juce::String& document)
    {
        const auto state = state_with_processor_data (plugin, bytes_of (document));
        ASSERT_GT (state.getSize(), 0u);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    /** Each parameter's value as the module saves it, as the parameter's
        float (a value loaded as text and the same value written by the module
        differ as texts); a value that does not read as a finite number fails
        the test. */
    std::map<juce::String, float> saved_values (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, float> values;
        const auto document = state_document (component_state (plugin));
        const auto xml = juce::parseXML (document.toString());
        EXPECT_NE (xml, nullptr) << document.toString();
        if (xml == nullptr)
            return values;

        for (auto* child : xml->getChildIterator())
        {
            const auto text = child->getStringAttribute ("value");
            const auto value = text.getDoubleValue();
            EXPECT_TRUE (child->hasAttribute ("value") && text.containsAnyOf ("0123456789") && std::isfinite (value))
                << child->getStringAttribute ("id") << " saved as '" << text << "'";
            values[child->getStringAttribute ("id")] = (float) value;
        }

        for (auto* id : ids)
            EXPECT_EQ (values.count (id), 1u) << id << " is not saved";
        return values;
    }

    /** A loaded instance, prepared, whose every parameter is away from its
        default, with its editor in a window on the desktop. */
    struct OpenInstance
    {
        OpenInstance()
        {
            juce::String error;
            plugin = load_quorvane (48000.0, 512, &error);
            EXPECT_NE (plugin, nullptr) << error;
            if (plugin == nullptr)
                return;

            plugin->setRateAndBufferSizeDetails (48000.0, 512);
            plugin->prepareToPlay (48000.0, 512);
            restore (*plugin, away_document);
            window = std::make_unique<EditorWindow> (*plugin, juce::Point<int> (40, 40));
            EXPECT_TRUE (window->is_open());
            pump_messages (300);
        }

        ~OpenInstance()
        {
            // While the editor has been drawing for a while: its OpenGL driver
            // and the module are loaded.
            keep_modules_loaded();
            window.reset();
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        /** Audio for one block, on a thread of its own as a host's audio
            thread: it takes the host's automation in. */
        void process_a_block()
        {
            std::thread ([this]
            {
                juce::AudioBuffer<float> buffer (2, 512);
                buffer.clear();
                juce::MidiBuffer midi;
                plugin->processBlock (buffer, midi);
            }).join();
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<EditorWindow> window;
    };
} // namespace

TEST (HostingStateValues, AStateWhoseValuesAreNoNumbersChangesNothingWhileTheEditorIsOpen)
{
    OpenInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    auto& plugin = *instance.plugin;

    const auto host_view = values_of (plugin);
    const auto saved = saved_values (plugin);
    ASSERT_EQ (saved.at ("instanceId"), 5.0f);

    for (auto* id : ids)
    {
        for (auto* value : { "nan", "-nan", "NaN", "" })
        {
            const auto document = juce::String ("<QuorvaneState><PARAM id=\"") + id + "\" value=\"" + value + "\"/></QuorvaneState>";

            // A level that is no number once sent the editor's two level knobs
            // after each other for ever, on the host's message thread.
            const HangGuard guard (("restoring " + document + " with the editor open").toStdString(), std::chrono::seconds (60));
            restore (plugin, away_document);
            restore (plugin, document);
            pump_messages (200);

            EXPECT_EQ (values_of (plugin), host_view) << document;
            EXPECT_EQ (saved_values (plugin), saved) << document;
        }
    }
}

TEST (HostingStateValues, AutomationThatIsNoNumberChangesNothingWhileTheEditorIsOpen)
{
    OpenInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    auto& plugin = *instance.plugin;

    const auto saved = saved_values (plugin);

    for (auto* param : plugin.getParameters())
    {
        const auto name = param->getName (100);
        if (name == "Program")
            continue;

        const auto text = param->getText (param->getValue(), 100);

        for (auto value : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() })
        {
            const HangGuard guard (("automating " + name + " with a value that is no number").toStdString(), std::chrono::seconds (60));

            // Both ways the host's value reaches the module: the edit
            // controller on the message thread, and the next block's
            // parameter changes on the audio thread.
            param->setValue (value);
            pump_messages (100);
            instance.process_a_block();
            pump_messages (100);

            EXPECT_EQ (saved_values (plugin), saved) << name;

            // Asked for the text of such a value, the module gives the
            // current one.
            EXPECT_EQ (param->getText (value, 100), text) << name;
        }
    }
}

namespace
{
    // Three presets, told apart by their top level: the wrapper offers the
    // host its program parameter.
    const std::pair<const char*, float> made_presets[] = { { "A", -30.0f }, { "B", -60.0f }, { "C", 10.0f } };

    juce::File presets_folder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvane").getChildFile ("Presets");
    }

    bool make_presets()
    {
        bool made = presets_folder().createDirectory().wasOk();
        for (auto& [name, max_db] : made_presets)
            made = made && presets_folder().getChildFile (juce::String (name) + ".preset")
                               .replaceWithText ("<QuorvaneState><PARAM id=\"maxDb\" value=\"" + juce::String (max_db) + "\"/></QuorvaneState>");
        return made;
    }

    /** An open instance that found the three presets, and the wrapper's
        program parameter. */
    struct InstanceWithPrograms
    {
        const bool presets_made = make_presets();
        OpenInstance instance;
        juce::AudioProcessorParameter* program = nullptr;

        InstanceWithPrograms()
        {
            if (instance.plugin != nullptr)
                for (auto* param : instance.plugin->getParameters())
                    if (param->getName (100) == "Program")
                        program = param;
        }

        ::testing::AssertionResult ready() const
        {
            if (! presets_made || instance.plugin == nullptr || program == nullptr)
                return ::testing::AssertionFailure() << "no presets, no instance or no program parameter";
            if (instance.plugin->getNumPrograms() != 3)
                return ::testing::AssertionFailure() << instance.plugin->getNumPrograms() << " programs";
            return ::testing::AssertionSuccess();
        }

        /** Chooses a program as a host's automation reaches the module:
            through the edit controller and with the next blocks. */
        void choose (float value)
        {
            program->setValue (value);
            for (int block = 0; block < 4; ++block)
            {
                pump_messages (50);
                instance.process_a_block();
            }
            pump_messages (100);
        }

        float max_db() { return saved_values (*instance.plugin).at ("maxDb"); }
    };
} // namespace

TEST (HostingStateValues, AProgramValueThatIsNoNumberChoosesNoProgram)
{
    InstanceWithPrograms programs;
    ASSERT_TRUE (programs.ready());

    // No program for a value that is no number (the packaged wrapper chose
    // one whose index is far below 0, which the processor refuses with a
    // failed assertion); the ends of the range for the infinities.
    ErrorOutputCapture err;
    struct Case { float value; int preset; };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 1 }, { -std::numeric_limits<float>::quiet_NaN(), 1 },
        { std::numeric_limits<float>::infinity(), 2 }, { -std::numeric_limits<float>::infinity(), 0 },
    };
    for (const auto& c : cases)
    {
        programs.choose (0.5f);
        ASSERT_EQ (programs.max_db(), made_presets[1].second);
        programs.choose (c.value);
        EXPECT_EQ (programs.max_db(), made_presets[c.preset].second) << c.value;
    }
    EXPECT_TRUE (report_lines (err.text()).isEmpty()) << err.text();
}

// A host may ask for the text of any program value: one past either end of
// the range names the program at that end, one that is no number the current
// program, and one that names a program deleted since the module told the
// host how many there are (the host's step count stays as it was) has no
// name. None of them reaches the module's failed-assertion report (the
// packaged wrapper asked for the name of any index the value gave).
TEST (HostingStateValues, TheTextOfAnyProgramValueIsGivenWithoutAReport)
{
    InstanceWithPrograms programs;
    ASSERT_TRUE (programs.ready());
    auto* const program = programs.program;
    programs.choose (0.5f);
    ASSERT_EQ (programs.max_db(), made_presets[1].second);

    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    ErrorOutputCapture err;
    struct Case { float value; const char* text; };
    const Case all_there[] = {
        { 0.0f, "A" }, { 0.5f, "B" }, { 1.0f, "C" }, { 1.5f, "C" }, { 2.0f, "C" }, { 1e30f, "C" }, { inf, "C" },
        { -0.5f, "A" }, { -1.0f, "A" }, { -1e30f, "A" }, { -inf, "A" }, { nan, "B" }, { -nan, "B" },
    };
    for (const auto& c : all_there)
        EXPECT_EQ (program->getText (c.value, 100), juce::String (c.text)) << c.value;

    // B and C deleted, and the preset list scanned anew (it is kept for a
    // second).
    for (const char* name : { "B", "C" })
        ASSERT_TRUE (presets_folder().getChildFile (juce::String (name) + ".preset").deleteFile());
    pump_messages (1500);

    const Case after_deleting[] = {
        { 0.0f, "A" }, { -1.0f, "A" }, { 0.5f, "" }, { 1.0f, "" }, { 2.0f, "" }, { inf, "" }, { nan, "" },
    };
    for (const auto& c : after_deleting)
        EXPECT_EQ (program->getText (c.value, 100), juce::String (c.text)) << c.value << " after deleting B and C";

    EXPECT_TRUE (report_lines (err.text()).isEmpty()) << err.text();
}
