// Eight instances of the built Quorvane.vst3 in one host process, each
// processing on an audio thread of its own at block sizes and sample rates
// that keep changing (blocks longer than the host announced among them), while
// the message thread opens and closes editors and re-prepares instances, other
// threads change programs and restore states, and preset files are saved into
// the folder the programs are listed from. Afterwards: nothing was reported,
// every block left as it came in, and the eight instances hold the eight slots.

#include "support/HostSession.h"
#include "support/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <set>
#include <thread>
#include <vector>

#include <cstdio>

using namespace quorvane_host;

namespace
{
    constexpr int instances = 8;

    // Each of the two phases runs this long: first without editors, with states
    // restored from threads of the host's own; then with editors coming and
    // going, states restored on the message thread (where the framework expects
    // them once a host's run loop serves the module's windows).
    constexpr int phase_milliseconds = 2500;

    // An editor takes a while to open on a busy machine (or under a
    // sanitizer): the second phase goes on until this many have opened, but
    // never beyond its own bound. Under the thread sanitizer on a full machine
    // one round of the phase (an editor opened through the module's message
    // thread, which the program changes of the helpers keep busy) has taken
    // twenty seconds; the bound leaves the run well inside the time of the
    // private display's run.
    constexpr int editor_openings = 4;
    constexpr int longest_editor_phase_milliseconds = 300000;

    constexpr int longest_block = 8192;

    const double sample_rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int announced_sizes[] = { 32, 64, 441, 512, 1024, 2048, 4096 };
    const int block_sizes[] = { 1, 2, 3, 7, 64, 127, 128, 333, 441, 512, 1000, 1024, 2047, 2048, 4095, 4096 };

    const int presets = 4;

    juce::File user_presets_folder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Quorvane").getChildFile ("Presets");
    }

    juce::String preset_document (int max_db)
    {
        return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneState>\r\n")
             + "  <PARAM id=\"maxDb\" value=\"" + juce::String (max_db) + "\"/>\r\n"
             + "  <PARAM id=\"refresh\" value=\"" + juce::String (40 + 10 * (max_db % 5 + 5)) + "\"/>\r\n"
             + "</QuorvaneState>\r\n";
    }

    /** Saves a preset as a second copy of the product would: beside the target
        first, under a name the preset list skips, then renamed over it. */
    void save_preset_file (const juce::File& target, const juce::MemoryBlock& bytes, int n)
    {
        target.getParentDirectory().createDirectory();
        const auto temporary = target.getSiblingFile ("." + juce::String (n) + ".saving");
        if (temporary.replaceWithData (bytes.getData(), bytes.getSize()))
            std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
    }

    struct Instance
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::atomic<int> announced { 512 };
        std::atomic<long> blocks { 0 };
        std::atomic<long> longer_than_announced { 0 };
        std::atomic<long> altered_blocks { 0 };
        int first_altered_size = 0;
    };

    /** Blocks of every size in the table and some longer than announced, each
        compared with what went in. */
    void play (Instance& instance, int seed, std::atomic<bool>& stop)
    {
        juce::AudioBuffer<float> buffer (2, longest_block), input (2, longest_block);
        juce::MidiBuffer midi;
        juce::Random random (seed);

        while (! stop.load())
        {
            const int announced = instance.announced.load();
            const bool longer = random.nextInt (5) == 0;
            const int n = longer ? juce::jmin (longest_block, announced + 1 + random.nextInt (announced))
                                 : block_sizes[random.nextInt ((int) std::size (block_sizes))];

            buffer.setSize (2, n, false, false, true);
            input.setSize (2, n, false, false, true);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    input.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

            buffer.makeCopyOf (input, true);
            instance.plugin->processBlock (buffer, midi);

            bool same = true;
            for (int c = 0; c < 2; ++c)
                same = same && std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), (size_t) n * sizeof (float)) == 0;

            if (! same && instance.altered_blocks.fetch_add (1) == 0)
                instance.first_altered_size = n;

            instance.blocks.fetch_add (1);
            if (n > announced)
                instance.longer_than_announced.fetch_add (1);

            if (random.nextInt (8) == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (800)));
        }
    }

    void prepare (Instance& instance, double rate, int announced)
    {
        instance.plugin->prepareToPlay (rate, announced);
        instance.announced = announced;
    }

    /** Runs the calling test again on an X server of its own: the editors'
        windows and the pointer must not meet other tests' windows. Everything
        the run writes reaches this process, so nothing it reports on its
        error stream, sanitizers' reports included, can go unseen. */
    void run_test_on_a_private_display (int timeout_ms)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        juce::uint32 exit_code = 0;
        const auto output = run_on_a_private_display ({ "--gtest_filter=" + juce::String (info->test_suite_name()) + "." + info->name() },
                                                      exit_code, timeout_ms);
        std::cout << output << std::flush;
        EXPECT_EQ (exit_code, 0u) << "the test failed on its own display";
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << "the test did not run on its own display";

        // One framework note is the test host's own and no report of the
        // module: until a host's run loop serves the module (no editor open
        // yet), the framework's plug-in side has no way to reach the host's
        // user-interface thread and asks for a restart (after a program
        // change) from the module's message thread, which the framework's
        // host side flags.
        juce::StringArray reports;
        for (const auto& line : report_lines (output))
            if (! line.contains ("juce_VST3PluginFormat.cpp:3635"))
                reports.add (line);
        EXPECT_TRUE (reports.isEmpty()) << "reported on the standard streams:\n" << reports.joinIntoString ("\n");
    }

    std::vector<int> slots_of (std::vector<std::unique_ptr<Instance>>& all)
    {
        std::vector<int> slots;
        for (auto& instance : all)
            slots.push_back (saved_slot (*instance->plugin));
        return slots;
    }
} // namespace

