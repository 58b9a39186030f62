// The display's threads meeting for real, for ThreadSanitizer: eight audio
// threads feed their slots' analysers, the render thread draws all sixteen
// (peaks and spectrogram on) into a real context on the test desktop, the
// message thread changes the block size and the other analysis settings and
// clears the peaks, and one more audio thread runs the automatic range.

#include "support/DisplayTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace quorvane_test;
using Access = quillet::DisplayTestAccess;

namespace
{
constexpr int run_ms = 4000;

TEST (DisplayThreads, AudioRenderAndMessageThreadsShareTheAnalysersSafely)
{
    reset_shared_analyzers();

    auto window = make_test_window ("threads window", { 80, 80, 630, 314 });
    auto display = std::make_unique<quillet::Quorvane_analyzer_component>();
    display->setBounds (window->getLocalBounds());
    window->addAndMakeVisible (*display);

    display->set_visible_mask (0xffff);
    display->set_show_peaks (true);
    display->show_spectrogram = true;
    display->set_auto_range (true);
    window->setVisible (true);

    ASSERT_TRUE (pump_until ([&] { return Access::has_graphics (*display); }, 30000)) << "no OpenGL context";

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::vector<std::thread> threads;

    // One audio thread per instance slot, each feeding its two analysers.
    for (int slot = 0; slot < 8; ++slot)
    {
        threads.emplace_back ([&, slot]
        {
            std::vector<float> left (512), right (512);
            double phase = 0.0;
            const double step = 2.0 * juce::MathConstants<double>::pi * (200.0 + 300.0 * slot) / 44100.0;

            while (! stop.load())
            {
                for (size_t i = 0; i < left.size(); ++i)
                {
                    left[i] = 0.5f * (float) std::sin (phase);
                    right[i] = 0.25f * (float) std::sin (1.5 * phase);
                    phase += step;
                }

                shared_analyzers[2 * slot].process (left.data(), left.size());
                shared_analyzers[2 * slot + 1].process (right.data(), right.size());
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    // The owning instance's audio thread runs the automatic range.
    threads.emplace_back ([&]
    {
        while (! stop.load())
        {
            display->update_auto_range (512);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The message thread: settings and mouse-ups while the timer asks for frames.
    const size_t sizes[] = { 4096, 2048, 8192, 16384 };
    bool drew = false;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) run_ms;

    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        pump_messages (60);

        // Rows advance with frames until the next mouse-up clears them.
        drew = drew || Access::spectrogram_row (*display) > 0;

        switch (step % 6)
        {
            case 0: display->set_buffer_size (sizes[(step / 6) % 4]); break;
            case 1: display->mouseUp (make_mouse_event (*display)); break;
            case 2: display->set_refresh_ms (40 + (step % 5) * 40); break;
            case 3: display->set_average (1 + step % 8); break;
            case 4: display->line_mode = ! display->line_mode; break;
            case 5: display->set_sample_rate (step % 2 == 0 ? 48000.0f : 44100.0f); break;
        }
    }

    stop = true;
    for (auto& t : threads)
        t.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_TRUE (Access::has_graphics (*display));
    EXPECT_TRUE (drew) << "no frame was drawn";
    EXPECT_GE (display->display_max_db.load(), -200.0f);

    display = nullptr;
    window = nullptr;
    reset_shared_analyzers();
}
} // namespace
