#include "PluginProcessor.h"
#include "Quorvane_analyzer.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUORVANE_SANITIZED 1
 // The sanitizer runtimes offer allocation hooks (declared in their
 // allocator_interface.h, which not every toolchain installs).
 extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                           void (*) (const volatile void*));
#else
 #define QUORVANE_SANITIZED 0
#endif

struct AnalyzerTestAccess
{
    static const std::vector<float>& history (const Quorvane_analyzer& a) { return a.delay_line; }
};

//==============================================================================
// Counts the heap allocations the current thread makes while counting is on.
namespace allocations
{
    thread_local bool counting = false;
    thread_local long count = 0;

    void note() noexcept
    {
        if (counting)
            ++count;
    }
}

#if QUORVANE_SANITIZED
namespace
{
    void on_malloc (const volatile void*, size_t) { allocations::note(); }
    void on_free (const volatile void*) {}
    const int hooks_installed = __sanitizer_install_malloc_and_free_hooks (on_malloc, on_free);
}
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t n) { allocations::note(); return __libc_malloc (n); }
    void* calloc (size_t n, size_t s) { allocations::note(); return __libc_calloc (n, s); }
    void* realloc (void* p, size_t n) { allocations::note(); return __libc_realloc (p, n); }
    void* aligned_alloc (size_t a, size_t n) { allocations::note(); return __libc_memalign (a, n); }
    void* memalign (size_t a, size_t n) { allocations::note(); return __libc_memalign (a, n); }
    int posix_memalign (void** p, size_t a, size_t n)
    {
        allocations::note();
        *p = __libc_memalign (a, n);
        return *p != nullptr ? 0 : 12;
    }
}
#endif

//==============================================================================
namespace
{
    using namespace quorvane_test;

    juce::AudioBuffer<float> block_of (int channels, int n, std::function<float (int channel, int index)> f)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, f (c, i));
        return buffer;
    }

    /** The last n samples an analyser received. */
    std::vector<float> received (int analyser, size_t n)
    {
        const auto& h = AnalyzerTestAccess::history (shared_analyzers[analyser]);
        if (h.size() < n)
            return {};
        return { h.end() - (long) n, h.end() };
    }

    void process (QuorvaneAudioProcessor& p, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    std::unique_ptr<QuorvaneAudioProcessor> prepared (int input_channels = 2)
    {
        auto p = std::make_unique<QuorvaneAudioProcessor>();

        if (input_channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (p->setBusesLayout (mono));
        }

        p->prepareToPlay (48000.0, 512);
        return p;
    }
}

TEST (Processor, StereoFeedsLeftAndRightUnchangedAndPassesTheAudioThrough)
{
    auto p = prepared();
    const int s = p->get_instance_slot();
    ASSERT_EQ (s, 0);

    auto buffer = block_of (2, 300, [] (int c, int i) { return c == 0 ? std::sin ((float) i * 0.1f) : 0.001f * (float) i; });
    const juce::AudioBuffer<float> input (buffer);
    process (*p, buffer);

    for (int c = 0; c < 2; ++c)
    {
        std::vector<float> expected (input.getReadPointer (c), input.getReadPointer (c) + 300);
        EXPECT_EQ (received (2 * s + c, 300), expected) << "channel " << c;
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 300 * sizeof (float)), 0);
    }
}

TEST (Processor, MidSideFeedsHalfTheSumAndHalfTheDifference)
{
    auto p = prepared();
    set_value (*p, "channel", 1.0f);

    auto buffer = block_of (2, 64, [] (int c, int) { return c == 0 ? 1.0f : 0.5f; });
    process (*p, buffer);

    EXPECT_EQ (received (0, 64), std::vector<float> (64, 0.75f));
    EXPECT_EQ (received (1, 64), std::vector<float> (64, 0.25f));
    EXPECT_EQ (buffer.getSample (0, 10), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 10), 0.5f);
}

TEST (Processor, AMonoInstanceFeedsBothAnalysersAndMarksOneChannel)
{
    channel_activity = 0;
    auto p = prepared (1);
    ASSERT_EQ (p->getTotalNumInputChannels(), 1);

    auto buffer = block_of (1, 128, [] (int, int i) { return (float) i / 128.0f; });
    process (*p, buffer);
    EXPECT_EQ (received (0, 128), received (1, 128));
    EXPECT_EQ (received (0, 128)[5], 5.0f / 128.0f);
    EXPECT_TRUE (channel_activity_set::is_active (0));
    EXPECT_FALSE (channel_activity_set::is_active (1));

    set_value (*p, "channel", 1.0f);
    process (*p, buffer);
    EXPECT_EQ (received (0, 128)[5], 5.0f / 128.0f);
    EXPECT_EQ (received (1, 128), std::vector<float> (128, 0.0f));
}

