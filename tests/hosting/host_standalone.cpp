// The standalone application as a user starts it: on an X display of its
// own, with audio from a JACK server on the dummy driver and a sine client
// feeding its input. The screenshot is kept, and the window's own chrome
// (title bar, title, window keys, the options button) is checked on it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <iostream>

#include <csignal>
#include <unistd.h>

namespace
{
    /** The program's path when it lies on the PATH, else empty. */
    juce::String find_program (const juce::String& name)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        {
            const auto candidate = juce::File (folder).getChildFile (name);
            if (folder.isNotEmpty() && candidate.existsAsFile())
                return candidate.getFullPathName();
        }
        return {};
    }

    /** A child process that is asked to end (SIGTERM, so a JACK server
        clears its shared memory) when the test is done with it, and killed
        if it does not. */
    struct Running
    {
        explicit Running (const juce::StringArray& command, int flags = 0)
        {
            // The shell writes its own process id, then becomes the program.
            juce::StringArray wrapped { "sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pid_file.getFile().getFullPathName() };
            wrapped.addArray (command);
            started = process.start (wrapped, flags);
        }

        ~Running()
        {
            if (! started || ! process.isRunning())
                return;

            if (const auto pid = pid_file.getFile().loadFileAsString().trim().getIntValue(); pid > 0)
            {
                ::kill ((pid_t) pid, SIGTERM);
                process.waitForProcessToFinish (5000);
            }

            if (process.isRunning())
                process.kill();
        }

        juce::TemporaryFile pid_file;
        juce::ChildProcess process;
        bool started = false;
    };

    bool run_to_end (const juce::StringArray& command, int timeout_ms = 20000)
    {
        juce::ChildProcess process;
        return process.start (command, 0) && process.waitForProcessToFinish (timeout_ms) && process.getExitCode() == 0;
    }

    /** The standalone's own settings: JACK, the sine client as input, the
        input not muted (the framework mutes it by default against feedback). */
    void write_standalone_settings()
    {
        const auto file = juce::File ("~/.config/Quorvane.settings");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<PROPERTIES>\n"
                              "  <VALUE name=\"audioSetup\">\n"
                              "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"jack_simple_client\""
                              " audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"512\"/>\n"
                              "  </VALUE>\n"
                              "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
                              "</PROPERTIES>\n");
    }

    bool is_rgb (juce::Colour c, juce::uint32 argb, int tolerance = 2)
    {
        const juce::Colour e (argb);
        return std::abs (c.getRed() - e.getRed()) <= tolerance && std::abs (c.getGreen() - e.getGreen()) <= tolerance
            && std::abs (c.getBlue() - e.getBlue()) <= tolerance;
    }

    /** The first row holding a run of at least length pixels of the colour;
        sets left to where the run starts. */
    int first_row_with_run (const juce::Image& screen, juce::uint32 argb, int length, int& left)
    {
        for (int y = 0; y < screen.getHeight(); ++y)
        {
            int run = 0;
            for (int x = 0; x < screen.getWidth(); ++x)
            {
                run = is_rgb (screen.getPixelAt (x, y), argb, 0) ? run + 1 : 0;
                if (run >= length)
                {
                    left = x - run + 1;
                    return y;
                }
            }
        }
        return -1;
    }
} // namespace

