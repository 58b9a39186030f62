// End to end: the built Quorvane.vst3 in the framework's VST3 host, its
// editor on screen, a 1 kHz sine processed on an audio thread while the
// message loop runs; the screen then shows channel 0's average curve peaking
// at the column of 1 kHz and the channel-pair label.

#include "support/PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>


using namespace quorvane_host;

namespace
{
    constexpr double sample_rate = 48000.0;
    constexpr int block_size = 512;

    // Where the editor puts its display, and the display its drawing area.
    const juce::Rectangle<int> display_in_editor_at_default_size (8, 48, 856, 256);
    constexpr int drawing_area_left = 30, drawing_area_top = 14;
    const juce::Rectangle<int> pair_label_in_editor (744, 320, 112, 72);

    const juce::Colour background (0xff080808);
    const juce::Colour channel_colour_0 (0xff468966);

    /** The whole screen of the test's display, as ImageMagick grabs it (the
        OpenGL layer is not in any component snapshot). */
    juce::Image grab_screen (const juce::File& png)
    {
        png.getParentDirectory().createDirectory();
        png.deleteFile();

        juce::ChildProcess import;
        if (! import.start (juce::StringArray { "import", "-window", "root", png.getFullPathName() }))
            return {};
        import.waitForProcessToFinish (60000);
        return juce::ImageFileFormat::loadFrom (png);
    }

    /** The hue of channel colour 0 (green well above red, above blue),
        however faintly it is blended over the dark background. */
    bool has_channel_0_hue (juce::Colour c)
    {
        const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        return g >= 30 && g > r + 12 && g > b + 6 && b > r;
    }

    /** Log-frequency column of f in a drawing area of width w, from 10 Hz to
        half the sample rate. */
    double column_of (double frequency, double width)
    {
        return (std::log (frequency) - std::log (10.0)) / (std::log (sample_rate / 2.0) - std::log (10.0)) * width;
    }

    /** Plays seconds of a 1 kHz sine of amplitude 0.5, block after block at
        about the pace of real time. */
    void play_sine (juce::AudioProcessor& processor, double seconds, std::atomic<bool>& done)
    {
        juce::AudioBuffer<float> buffer (2, block_size);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const double step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / sample_rate;
        const int blocks = (int) std::ceil (seconds * sample_rate / block_size);
        const auto block_ms = 1000.0 * block_size / sample_rate;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block_size; ++i, phase += step)
                buffer.setSample (0, i, 0.5f * (float) std::sin (phase));
            buffer.copyFrom (1, 0, buffer, 0, 0, block_size);

            processor.processBlock (buffer, midi);

            const auto due = start + (b + 1) * block_ms;
            if (const auto wait = due - juce::Time::getMillisecondCounterHiRes(); wait > 0)
                juce::Thread::sleep ((int) wait);
        }

        done = true;
    }

} // namespace

TEST (HostingEditor, TheEditorOnScreenDrawsA1kHzSineAtItsColumnInChannelColourZero)
{
    if (! on_private_display())
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        juce::uint32 exit_code = 0;
        const auto output = run_on_a_private_display ({ "--gtest_filter=" + juce::String (info->test_suite_name()) + "." + info->name() },
                                                      exit_code);
        std::cout << output << std::flush;
        EXPECT_EQ (exit_code, 0u) << "the test failed on its own display";
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << "the test did not run on its own display";
        return;
    }

    juce::String error;
    auto plugin = load_quorvane (sample_rate, block_size, &error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->setRateAndBufferSizeDetails (sample_rate, block_size);
    plugin->prepareToPlay (sample_rate, block_size);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_GT (editor->getWidth(), 0);

    juce::Component window ("host window");
    window.setOpaque (true);
    window.setBounds (60, 50, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (false);
    pump_messages (500);

    ASSERT_EQ (editor->getWidth(), 872);
    ASSERT_EQ (editor->getHeight(), 400);

    // A second of audio on an audio thread of its own while the message loop
    // runs the editor's and the display's timers and the frames.
    std::atomic<bool> done { false };
    std::thread audio ([&] { play_sine (*plugin, 1.0, done); });
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    while (! done && juce::Time::getMillisecondCounterHiRes() < deadline)
        pump_messages (20);
    audio.join();
    ASSERT_TRUE (done.load());

    // Frames keep coming after the audio stopped; the curves stay.
    pump_messages (1500);

    const auto png = juce::File (QUORVANE_TEST_BINARY_DIR).getChildFile ("artefacts").getChildFile ("editor_end_to_end.png");
    const auto screen = grab_screen (png);
    ASSERT_TRUE (screen.isValid()) << "no screenshot in " << png.getFullPathName();

    const auto editor_origin = editor->getScreenPosition();
    const auto area = display_in_editor_at_default_size.withTrimmedLeft (drawing_area_left)
                                                       .withTrimmedTop (drawing_area_top)
                                                       + editor_origin;
    ASSERT_TRUE (screen.getBounds().contains (area)) << area.toString();

    // The drawing area is the dark background, not the grey window behind it.
    const auto corner = screen.getPixelAt (area.getRight() - 3, area.getBottom() - 3);
    EXPECT_LT (corner.getBrightness(), 0.15f) << corner.toDisplayString (false);

    // Per column, the highest pixel of the curve's hue.
    int best_column = -1, best_row = area.getHeight();
    int hue_pixels = 0;
    for (int x = 0; x < area.getWidth(); ++x)
        for (int y = 0; y < area.getHeight(); ++y)
            if (has_channel_0_hue (screen.getPixelAt (area.getX() + x, area.getY() + y)))
            {
                ++hue_pixels;
                if (y < best_row)
                {
                    best_row = y;
                    best_column = x;
                }
                break;
            }

    const double expected_column = column_of (1000.0, editor->getWidth() - 16 - drawing_area_left);
    ASSERT_GT (hue_pixels, 100) << "no curve in channel colour 0 on screen; see " << png.getFullPathName();
    EXPECT_NEAR (best_column, expected_column, 3.0)
        << "the curve peaks at column " << best_column << " (row " << best_row << "), 1 kHz is at " << expected_column
        << "; see " << png.getFullPathName();
    EXPECT_LT (best_row, area.getHeight() / 3) << "the peak lies low in the automatic range";

    // The channel-pair label ("0+1" for the first instance) is white text on
    // the editor's grey.
    int white = 0;
    const auto label = pair_label_in_editor + editor_origin;
    for (int y = label.getY(); y < label.getBottom(); ++y)
        for (int x = label.getX(); x < label.getRight(); ++x)
            if (screen.getPixelAt (x, y).getBrightness() > 0.75f)
                ++white;
    EXPECT_GT (white, 60) << "the channel-pair label shows no text; see " << png.getFullPathName();

    std::cout << "curve peak at column " << best_column << ", row " << best_row << " (1 kHz: " << expected_column
              << "), " << hue_pixels << " curve columns, " << white << " label pixels; screenshot "
              << png.getFullPathName() << std::endl;

    keep_modules_loaded();

    // As a host closes the window: withdraw the editor, then delete it.
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    plugin->releaseResources();
}