TEST (Processor, EachBlockIsAnalysedWithExactlyItsOwnLength)
{
    auto p = prepared();
    const int lengths[] = { 100, 512, 1, 333, 64 };

    for (int n : lengths)
    {
        const auto before = AnalyzerTestAccess::history (shared_analyzers[0]).size();
        auto buffer = block_of (2, n, [n] (int c, int i) { return (float) (n * 10 + c + i); });
        process (*p, buffer);

        const auto after = AnalyzerTestAccess::history (shared_analyzers[0]).size();
        if (after > before) // no transform cut the history in between
            EXPECT_EQ (after - before, (size_t) n);
        EXPECT_EQ (received (1, (size_t) n).front(), (float) (n * 10 + 1));
        EXPECT_EQ (received (1, (size_t) n).back(), (float) (n * 10 + 1 + n - 1));
    }
}

TEST (Processor, ANinthInstancePassesAudioThroughAndAnalysesNothing)
{
    std::vector<std::unique_ptr<QuorvaneAudioProcessor>> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back (prepared());

    auto ninth = prepared();
    ASSERT_EQ (ninth->get_instance_slot(), -1);
    EXPECT_FLOAT_EQ (value_of (*ninth, "instanceId"), -1.0f);

    std::vector<size_t> sizes;
    for (auto& a : shared_analyzers)
        sizes.push_back (AnalyzerTestAccess::history (a).size());
    const auto activity = channel_activity.load();

    auto buffer = block_of (2, 256, [] (int c, int i) { return (float) (c + i); });
    const juce::AudioBuffer<float> input (buffer);
    process (*ninth, buffer);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (AnalyzerTestAccess::history (shared_analyzers[i]).size(), sizes[(size_t) i]);
    EXPECT_EQ (channel_activity.load(), activity);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (1), input.getReadPointer (1), 256 * sizeof (float)), 0);
}

TEST (Processor, ANinthInstanceTakesAFreedSlotAtItsNextPrepareOrStateLoad)
{
    struct Way
    {
        const char* name;
        std::function<void (QuorvaneAudioProcessor&)> retry;
        float parameter_after; // a state load does not write the slot it got back
    };
    const Way ways[] = {
        { "prepareToPlay", [] (QuorvaneAudioProcessor& p) { p.prepareToPlay (48000.0, 512); }, 6.0f },
        { "setStateInformation", [] (QuorvaneAudioProcessor& p) {
              const auto state = state_of (p);
              p.setStateInformation (state.getData(), (int) state.getSize());
          }, -1.0f },
    };

    for (const auto& way : ways)
    {
        channel_activity = 0;
        std::vector<std::unique_ptr<QuorvaneAudioProcessor>> eight;
        for (int i = 0; i < 8; ++i)
            eight.push_back (prepared());

        auto ninth = prepared();
        way.retry (*ninth);
        ASSERT_EQ (ninth->get_instance_slot(), -1) << way.name;

        eight[6].reset();
        way.retry (*ninth);
        EXPECT_EQ (ninth->get_instance_slot(), 6) << way.name;
        EXPECT_FLOAT_EQ (value_of (*ninth, "instanceId"), way.parameter_after) << way.name;

        // Its blocks reach the analysers of slot 6 from now on.
        auto buffer = block_of (2, 64, [] (int c, int i) { return (float) (100 * c + i); });
        process (*ninth, buffer);
        EXPECT_EQ (received (12, 64).back(), 63.0f) << way.name;
        EXPECT_EQ (received (13, 64).front(), 100.0f) << way.name;
        EXPECT_TRUE (channel_activity_set::is_active (12) && channel_activity_set::is_active (13)) << way.name;
    }
}

