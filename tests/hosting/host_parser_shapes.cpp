// Documents that once hung the framework's XML parser (or ran it down a
// recursion without end) reach the built module as a host's project state and
// as preset files. This suite runs twice: on a display, where the module
// shows its report in a box, and as host_parser_shapes_no_display without
// one, where the report goes to standard error.

#include "support/DamagedStates.h"
#include "support/ComponentState.h"
#include "support/PluginHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace quorvane_host;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto a_second = std::chrono::seconds (1);

bool has_display()
{
    return std::getenv ("DISPLAY") != nullptr;
}

/** Reports of "Failed to load state" so far: boxes open on the display and
    texts printed (where there is no display, or where the same box is open
    already and is not stacked). The boxes are counted on a display of the
    test's own, where no other test's boxes are. */
int failed_to_load_reports (const ErrorOutputCapture& err)
{
    return (has_display() ? windows_titled (failed_to_load_title) : 0) + err.count (failed_to_load_printed);
}

bool wait_for_reports (const ErrorOutputCapture& err, int n)
{
    return pump_until ([&] { return failed_to_load_reports (err) >= n; }, 30000);
}

std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::String error;
    auto instance = load_quorvane (48000.0, 512, &error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** One block on a thread of its own, as a host plays it; true when the audio
    left as it came. */
bool audio_passes (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 7, 0.5f);
    buffer.setSample (1, 300, -0.25f);
    std::thread ([&] { juce::MidiBuffer midi; plugin.processBlock (buffer, midi); }).join();
    return buffer.getSample (0, 7) == 0.5f && buffer.getSample (1, 300) == -0.25f && buffer.getSample (0, 8) == 0.0f;
}

juce::MemoryBlock bytes_of (const std::string& text)
{
    return juce::MemoryBlock (text.data(), text.size());
}

/** How long refusing a document of this length may take: a second, or
    where a well-formed project state of the same length takes longer than a
    quarter of that to load (a sanitizer's build runs the module's code many
    times slower, and more so on a full machine), four times as long as that
    state. A parser that hangs or recurses without end still fails. Leaves the
    instance in the state given. */
Clock::duration time_allowed (juce::AudioPluginInstance& plugin, std::size_t length, const juce::MemoryBlock& state)
{
    const std::string head = "<QuorvaneState><!--", tail = "--></QuorvaneState>";
    const auto padding = length > head.size() + tail.size() ? length - head.size() - tail.size() : 0;
    const auto well_formed = state_with_processor_data (plugin, bytes_of (head + std::string (padding, 'x') + tail));

    const auto start = Clock::now();
    plugin.setStateInformation (well_formed.getData(), (int) well_formed.getSize());
    const auto reference = Clock::now() - start;

    plugin.setStateInformation (state.getData(), (int) state.getSize());
    return std::max<Clock::duration> (a_second, 4 * reference);
}


//==============================================================================
TEST (HostingParserShapes, AProjectStateOfEachShapeIsRefusedAtOnceAndChangesNothing)
{
    if (has_display() && ran_on_a_private_display())
        return;

    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);

    // A valid state first: the host's view of every parameter is then fresh.
    juce::MemoryBlock valid;
    p->getStateInformation (valid);
    p->setStateInformation (valid.getData(), (int) valid.getSize());
    const auto before = values_of (*p);

    ErrorOutputCapture err;
    int reports = 0;

    for (const auto& shape : refused_parser_shapes())
    {
        const auto state = state_with_processor_data (*p, bytes_of (shape.document));
        ASSERT_GT (state.getSize(), 0u) << shape.what;
        const auto allowed = time_allowed (*p, shape.document.size(), valid);

        const auto start = Clock::now();
        p->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_LT (Clock::now() - start, allowed) << shape.what;

        // Told once: a box, or its text where the same box is open already.
        ++reports;
        EXPECT_TRUE (wait_for_reports (err, reports)) << shape.what;
        pump_messages (100);
        EXPECT_EQ (failed_to_load_reports (err), reports) << shape.what;
        EXPECT_EQ (values_of (*p), before) << shape.what;
    }

    EXPECT_TRUE (audio_passes (*p));

    // Well-formed documents of these shapes hold no parameter: they load as
    // an empty state does, and report nothing.
    const auto empty = state_with_processor_data (*p, bytes_of ("<QuorvaneState/>"));
    p->setStateInformation (empty.getData(), (int) empty.getSize());
    const auto as_empty = values_of (*p);

    for (const auto& shape : harmless_parser_shapes())
    {
        p->setStateInformation (valid.getData(), (int) valid.getSize());
        const auto state = state_with_processor_data (*p, bytes_of (shape.document));
        const auto start = Clock::now();
        p->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_LT (Clock::now() - start, a_second) << shape.what;
        pump_messages (100);
        EXPECT_EQ (failed_to_load_reports (err), reports) << shape.what;
        EXPECT_EQ (values_of (*p), as_empty) << shape.what;
    }

    // And the instance still takes a good state.
    p->setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_EQ (values_of (*p), before);
    p->releaseResources();
}

