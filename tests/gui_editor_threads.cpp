// Opening and closing the editor while the audio thread processes without a
// pause: the audio thread reaches the editor only under the callback lock,
// and the closing editor withdraws under it first. Built and run under the
// thread sanitizer too.

#include "support/DisplayTestAccess.h"
#include "support/EditorTestSupport.h"
#include "support/TestSupport.h"

#include "Quorvane_analyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace quorvane_test;
using quillet::DisplayTestAccess;

namespace
{
    /** Runs processBlock on its own thread, one block after the other, with
        a 1 kHz sine, until it is destroyed. */
    class AudioThread
    {
    public:
        explicit AudioThread (QuorvaneAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

        ~AudioThread()
        {
            stop = true;
            thread.join();
        }

        int blocks_processed() const { return blocks.load(); }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            double phase = 0.0;
            const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0;

            while (! stop)
            {
                for (int i = 0; i < 512; ++i, phase += step)
                    buffer.setSample (0, i, 0.5f * (float) std::sin (phase));
                buffer.copyFrom (1, 0, buffer, 0, 0, 512);
                phase = std::fmod (phase, 2.0 * juce::MathConstants<double>::pi);

                processor.processBlock (buffer, midi);
                ++blocks;
            }
        }

        QuorvaneAudioProcessor& processor;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
} // namespace

TEST (EditorThreads, OpeningAndClosingTheEditorAHundredTimesWhileAudioRuns)
{
    reset_shared_state();
    auto processor = prepared_processor();
    int windows_with_gl = 0;

    {
        AudioThread audio (*processor);

        for (int i = 0; i < 100; ++i)
        {
            auto editor = create_editor (*processor);
            ASSERT_NE (editor, nullptr) << "iteration " << i;

            // Every fourth editor goes on screen, where its display attaches
            // an OpenGL context and a render thread starts drawing.
            std::unique_ptr<juce::Component> window;
            if (i % 4 == 1)
            {
                window = std::make_unique<juce::Component> ("host window");
                window->setBounds (60, 60, editor->getWidth(), editor->getHeight());
                window->addAndMakeVisible (*editor);
                window->addToDesktop (0);
                window->setVisible (true);
            }

            // Mostly closed right after it opened; now and then only once its
            // controls are bound and the user has moved a level (which takes
            // the range off automatic while the audio thread steps it).
            if (i % 4 == 3)
            {
                wait_for_attachments (*editor);
                Access::min_db_slider (*editor).setValue (-100.0 - i, juce::sendNotificationSync);
                Access::range_box (*editor).setSelectedItemIndex (1, juce::sendNotificationSync);
            }

            if (window != nullptr && i % 20 == 1)
            {
                auto& context = DisplayTestAccess::context (Access::display (*editor));
                if (pump_until ([&] { return context.isAttached(); }, 10000))
                    ++windows_with_gl;
                pump_messages (60);
            }
            else
            {
                pump_messages (i % 3 == 0 ? 0 : 20);
            }

            editor.reset();
            EXPECT_EQ (processor->get_editor(), nullptr) << "iteration " << i;
            window.reset();
        }

        EXPECT_GT (audio.blocks_processed(), 100);
    }

    EXPECT_GT (windows_with_gl, 0) << "no editor on screen ever got its OpenGL context";
    EXPECT_EQ (processor->get_editor(), nullptr);
}