TEST (Processor, AMoveToAnotherSlotLeavesTheOldSlotsBitsAsTheyWere)
{
    const juce::String prefer_slot_5 = "<QuorvaneState><PARAM id=\"instanceId\" value=\"5\"/></QuorvaneState>";

    for (int channels : { 1, 2 })
    {
        channel_activity = 0;
        const std::uint32_t bits = channels == 1 ? 1u : 3u;
        auto buffer = block_of (channels, 64, [] (int, int i) { return (float) i; });

        auto p = prepared (channels);
        ASSERT_EQ (p->get_instance_slot(), 0);
        process (*p, buffer);
        ASSERT_EQ (channel_activity.load(), bits);

        // Taking and giving back slots touches no bit: slot 0 keeps its last
        // values, slot 5 shows up with the first block processed there.
        p->setStateInformation (prefer_slot_5.toRawUTF8(), (int) prefer_slot_5.getNumBytesAsUTF8());
        ASSERT_EQ (p->get_instance_slot(), 5) << channels;
        EXPECT_EQ (channel_activity.load(), bits) << channels;
        process (*p, buffer);
        EXPECT_EQ (channel_activity.load(), bits | bits << 10) << channels;

        // Until whoever takes slot 0 refreshes them.
        auto newcomer = prepared (2);
        ASSERT_EQ (newcomer->get_instance_slot(), 0);
        EXPECT_EQ (channel_activity.load(), 3u | bits << 10) << channels;

        // Going away clears only the slot an instance holds.
        p.reset();
        EXPECT_EQ (channel_activity.load(), 3u) << channels;
    }
}

TEST (Processor, PreparePrefersTheSlotOfItsParameterAndDestructionFreesIt)
{
    channel_activity = 0;
    {
        QuorvaneAudioProcessor p;
        set_value (p, "instanceId", 4.0f);
        p.prepareToPlay (44100.0, 128);
        EXPECT_EQ (p.get_instance_slot(), 4);
        EXPECT_EQ (channel_activity.load(), 3u << 8);

        p.prepareToPlay (44100.0, 128); // holds a slot: keeps it
        EXPECT_EQ (p.get_instance_slot(), 4);
    }
    EXPECT_EQ (channel_activity.load(), 0u);
    EXPECT_TRUE (instance_manager.taken().none());
}

TEST (Processor, OnlyMatchingMonoOrStereoLayoutsAreSupported)
{
    QuorvaneAudioProcessor p;
    using Set = juce::AudioChannelSet;

    struct Case { Set in, out; bool supported; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true }, { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false }, { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, ProcessBlockAllocatesNothingOncePrepared)
{
    auto p = prepared();
    set_value (*p, "channel", 1.0f);

    std::vector<juce::AudioBuffer<float>> blocks;
    for (int n : { 512, 480, 512, 37, 512 })
        blocks.push_back (block_of (2, n, [] (int c, int i) { return std::sin ((float) (i + c) * 0.05f); }));

    // Let the sample histories reach their largest size first.
    for (int i = 0; i < 400; ++i)
        process (*p, blocks[(size_t) i % blocks.size()]);

    allocations::count = 0;
    allocations::counting = true;
    for (int i = 0; i < 400; ++i)
        process (*p, blocks[(size_t) i % blocks.size()]);
    allocations::counting = false;

    EXPECT_EQ (allocations::count, 0);

    // The counter itself works.
    allocations::counting = true;
    auto* probe = new std::vector<int> (100);
    allocations::counting = false;
    delete probe;
    EXPECT_GT (allocations::count, 0);
}

// A host's automation of two parameters, without gestures, as the parameter
// tree takes it in: each change is written into the tree, with the undo
// history, by the next flush. The history stays within its bounds however
// long it goes on; it still records, and a state load still clears it.
TEST (Processor, AutomationWithoutGesturesKeepsTheUndoHistoryBounded)
{
    QuorvaneAudioProcessor p;
    auto& parameters = p.get_parameters();
    ASSERT_NE (parameters.undoManager, nullptr);
    auto& history = *parameters.undoManager;

    auto* max_db = parameters.getParameter ("maxDb");
    auto* min_db = parameters.getParameter ("minDb");

    // The units of one change, as the history counts them.
    max_db->setValueNotifyingHost (0.25f);
    parameters.copyState();
    const int units_of_a_change = history.getNumberOfUnitsTakenUpByStoredCommands();
    ASSERT_GT (units_of_a_change, 0);

    // Beyond its limits the history keeps 30 transactions, and one more is
    // open.
    const int most_units = 31 * QuorvaneAudioProcessor::changes_per_transaction * units_of_a_change;

    int largest = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const float v = (float) (i % 1000) / 1000.0f;
        max_db->setValueNotifyingHost (v);
        min_db->setValueNotifyingHost (1.0f - v);
        parameters.copyState();
        largest = std::max (largest, history.getNumberOfUnitsTakenUpByStoredCommands());
    }

    EXPECT_GT (history.getNumberOfUnitsTakenUpByStoredCommands(), 0);
    EXPECT_LE (largest, most_units);
    EXPECT_TRUE (history.canUndo());

    const auto state = state_of (p);
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (history.getNumberOfUnitsTakenUpByStoredCommands(), 0);
    EXPECT_FALSE (history.canUndo());
}