TEST (HostingStress, EightInstancesOnTheirOwnThreadsPassAudioThroughUnreportedAndHoldTheEightSlots)
{
    if (! on_private_display())
        return run_test_on_a_private_display (560000);

    // The programs a host is offered are listed when an instance is made.
    const auto folder = user_presets_folder();
    ASSERT_TRUE (folder.getChildFile ("Stress").createDirectory());
    for (int p = 0; p < presets; ++p)
        ASSERT_TRUE (folder.getChildFile ("Stress/Preset " + juce::String (p) + ".preset").replaceWithText (preset_document (-10 * (p + 1))));

    std::vector<std::unique_ptr<Instance>> all;
    for (int i = 0; i < instances; ++i)
    {
        auto instance = std::make_unique<Instance>();
        juce::String error;
        instance->plugin = load_quorvane (sample_rates[i % std::size (sample_rates)], 512, &error);
        ASSERT_NE (instance->plugin, nullptr) << error;
        prepare (*instance, sample_rates[i % std::size (sample_rates)], announced_sizes[i % std::size (announced_sizes)]);
        all.push_back (std::move (instance));
    }

    ASSERT_EQ (all[0]->plugin->getNumPrograms(), presets);

    std::vector<juce::MemoryBlock> component_states, host_states;
    for (auto& instance : all)
    {
        component_states.push_back (component_state (*instance->plugin));
        ASSERT_GT (component_states.back().getSize(), 0u);
        host_states.emplace_back();
        instance->plugin->getStateInformation (host_states.back());
    }

    std::atomic<bool> stop_audio { false }, stop_helpers { false }, threaded_state_loads { true };
    std::atomic<long> program_changes { 0 }, threaded_loads { 0 }, refused_loads { 0 }, presets_saved { 0 };

    std::vector<std::thread> threads;
    for (int i = 0; i < instances; ++i)
        threads.emplace_back ([&, i] { play (*all[(size_t) i], 100 + i, stop_audio); });

    std::vector<std::thread> helpers;
    for (int t = 0; t < 2; ++t)
        helpers.emplace_back ([&, t]
        {
            juce::Random random (200 + t);
            while (! stop_helpers.load())
            {
                auto& plugin = *all[(size_t) random.nextInt (instances)]->plugin;
                plugin.setCurrentProgram (random.nextInt (juce::jmax (1, plugin.getNumPrograms())));
                program_changes.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (3 + random.nextInt (12)));
            }
        });

    for (int t = 0; t < 2; ++t)
        helpers.emplace_back ([&, t]
        {
            juce::Random random (300 + t);
            while (! stop_helpers.load())
            {
                if (threaded_state_loads.load())
                {
                    // A host restores one instance from one thread at a time.
                    auto& plugin = *all[(size_t) (2 * random.nextInt (instances / 2) + t)]->plugin;
                    if (set_component_state (plugin, component_states[(size_t) random.nextInt (instances)]))
                        threaded_loads.fetch_add (1);
                    else
                        refused_loads.fetch_add (1);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (2 + random.nextInt (10)));
            }
        });

    helpers.emplace_back ([&]
    {
        juce::Random random (400);
        int n = 0;
        while (! stop_helpers.load())
        {
            // New names, replaced presets and, now and then, one taken away
            // between a listing and a load.
            const auto target = folder.getChildFile ("Stress/Saved " + juce::String (random.nextInt (6)) + ".preset");
            if (random.nextInt (6) == 0)
                target.deleteFile();
            else
                save_preset_file (target, state_document (component_states[(size_t) random.nextInt (instances)]), n++);
            presets_saved.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (5 + random.nextInt (20)));
        }
    });

    juce::Random random (500);

    const auto reprepare_one = [&]
    {
        auto& instance = *all[(size_t) random.nextInt (instances)];
        prepare (instance, sample_rates[random.nextInt ((int) std::size (sample_rates))],
                 announced_sizes[random.nextInt ((int) std::size (announced_sizes))]);
    };

    // Phase one: no editor; states restored from the helper threads.
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) phase_milliseconds; juce::Time::getMillisecondCounter() < end;)
    {
        pump_messages (60);
        reprepare_one();
    }

    threaded_state_loads = false;

    // Phase two: editors opened and closed, at most three at once.
    std::vector<std::unique_ptr<EditorWindow>> editors;
    std::vector<int> open;
    int next_editor = 0, editors_opened = 0, message_thread_loads = 0;

    const auto editor_phase_start = juce::Time::getMillisecondCounter();
    const auto editor_phase_time = [&] { return (int) (juce::Time::getMillisecondCounter() - editor_phase_start); };

    while (editor_phase_time() < phase_milliseconds
           || (editors_opened < editor_openings && editor_phase_time() < longest_editor_phase_milliseconds))
    {
        if (editors.size() >= 3 || (! editors.empty() && random.nextBool()))
        {
            editors.erase (editors.begin());
            open.erase (open.begin());
        }
        else
        {
            const int k = next_editor++ % instances;
            editors.push_back (std::make_unique<EditorWindow> (*all[(size_t) k]->plugin, juce::Point<int> (20 + 300 * (k % 3), 20 + 300 * (k % 2))));
            open.push_back (k);
            editors_opened += editors.back()->is_open() ? 1 : 0;
        }

        pump_messages (40 + random.nextInt (120));
        keep_modules_loaded();

        auto& plugin = *all[(size_t) random.nextInt (instances)]->plugin;
        const auto& state = host_states[(size_t) random.nextInt (instances)];
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        ++message_thread_loads;

        reprepare_one();
        pump_messages (20);
    }

    stop_helpers = true;
    for (auto& t : helpers)
        t.join();
    stop_audio = true;
    for (auto& t : threads)
        t.join();

    editors.clear();
    pump_messages (300);

    for (int i = 0; i < instances; ++i)
    {
        const auto& instance = *all[(size_t) i];
        EXPECT_GT (instance.blocks.load(), 50) << "instance " << i;
        EXPECT_GT (instance.longer_than_announced.load(), 0) << "instance " << i;
        EXPECT_EQ (instance.altered_blocks.load(), 0) << "instance " << i << " changed " << instance.altered_blocks.load()
                                                       << " blocks, the first of " << instance.first_altered_size << " samples";
    }

    EXPECT_GT (program_changes.load(), 20);
    EXPECT_GT (threaded_loads.load(), 20);
    EXPECT_EQ (refused_loads.load(), 0);
    EXPECT_GT (presets_saved.load(), 20);
    EXPECT_GE (editors_opened, editor_openings);
    EXPECT_GE (message_thread_loads, editor_openings);

    // Eight instances, eight slots: each one held by exactly one of them.
    auto slots = slots_of (all);
    std::sort (slots.begin(), slots.end());
    EXPECT_EQ (slots, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));

    // Every slot comes back when the instances go: new ones start again at 0.
    for (auto& instance : all)
        instance->plugin->releaseResources();
    all.clear();
    pump_messages (200);

    for (int i = 0; i < instances; ++i)
    {
        auto instance = std::make_unique<Instance>();
        instance->plugin = load_quorvane();
        ASSERT_NE (instance->plugin, nullptr);
        prepare (*instance, 48000.0, 512);
        all.push_back (std::move (instance));
    }

    EXPECT_EQ (slots_of (all), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));

    for (auto& instance : all)
        instance->plugin->releaseResources();
    all.clear();
    pump_messages (200);

    const auto log = quorvane_log_file().loadFileAsString();
    EXPECT_TRUE (report_lines (log).isEmpty()) << "reported in the log:\n" << report_lines (log).joinIntoString ("\n");

    std::cout << "stress: " << program_changes.load() << " program changes, " << threaded_loads.load() << " states restored from other threads, "
              << message_thread_loads << " on the message thread, " << presets_saved.load() << " presets saved or removed, "
              << editors_opened << " editors opened" << std::endl;
}

TEST (HostingStress, CpuShareOfTheThreadsWithEightInstancesAndOneEditorShowingAllSixteenChannels)
{
    if (! on_private_display())
        return run_test_on_a_private_display (170000);

    juce::String error;
    const auto shares = measure_cpu_shares (3.0, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    EXPECT_TRUE (shares.all_channels_on);
    EXPECT_GT (shares.audio_total, 0.0);
    EXPECT_GT (shares.render, 0.0) << "no frame was drawn";

    // The figure CI logs carry.
    std::cout << shares.describe() << std::endl;
}
