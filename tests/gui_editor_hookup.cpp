// How the processor reaches its editor: the sample rate in prepareToPlay, the
// look-and-feel that createEditor installs, and the automatic range that
// processBlock drives under the callback lock.

#include "support/DisplayTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/ProcessorFixtures.h"
#include "support/TestSupport.h"

#include "PluginInstanceId.h"
#include "Quorvane_analyzer.h"
#include "vq_utils/UI/LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace quorvane_test;
using quillet::DisplayTestAccess;

namespace
{
    // Each of the sixteen shared analysers must hold exactly this rate; exact float equality works
    // because the rates these tests use are whole numbers a float stores exactly. `when` names the
    // step in any failure message.
    void expect_all_analysers_at (float rate, const char* when)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (shared_analyzers[i].sample_rate.load(), rate) << "analyser " << i << ", " << when;
    }

    /** Blocks of a sine at 48 kHz, 512 samples each, into the processor. */
    void process_sine (QuorvaneAudioProcessor& processor, float seconds, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        // The phase advance per sample for a 1 kHz tone at 48 kHz: 2π·1000/48000 ≈ 0.1309 rad, so
        // one cycle takes 48 samples.
        const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0;

        // The block count is truncated: 0.5 s gives 0.5·48000/512 = 46.875, so 46 blocks; 0.1 s
        // gives 9 blocks. The phase carries over from block to block, so the tone has no seams.
        for (int b = 0; b < (int) (seconds * 48000.0f / 512.0f); ++b)
        {
            for (int i = 0; i < 512; ++i, phase += step)
                buffer.setSample (0, i, amplitude * (float) std::sin (phase));
            // The right channel is a copy of the left, so both channels carry the same signal.
            buffer.copyFrom (1, 0, buffer, 0, 0, 512);
            processor.processBlock (buffer, midi);
        }
    }

    void process_silence (QuorvaneAudioProcessor& processor, int blocks = 1)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        // A JUCE AudioBuffer's samples are undefined after construction, so it must be cleared to
        // be silent.
        buffer.clear();
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
            processor.processBlock (buffer, midi);
    }

    class EditorHookUp : public ::testing::Test
    {
    protected:
        // Every test starts from reset_shared_state, so analyser rates, peaks and activity bits
        // from an earlier test do not carry over.
        void SetUp() override { reset_shared_state(); }
        // Opening an editor makes its look-and-feel the desktop default, as tests below check;
        // clearing the default here keeps that pointer from reaching later tests.
        void TearDown() override { juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr); }
    };
} // namespace

//==============================================================================
TEST_F (EditorHookUp, TheProcessorOffersItsEditorOnlyWhileItIsOpen)
{
    QuorvaneAudioProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.get_editor(), nullptr);

    auto editor = create_editor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (processor.get_editor(), editor.get());
    // createEditorIfNeeded returns the active editor when one exists, so getting the same pointer
    // shows the new editor was registered as active.
    EXPECT_EQ (processor.createEditorIfNeeded(), editor.get()) << "a second request finds the open editor";

    editor.reset();
    EXPECT_EQ (processor.get_editor(), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), nullptr) << "the editor withdraws itself when it goes";
}

TEST_F (EditorHookUp, PrepareToPlayReachesTheAnalysersOnlyThroughAnOpenEditor)
{
    auto processor = prepared_processor();
    // prepared_processor prepares the processor with no editor open, so the analysers keep the
    // rate they start with.
    expect_all_analysers_at (44100.0f, "prepared without an editor");

    // Even a different rate in prepareToPlay does not reach the analysers while no editor is open.
    processor->prepareToPlay (96000.0, 512);
    expect_all_analysers_at (44100.0f, "prepared again without an editor");

    {
        // The host's rate is still 48 kHz; the editor hands it on when it opens.
        auto editor = create_editor (*processor);
        expect_all_analysers_at (48000.0f, "after opening the editor");

        // With the editor open, a new prepareToPlay reaches both the shared analysers and the
        // editor's display.
        processor->prepareToPlay (96000.0, 512);
        expect_all_analysers_at (96000.0f, "prepared with the editor open");
        EXPECT_EQ (DisplayTestAccess::sample_rate (Access::display (*editor)), 96000.0f);
    }

    // Once the editor is gone, 22050 Hz does not arrive: the analysers keep 96000, the last rate
    // an open editor passed on.
    processor->prepareToPlay (22050.0, 256);
    expect_all_analysers_at (96000.0f, "prepared after the editor closed");
}