TEST (Standalone, TheApplicationWindowWearsTheProductsChromeWhileASineComesIn)
{
    const auto standalone = juce::File (QUORVANE_STANDALONE_BINARY);
    ASSERT_TRUE (standalone.existsAsFile()) << standalone.getFullPathName();

    const auto jackd = find_program ("jackd"), sine = find_program ("jack_simple_client"), jack_wait = find_program ("jack_wait"),
               jack_connect = find_program ("jack_connect"), xvfb = find_program ("Xvfb"), import = find_program ("import");
    if (jackd.isEmpty() || sine.isEmpty() || jack_wait.isEmpty() || jack_connect.isEmpty())
        GTEST_SKIP() << "JACK is not installed (jackd, jack_simple_client, jack_wait, jack_connect; scripts/setup installs jackd2)";
    if (xvfb.isEmpty() || import.isEmpty())
        GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";

    // A JACK server and an X display of this test's own: nothing else on the
    // machine sees them, and the screenshot holds only the application.
    const auto server = "quorvane-test-" + juce::String ((int) getpid());
    juce::String display;
    const auto in_test_environment = [&] (juce::StringArray command)
    {
        juce::StringArray prefixed { "env", "JACK_DEFAULT_SERVER=" + server, "JACK_NO_AUDIO_RESERVATION=1", "DISPLAY=:" + display };
        prefixed.addArray (command);
        return prefixed;
    };

    // A number well above the ones desktops and other tests take: the framework
    // falls back to ":0" where DISPLAY is unset, so a server there would give
    // the no-display tests running beside this one a display.
    const auto socket_of = [] (int n) { return juce::File ("/tmp/.X11-unix/X" + juce::String (n)); };
    for (int n = 150; n < 250 && display.isEmpty(); ++n)
        if (! socket_of (n).exists() && ! juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists())
            display = juce::String (n);
    ASSERT_TRUE (display.isNotEmpty()) << "no free display number";

    Running x_server ({ xvfb, ":" + display, "-screen", "0", "1280x800x24", "-br", "-nolisten", "tcp" });
    ASSERT_TRUE (x_server.started);
    for (int i = 0; i < 100 && ! socket_of (display.getIntValue()).exists(); ++i)
        juce::Thread::sleep (50);
    ASSERT_TRUE (socket_of (display.getIntValue()).exists()) << "Xvfb did not start on :" << display;

    Running jack (in_test_environment ({ jackd, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512" }));
    ASSERT_TRUE (jack.started);
    ASSERT_TRUE (run_to_end (in_test_environment ({ jack_wait, "-w", "-t", "10" }))) << "the JACK server did not start";

    Running tone (in_test_environment ({ sine }));
    ASSERT_TRUE (tone.started);
    juce::Thread::sleep (500);

    write_standalone_settings();
    Running application (in_test_environment ({ standalone.getFullPathName() }));
    ASSERT_TRUE (application.started);

    // The application joins the JACK graph once its window and audio are up
    // (slowly on a busy machine); then it gets a few seconds of the sine.
    const auto jack_lsp = find_program ("jack_lsp");
    for (int tries = 0; tries < 60; ++tries)
    {
        juce::ChildProcess ports;
        if (jack_lsp.isEmpty() || ! ports.start (in_test_environment ({ jack_lsp })))
            break;
        if (ports.readAllProcessOutput().contains ("Quorvane:in_1"))
            break;
        juce::Thread::sleep (500);
    }
    run_to_end (in_test_environment ({ jack_connect, "jack_simple_client:output1", "Quorvane:in_1" }));
    juce::Thread::sleep (6000);
    ASSERT_TRUE (application.process.isRunning()) << "the application ended";

    const auto png = juce::File (QUORVANE_TEST_BINARY_DIR).getChildFile ("artefacts").getChildFile ("standalone_chrome.png");
    png.getParentDirectory().createDirectory();
    png.deleteFile();
    ASSERT_TRUE (run_to_end (in_test_environment ({ import, "-window", "root", png.getFullPathName() }), 60000));
    const auto screen = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (screen.isValid()) << "no screenshot in " << png.getFullPathName();
    std::cout << "screenshot: " << png.getFullPathName() << std::endl;

    // The title bar: its own grey, the shadow and edge lines at its foot, a
    // white title, and the window keys with their glyphs at its right end.
    int left = 0;
    const auto top = first_row_with_run (screen, 0xff2b2b2b, 300, left);
    ASSERT_GE (top, 0) << "no title bar on screen; see " << png.getFullPathName();

    int bar_height = 0;
    while (top + bar_height < screen.getHeight() && is_rgb (screen.getPixelAt (left + 2, top + bar_height), 0xff2b2b2b, 0))
        ++bar_height;
    ASSERT_GE (bar_height, 15);
    EXPECT_TRUE (is_rgb (screen.getPixelAt (left + 2, top + bar_height), 0xff1a1a1a, 0));
    EXPECT_TRUE (is_rgb (screen.getPixelAt (left + 2, top + bar_height + 1), 0xff1a1a1a, 0));
    EXPECT_TRUE (is_rgb (screen.getPixelAt (left + 2, top + bar_height + 2), 0xff333333, 0)) << "the edge line";

    int right = left;
    while (right < screen.getWidth() && ! is_rgb (screen.getPixelAt (right, top + bar_height + 2), 0xff000000, 0))
        ++right;

    const juce::Rectangle<int> bar (left, top, right - left, bar_height + 3);
    int white = 0, glyph = 0, key_body = 0;
    for (int y = bar.getY(); y < bar.getBottom(); ++y)
        for (int x = bar.getX(); x < bar.getRight(); ++x)
        {
            const auto c = screen.getPixelAt (x, y);
            white += c.getBrightness() > 0.8f ? 1 : 0;
            if (x > bar.getRight() - 3 * bar.getHeight())
            {
                glyph += is_rgb (c, 0xff4e4e4e, 1) ? 1 : 0;
                key_body += is_rgb (c, 0xff1a1a1a, 0) && y < top + bar_height ? 1 : 0;
            }
        }

    EXPECT_GT (white, 20) << "no white title text; see " << png.getFullPathName();
    EXPECT_GT (glyph, 6) << "no window-key glyphs; see " << png.getFullPathName();
    EXPECT_GT (key_body, 60) << "no window keys; see " << png.getFullPathName();
    std::cout << "title bar " << bar.toString() << ": " << white << " title pixels, " << key_body << " key pixels, "
              << glyph << " glyph pixels" << std::endl;
}