TEST (HostingParserShapes, PresetFilesOfEachShapeAreListedLoadEndAndTheOthersStillLoad)
{
    if (has_display() && ran_on_a_private_display())
        return;

    const auto presets = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvane/Presets");
    ASSERT_TRUE (presets.getChildFile ("Damaged").createDirectory());

    const auto shapes = refused_parser_shapes();
    for (size_t i = 0; i < shapes.size(); ++i)
        ASSERT_TRUE (presets.getChildFile ("Damaged/" + juce::String ((int) i) + ".preset")
                         .replaceWithData (shapes[i].document.data(), shapes[i].document.size()))
            << shapes[i].what;

    // Two good presets around them in the sorted list.
    for (auto [name, max_db] : { std::pair { "A Good", "-30" }, std::pair { "Z Good", "-60" } })
        ASSERT_TRUE (presets.getChildFile (juce::String (name) + ".preset")
                         .replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneState>\r\n")
                                           + "  <PARAM id=\"maxDb\" value=\"" + max_db + "\"/>\r\n</QuorvaneState>\r\n"));

    auto p = load();
    ASSERT_NE (p, nullptr);
    const auto programs = (int) shapes.size() + 2;
    ASSERT_EQ (p->getNumPrograms(), programs);
    EXPECT_EQ (p->getProgramName (0), "A Good");
    EXPECT_EQ (p->getProgramName (programs - 1), "Z Good");
    for (int i = 1; i < programs - 1; ++i)
        EXPECT_TRUE (p->getProgramName (i).startsWith ("Damaged/")) << p->getProgramName (i);

    p->prepareToPlay (48000.0, 512);
    auto* max_db = find_parameter (*p, "maxDb");
    ASSERT_NE (max_db, nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // The host hands a program change over with the next blocks, as a host does.
    const auto choose = [&] (int program)
    {
        const auto start = Clock::now();
        p->setCurrentProgram (program);
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            p->processBlock (buffer, midi);
        }
        return Clock::now() - start;
    };

    const auto pump_blocks = [&]
    {
        for (int round = 0; round < 4; ++round)
        {
            pump_messages (50);
            buffer.clear();
            p->processBlock (buffer, midi);
        }
    };

    // (The instance starts on program 0: choosing it again would change nothing.)
    choose (programs - 1);
    pump_blocks();
    ASSERT_EQ (max_db->getCurrentValueAsText(), "-60.00 dB");
    choose (0);
    pump_blocks();
    ASSERT_EQ (max_db->getCurrentValueAsText(), "-30.00 dB");

    // Saving the state writes the slot into its parameter: the time each
    // damaged preset may take is measured before the values are taken.
    juce::MemoryBlock chosen;
    p->getStateInformation (chosen);
    std::vector<Clock::duration> allowed;
    for (const auto& shape : shapes)
        allowed.push_back (time_allowed (*p, shape.document.size(), chosen));
    const auto before = values_of (*p);

    ErrorOutputCapture err;

    for (int program = 1; program < programs - 1; ++program)
    {
        EXPECT_LT (choose (program), allowed[(size_t) program - 1]) << p->getProgramName (program);
        EXPECT_TRUE (wait_for_reports (err, program)) << p->getProgramName (program);
        pump_blocks();
        EXPECT_EQ (failed_to_load_reports (err), program) << p->getProgramName (program);
        EXPECT_EQ (values_of (*p), before) << p->getProgramName (program);
    }

    // The good presets still load.
    choose (programs - 1);
    pump_blocks();
    EXPECT_EQ (max_db->getCurrentValueAsText(), "-60.00 dB");
    choose (0);
    pump_blocks();
    EXPECT_EQ (max_db->getCurrentValueAsText(), "-30.00 dB");
    EXPECT_TRUE (audio_passes (*p));

    p->releaseResources();
}
} // namespace