TEST_F (EditorHookUp, AnUnpreparedProcessorsEditorLeavesTheAnalysersClockAlone)
{
    // An unprepared processor reports a rate of 0, which would stop every
    // analyser's clock; the editor passes only a real rate on.
    struct Case { double host_rate; float expected; };
    // A host rate of 0 stands for a processor that was never given a rate; the analysers must then
    // keep 44100. The other two cases check that a real rate is passed on unchanged.
    const Case cases[] = { { 0.0, 44100.0f }, { 48000.0, 48000.0f }, { 192000.0, 192000.0f } };

    for (const auto& c : cases)
    {
        // Each case resets the shared state, because the previous case's editor has already set a
        // rate on every analyser.
        reset_shared_state();
        QuorvaneAudioProcessor processor;
        // setRateAndBufferSizeDetails sets the rate the processor reports without calling
        // prepareToPlay.
        if (c.host_rate > 0.0)
            processor.setRateAndBufferSizeDetails (c.host_rate, 512);

        auto editor = create_editor (processor);
        expect_all_analysers_at (c.expected, juce::String (c.host_rate).toRawUTF8());
    }
}

//==============================================================================
TEST_F (EditorHookUp, EveryEditorInstallsTheOneLookAndFeelAsTheDefault)
{
    // A separate look-and-feel is made the default before each editor opens, so the test can see
    // the editor replace it.
    juce::LookAndFeel_V4 someone_elses;
    QuorvaneAudioProcessor processor;

    juce::LookAndFeel* installed[2] = {};
    // Two passes, each opening and then closing an editor at the end of the loop body; the second
    // pass checks that reopening installs the same object.
    for (auto*& slot : installed)
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&someone_elses);
        auto editor = create_editor (processor);
        // The desktop default is read while the editor is still open, and it must also be the
        // editor's own look-and-feel.
        slot = &juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_EQ (&editor->getLookAndFeel(), slot);
    }

    EXPECT_EQ (installed[0], vq::LookAndFeel::getInstance());
    EXPECT_EQ (installed[1], installed[0]) << "closing and reopening must not make a second look-and-feel";
}

TEST_F (EditorHookUp, TwoEditorsOfTwoProcessorsFindTheSameColours)
{
    QuorvaneAudioProcessor first_processor, second_processor;
    auto first = create_editor (first_processor);
    auto second = create_editor (second_processor);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Both editors use one look-and-feel object, so their colours cannot drift apart.
    EXPECT_EQ (&first->getLookAndFeel(), &second->getLookAndFeel());

    const std::pair<int, juce::uint32> colours[] = {
        { juce::TextButton::buttonColourId, 0xff1f1f1f },       { juce::TextButton::buttonOnColourId, 0xff6e7182 },
        { juce::Label::textColourId, 0xffc6c6c6 },              { juce::ComboBox::backgroundColourId, 0xff181818 },
        { juce::ResizableWindow::backgroundColourId, 0xff2b2b2b }, { juce::PopupMenu::backgroundColourId, 0xff2b2b2b },
        { vq::LookAndFeel::titleBarColourId, 0xff2b2b2b },      { juce::TooltipWindow::textColourId, 0xffcacaca },
    };
    // Each colour id is checked on both editors and on their help buttons; std::hex prints a
    // failing id in hex.
    for (const auto& [id, argb] : colours)
    {
        EXPECT_EQ (first->findColour (id).getARGB(), argb) << std::hex << id;
        EXPECT_EQ (second->findColour (id).getARGB(), argb) << std::hex << id;
        EXPECT_EQ (Access::about_button (*first).findColour (id), Access::about_button (*second).findColour (id))
            << std::hex << id;
    }
}

//==============================================================================
TEST_F (EditorHookUp, ANinthInstancesEditorStillFollowsTheVisibleAnalysers)
{
    // Eight prepared processors fill instance slots 0 to 7. The ninth gets slot -1, meaning it has
    // no slot of its own.
    std::vector<std::unique_ptr<QuorvaneAudioProcessor>> eight;
    for (int s = 0; s < 8; ++s)
        eight.push_back (prepared_processor());
    ASSERT_EQ (eight.back()->get_instance_slot(), 7);

    auto ninth = prepared_processor();
    ASSERT_EQ (ninth->get_instance_slot(), -1);

    auto editor = open_bound_editor (*ninth);
    ASSERT_NE (editor, nullptr);
    auto& display = Access::display (*editor);
    // The range step under test runs only with automatic range on.
    ASSERT_TRUE (display.auto_range.load());
    ASSERT_EQ (display.get_visible_mask(), std::bitset<16> (1)) << "button 0 is on by default";

    // Slot 0's instance feeds analyser 0, which the ninth editor shows.
    process_sine (*eight[0], 0.5f);
    // A peak above -100 dB shows that the sine reached analyser 0. The display still shows -12,
    // because no block of the ninth instance has run a range step yet.
    const float peak = shared_analyzers[0].peak_max_db.load();
    ASSERT_GT (peak, -100.0f);
    ASSERT_EQ (display.display_max_db.load(), -12.0f);

    // The activity bits are captured first, so the silent block below can be shown to leave them
    // unchanged.
    const auto activity = channel_activity.load();
    process_silence (*ninth);

    // One silent block of the ninth instance moves the display's top edge to analyser 0's peak,
    // clamped to the range -200 to 40 dB.
    EXPECT_FLOAT_EQ (display.display_max_db.load(), juce::jlimit (-200.0f, 40.0f, peak));
    EXPECT_EQ (channel_activity.load(), activity) << "a ninth instance touches no channel-activity bit";

    editor.reset();
}

TEST_F (EditorHookUp, ABlockSkipsTheRangeStepWhileTheCallbackLockIsBusy)
{
    auto processor = prepared_processor();
    auto editor = open_bound_editor (*processor);
    ASSERT_NE (editor, nullptr);
    auto& display = Access::display (*editor);
    ASSERT_TRUE (display.auto_range.load());

    // A held peak that the next range step would put at the top edge.
    shared_analyzers[0].peak_max_db = -33.0f;
    shared_analyzers[0].auto_floor_db = -150.0f;

    juce::WaitableEvent held, release;
    // The holder thread keeps the processor's callback lock until it is released, or for at most
    // 10 s.
    std::thread holder ([&]
    {
        const juce::ScopedLock lock (processor->getCallbackLock());
        held.signal();
        release.wait (10000);
    });
    // Waiting for the signal ensures the lock is really held before processBlock is called.
    ASSERT_TRUE (held.wait (10000));

    // processBlock must neither wait for the lock nor reach the editor.
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    const float floor_before = shared_analyzers[0].auto_floor_db.load();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // If processBlock waited for the lock, it would block until the holder's 10 s wait ran out.
    // That is well above the 5000 ms limit checked below, so a wait cannot pass unnoticed.
    processor->processBlock (buffer, midi);
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    // The silent block may have moved the analyser's floor and peak; restoring them gives the
    // later step the same starting values.
    shared_analyzers[0].auto_floor_db = floor_before;
    shared_analyzers[0].peak_max_db = -33.0f;

    EXPECT_EQ (display.display_max_db.load(), -12.0f) << "the step ran although the lock was busy";
    EXPECT_LT (took, 5000.0) << "processBlock waited for the callback lock";

    release.signal();
    holder.join();

    // With the lock free the step runs; a host holding the (re-entrant) lock
    // around processBlock is no obstacle either.
    {
        // The same thread already holds the lock here; the callback lock is re-entrant, so
        // processBlock's own attempt to take it still succeeds.
        const juce::ScopedLock host_lock (processor->getCallbackLock());
        shared_analyzers[0].peak_max_db = -33.0f;
        processor->processBlock (buffer, midi);
    }
    EXPECT_FLOAT_EQ (display.display_max_db.load(), shared_analyzers[0].peak_max_db.load());
}

TEST_F (EditorHookUp, BlocksAfterTheEditorClosedReachNothing)
{
    auto processor = prepared_processor();
    auto editor = open_bound_editor (*processor);
    ASSERT_NE (editor, nullptr);
    // Four silent blocks with the editor open, so it has been reached from the audio path before
    // it closes.
    process_silence (*processor, 4);

    editor.reset();
    EXPECT_EQ (processor->get_editor(), nullptr);

    // Under the address sanitizer a block that reached the deleted editor or
    // its display would be reported here.
    process_sine (*processor, 0.1f);
    // The test has nothing to assert: it fails only if the sanitizer reports an error or the
    // process crashes.
    SUCCEED();
}
