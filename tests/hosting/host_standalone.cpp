// The standalone application as a user starts it: on an X display of its
// own, with audio from a JACK server on the dummy driver. The test plays a
// sine of its own into the application's JACK input and reads the screen as a
// person would: the analyser's curve rises to a peak at the sine's frequency
// on the display's axis, and the window wears the product's chrome.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include <csignal>
#include <unistd.h>

#include <X11/Xlib.h>

namespace
{
    // Every wait asks for its condition until a deadline that a loaded
    // machine keeps well inside; none of them hopes that a pause was enough.
    constexpr int x_server_deadline_ms = 20000;
    constexpr int jack_server_deadline_s = 20;
    constexpr int application_port_deadline_ms = 60000;
    constexpr int connection_deadline_ms = 15000;
    constexpr int peak_deadline_ms = 60000;

    // The sine lies between two of the display's dotted frequency lines, on no
    // grid line of its own.
    constexpr double sine_frequency = 1500.0;
    constexpr float sine_amplitude = 0.5f;

    // The display resolves far better than this at the sine's frequency (the
    // analysis bins and the screen columns are both below a fiftieth of an
    // octave apart there); a semitone still tells a display that takes the
    // rate as 44.1 kHz while it runs at 48 kHz.
    constexpr double frequency_tolerance_octaves = 1.0 / 12.0;

    // The analyser display's layout and colours, as Source/UI draws them.
    constexpr juce::uint32 display_background = 0xff080808;
    constexpr int level_strip_width = 30;
    constexpr int frequency_strip_height = 14;
    constexpr float lowest_frequency = 10.0f; // log base 10, the default
    /** Slot 0's colour, which the average curve adds at alpha 191. */
    constexpr juce::uint32 first_slot_colour = 0xff468966;
    constexpr int curve_alpha = 191;

    const juce::String application_input = "Quorvane:in_1";

    double milliseconds_now()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    /** Asks until the condition holds or the deadline has passed. */
    bool eventually (int deadline_ms, const std::function<bool()>& condition, int pause_ms = 200)
    {
        const auto end = milliseconds_now() + deadline_ms;
        for (;;)
        {
            if (condition())
                return true;
            if (milliseconds_now() > end)
                return false;
            juce::Thread::sleep (pause_ms);
        }
    }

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
            // Where setpriv can, the program is also told to end when this
            // process does, so that a test that crashes or is killed leaves no
            // server or application behind to load the machine.
            juce::StringArray wrapped { "sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pid_file.getFile().getFullPathName() };
            if (const auto setpriv = find_program ("setpriv"); setpriv.isNotEmpty())
                wrapped.addArray ({ setpriv, "--pdeathsig", "TERM", "--" });
            wrapped.addArray (command);
            started = process.start (wrapped, flags);
        }

        ~Running()
        {
            if (! started || ! process.isRunning())
                return;

            if (const auto id = pid(); id > 0)
            {
                ::kill ((pid_t) id, SIGTERM);
                process.waitForProcessToFinish (5000);
            }

            if (process.isRunning())
                process.kill();
        }

        /** The program's process id, once the shell has written it. */
        int pid() const { return pid_file.getFile().loadFileAsString().trim().getIntValue(); }

        juce::TemporaryFile pid_file;
        juce::ChildProcess process;
        bool started = false;
    };

    struct Outcome
    {
        bool ended = false;
        int exit_code = -1;
        /** Standard output and error together. */
        juce::String output;

        bool succeeded() const { return ended && exit_code == 0; }
    };

    /** Runs the command to its end, or kills it at the deadline. Its output
        goes through a file: a pipe's read would block past any deadline. */
    Outcome run_to_end (const juce::StringArray& command, int timeout_ms = 20000)
    {
        Outcome outcome;
        const juce::TemporaryFile output;
        juce::StringArray wrapped { "sh", "-c", "exec \"$@\" > \"$0\" 2>&1", output.getFile().getFullPathName() };
        wrapped.addArray (command);

        juce::ChildProcess process;
        if (! process.start (wrapped, 0))
        {
            outcome.output = "cannot start " + command.joinIntoString (" ");
            return outcome;
        }

        outcome.ended = process.waitForProcessToFinish (timeout_ms);
        if (! outcome.ended)
            process.kill();
        else
            outcome.exit_code = (int) process.getExitCode();

        outcome.output = output.getFile().loadFileAsString();
        return outcome;
    }

    /** `jack_lsp -c` read into each port's list of the ports connected to it. */
    using Jack_graph = std::map<juce::String, juce::StringArray>;

    Jack_graph read_jack_graph (const juce::String& lsp_output)
    {
        Jack_graph graph;
        juce::String port;
        for (const auto& line : juce::StringArray::fromLines (lsp_output))
        {
            if (line.trim().isEmpty())
                continue;
            if (line.startsWithChar (' ') || line.startsWithChar ('\t'))
                graph[port].add (line.trim());
            else
            {
                port = line.trim();
                graph[port];
            }
        }
        return graph;
    }

    /** A sine played into the JACK graph from this process. libjack is loaded
        at run time, as the framework itself loads it, so the test links
        nothing of JACK. */
    class Sine_client
    {
    public:
        Sine_client (const juce::String& server, const juce::String& name, double frequency, float amplitude)
            : gain (amplitude)
        {
            if (library().getNativeHandle() == nullptr && ! library().open ("libjack.so.0"))
            {
                error = "cannot load libjack.so.0";
                return;
            }

            if (! (load (client_open, "jack_client_open") && load (client_close, "jack_client_close")
                   && load (port_register, "jack_port_register") && load (port_name, "jack_port_name")
                   && load (port_buffer, "jack_port_get_buffer") && load (set_process_callback, "jack_set_process_callback")
                   && load (sample_rate_of, "jack_get_sample_rate") && load (activate, "jack_activate")
                   && load (deactivate, "jack_deactivate")))
                return;

            jack_status_t status {};
            client = client_open (name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName | JackUseExactName),
                                  &status, server.toRawUTF8());
            if (client == nullptr)
            {
                error = "cannot open the JACK client " + name + " on the server " + server + " (status 0x"
                        + juce::String::toHexString ((int) status) + ")";
                return;
            }

            port = port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            sample_rate = (double) sample_rate_of (client);
            step = juce::MathConstants<double>::twoPi * frequency / sample_rate;

            if (port == nullptr || sample_rate <= 0.0 || set_process_callback (client, &Sine_client::process, this) != 0
                || activate (client) != 0)
            {
                error = "cannot register, start or measure the JACK client " + name;
                return;
            }

            active = true;
        }

        ~Sine_client()
        {
            if (client == nullptr)
                return;
            if (active)
                deactivate (client);
            client_close (client);
        }

        bool is_playing() const { return active; }
        juce::String get_error() const { return error; }
        juce::String get_port_name() const { return port != nullptr ? juce::String (port_name (port)) : juce::String(); }
        /** The server's rate, which the application takes too. */
        double get_sample_rate() const { return sample_rate; }

    private:
        template <typename Function>
        bool load (Function& function, const char* symbol)
        {
            function = reinterpret_cast<Function> (library().getFunction (symbol));
            if (function == nullptr)
                error = juce::String ("libjack lacks ") + symbol;
            return function != nullptr;
        }

        static int process (jack_nframes_t frames, void* self)
        {
            auto& sine = *static_cast<Sine_client*> (self);
            auto* out = static_cast<float*> (sine.port_buffer (sine.port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                out[i] = sine.gain * (float) std::sin (sine.phase);
                sine.phase = std::fmod (sine.phase + sine.step, juce::MathConstants<double>::twoPi);
            }
            return 0;
        }

        /** Loaded once and kept until the process ends, so that the leak
            check at exit can still name the frames of what libjack keeps. */
        static juce::DynamicLibrary& library()
        {
            static auto* loaded = new juce::DynamicLibrary();
            return *loaded;
        }

        decltype (&::jack_client_open) client_open = nullptr;
        decltype (&::jack_client_close) client_close = nullptr;
        decltype (&::jack_port_register) port_register = nullptr;
        decltype (&::jack_port_name) port_name = nullptr;
        decltype (&::jack_port_get_buffer) port_buffer = nullptr;
        decltype (&::jack_set_process_callback) set_process_callback = nullptr;
        decltype (&::jack_get_sample_rate) sample_rate_of = nullptr;
        decltype (&::jack_activate) activate = nullptr;
        decltype (&::jack_deactivate) deactivate = nullptr;

        jack_client_t* client = nullptr;
        jack_port_t* port = nullptr;
        bool active = false;
        juce::String error;
        double sample_rate = 0.0;
        double step = 0.0;
        // The process thread's alone once the client is active.
        double phase = 0.0;
        const float gain;
    };

    /** The standalone's own settings: JACK, the dummy driver's capture (which
        is silent) as input so that only the test's connection brings the sine,
        the input not muted (the framework mutes it by default against
        feedback). */
    void write_standalone_settings()
    {
        const auto file = juce::File ("~/.config/Quorvane.settings");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<PROPERTIES>\n"
                              "  <VALUE name=\"audioSetup\">\n"
                              "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\""
                              " audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"512\"/>\n"
                              "  </VALUE>\n"
                              "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
                              "</PROPERTIES>\n");
    }

    /** Puts the pointer in the screen's corner, off the window, so that the
        display shows no read-out under it. */
    bool move_pointer_aside (const juce::String& display_name)
    {
        auto* display = XOpenDisplay (display_name.toRawUTF8());
        if (display == nullptr)
            return false;
        XWarpPointer (display, 0L, XDefaultRootWindow (display), 0, 0, 0, 0, 0, 0);
        XSync (display, 0);
        XCloseDisplay (display);
        return true;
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

    /** The display's x of a frequency, from the drawing area's left edge. */
    double frequency_to_x (double frequency, double sample_rate, int width)
    {
        return std::log (frequency / lowest_frequency) / std::log (sample_rate * 0.5 / lowest_frequency) * width;
    }

    double x_to_frequency (double x, double sample_rate, int width)
    {
        return lowest_frequency * std::pow (sample_rate * 0.5 / lowest_frequency, x / width);
    }

    /** The analyser display as the screenshot shows it. Columns and rows are
        the drawing area's own. */
    struct Display_reading
    {
        /** The OpenGL drawing area on screen; empty when no display was found. */
        juce::Rectangle<int> area;
        /** Columns that a grid line crosses from top to bottom. */
        std::vector<int> solid_columns;
        /** How many columns the curve crosses. */
        int curve_columns = 0;
        /** The middle of the curve's highest stretch, and its row. */
        double peak_x = -1.0;
        int peak_y = -1;
        /** The curve's median height: what the curve shows apart from a peak. */
        int median_y = -1;

        bool has_curve() const { return ! area.isEmpty() && curve_columns >= area.getWidth() / 2; }

        /** A curve that stands a quarter of the display's height above its
            median at one place. */
        bool shows_peak() const { return has_curve() && median_y - peak_y >= area.getHeight() / 4; }

        juce::String describe() const
        {
            if (area.isEmpty())
                return "no analyser display on screen";
            return "display area " + area.toString() + ", curve in " + juce::String (curve_columns) + " columns, highest at x "
                 + juce::String (peak_x, 1) + " row " + juce::String (peak_y) + ", median row " + juce::String (median_y);
        }
    };

    /** The curve's colour added to whatever lies under it (the background or
        a grid line): its tint sets green apart from red and blue by fixed
        amounts, whatever the base. */
    bool is_curve_pixel (juce::Colour c)
    {
        const juce::Colour colour (first_slot_colour);
        const auto tint = [] (juce::uint8 component) { return (int) component * curve_alpha / 255; };
        const auto green_over_red = tint (colour.getGreen()) - tint (colour.getRed());
        const auto green_over_blue = tint (colour.getGreen()) - tint (colour.getBlue());
        return std::abs ((c.getGreen() - c.getRed()) - green_over_red) <= 10
            && std::abs ((c.getGreen() - c.getBlue()) - green_over_blue) <= 10;
    }

    Display_reading read_display (const juce::Image& screen)
    {
        Display_reading reading;

        // The display's label strips are its background colour from edge to
        // edge in their first rows, which nothing else on screen is.
        int left = 0;
        const auto top = first_row_with_run (screen, display_background, 400, left);
        if (top < 0)
            return reading;

        int right = left;
        while (right < screen.getWidth() && is_rgb (screen.getPixelAt (right, top), display_background, 0))
            ++right;
        int bottom = top;
        while (bottom < screen.getHeight() && is_rgb (screen.getPixelAt (left, bottom), display_background, 0))
            ++bottom;

        reading.area = juce::Rectangle<int>::leftTopRightBottom (left + level_strip_width, top + frequency_strip_height, right, bottom);
        const auto& area = reading.area;
        if (area.getWidth() < 100 || area.getHeight() < 50)
        {
            reading.area = {};
            return reading;
        }

        std::vector<int> tops;
        std::vector<int> column_tops ((size_t) area.getWidth(), -1);
        for (int x = 0; x < area.getWidth(); ++x)
        {
            int lit = 0;
            for (int y = 0; y < area.getHeight(); ++y)
            {
                const auto c = screen.getPixelAt (area.getX() + x, area.getY() + y);
                // Grid lines are half white over the background; the curve
                // over them is brighter still.
                lit += std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) >= 0x70 ? 1 : 0;
                if (column_tops[(size_t) x] < 0 && is_curve_pixel (c))
                    column_tops[(size_t) x] = y;
            }

            if (lit >= area.getHeight() * 9 / 10)
                reading.solid_columns.push_back (x);
            if (column_tops[(size_t) x] >= 0)
                tops.push_back (column_tops[(size_t) x]);
        }

        reading.curve_columns = (int) tops.size();
        if (tops.empty())
            return reading;

        std::nth_element (tops.begin(), tops.begin() + (long) tops.size() / 2, tops.end());
        reading.median_y = tops[tops.size() / 2];

        // The highest stretch: the columns around the first highest one that
        // stay within a row of it.
        int highest = 0;
        for (int x = 0; x < area.getWidth(); ++x)
            if (column_tops[(size_t) x] >= 0 && (column_tops[(size_t) highest] < 0 || column_tops[(size_t) x] < column_tops[(size_t) highest]))
                highest = x;
        reading.peak_y = column_tops[(size_t) highest];

        const auto near_top = [&] (int x)
        {
            return x >= 0 && x < area.getWidth() && column_tops[(size_t) x] >= 0 && column_tops[(size_t) x] <= reading.peak_y + 1;
        };
        int first = highest, last = highest;
        while (near_top (first - 1))
            --first;
        while (near_top (last + 1))
            ++last;
        reading.peak_x = (first + last) / 2.0;
        return reading;
    }
} // namespace

TEST (Standalone, ASineOnTheJackInputPeaksAtItsFrequencyInTheProductsWindow)
{
    const auto standalone = juce::File (QUORVANE_STANDALONE_BINARY);
    ASSERT_TRUE (standalone.existsAsFile()) << standalone.getFullPathName();

    const auto jackd = find_program ("jackd"), jack_wait = find_program ("jack_wait"), jack_connect = find_program ("jack_connect"),
               jack_lsp = find_program ("jack_lsp"), xvfb = find_program ("Xvfb"), import = find_program ("import");
    if (jackd.isEmpty() || jack_wait.isEmpty() || jack_connect.isEmpty() || jack_lsp.isEmpty())
        GTEST_SKIP() << "JACK is not installed (jackd, jack_wait, jack_connect, jack_lsp; scripts/setup installs jackd2)";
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
    // the no-display tests running beside this one a display. A free number
    // is this test's once the display's lock file names this test's server:
    // another process that took the same number at the same moment leaves
    // this server to end, and the next number is tried.
    const auto socket_of = [] (int n) { return juce::File ("/tmp/.X11-unix/X" + juce::String (n)); };
    const auto lock_of = [] (int n) { return juce::File ("/tmp/.X" + juce::String (n) + "-lock"); };
    std::unique_ptr<Running> x_server;
    for (int n = 150; n < 250 && x_server == nullptr; ++n)
    {
        if (socket_of (n).exists() || lock_of (n).exists())
            continue;

        auto candidate = std::make_unique<Running> (
            juce::StringArray { xvfb, ":" + juce::String (n), "-screen", "0", "1280x800x24", "-br", "-nolisten", "tcp", "-noreset" });
        ASSERT_TRUE (candidate->started);
        const auto owned = [&]
        {
            const auto pid = candidate->pid();
            return pid > 0 && lock_of (n).loadFileAsString().trim().getIntValue() == pid && socket_of (n).exists();
        };
        const auto settled = eventually (x_server_deadline_ms, [&] { return owned() || ! candidate->process.isRunning(); });
        ASSERT_TRUE (settled) << "Xvfb did not start on :" << n << " within " << x_server_deadline_ms / 1000 << " s";
        if (owned())
        {
            display = juce::String (n);
            x_server = std::move (candidate);
        }
    }
    ASSERT_TRUE (x_server != nullptr) << "no free display number";

    Running jack (in_test_environment ({ jackd, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512" }));
    ASSERT_TRUE (jack.started);
    const auto jack_up = run_to_end (in_test_environment ({ jack_wait, "-w", "-t", juce::String (jack_server_deadline_s) }),
                                     (jack_server_deadline_s + 10) * 1000);
    ASSERT_TRUE (jack_up.succeeded()) << "the JACK server did not start within " << jack_server_deadline_s << " s: " << jack_up.output;

    const Sine_client sine (server, "sine", sine_frequency, sine_amplitude);
    ASSERT_TRUE (sine.is_playing()) << sine.get_error();
    const auto sine_port = sine.get_port_name();

    write_standalone_settings();
    Running application (in_test_environment ({ standalone.getFullPathName() }));
    ASSERT_TRUE (application.started);

    // The application's input port is there, and the application has opened
    // its device: its own connection from the (silent) capture stands.
    Jack_graph graph;
    Outcome listing;
    const auto read_graph = [&]
    {
        listing = run_to_end (in_test_environment ({ jack_lsp, "-c" }));
        graph = listing.succeeded() ? read_jack_graph (listing.output) : Jack_graph();
    };
    const auto port_opened = eventually (application_port_deadline_ms, [&]
    {
        read_graph();
        return (graph.count (application_input) > 0 && ! graph[application_input].isEmpty()) || ! application.process.isRunning();
    });
    ASSERT_TRUE (application.process.isRunning()) << "the application ended before its JACK input was open";
    ASSERT_TRUE (port_opened) << "the application's JACK input " << application_input << " did not "
                              << (graph.count (application_input) > 0 ? "get its capture connection" : "appear") << " within "
                              << application_port_deadline_ms / 1000 << " s; jack_lsp -c said:\n" << listing.output;

    const auto connected = run_to_end (in_test_environment ({ jack_connect, sine_port, application_input }));
    ASSERT_TRUE (connected.succeeded()) << "jack_connect " << sine_port << " " << application_input << " failed (exit code "
                                        << connected.exit_code << "): " << connected.output;
    ASSERT_TRUE (eventually (connection_deadline_ms, [&]
    {
        read_graph();
        return graph[application_input].contains (sine_port);
    })) << "jack_lsp -c does not show " << sine_port << " connected to " << application_input << " within "
        << connection_deadline_ms / 1000 << " s:\n" << listing.output;

    // The application is a client of the X server by now, so the pointer
    // stays where it is put.
    ASSERT_TRUE (move_pointer_aside (":" + display)) << "cannot open the display :" << display;

    // Each screenshot goes to a file of this process's own, which becomes the
    // artefact once the screen has been read: it is never read half-written,
    // nor written by another run of this test at the same time.
    const auto png = juce::File (QUORVANE_TEST_BINARY_DIR).getChildFile ("artefacts").getChildFile ("standalone_chrome.png");
    png.getParentDirectory().createDirectory();
    juce::TemporaryFile shot_file (png);
    juce::Image screen;
    Display_reading reading;
    juce::String capture_error;

    // The display shows the sine once the analyser has had a block of it and
    // the automatic range has moved to it.
    const auto peak_shown = eventually (peak_deadline_ms, [&]
    {
        shot_file.getFile().deleteFile();
        const auto shot = run_to_end (in_test_environment ({ import, "-window", "root", "png:" + shot_file.getFile().getFullPathName() }),
                                      peak_deadline_ms);
        screen = juce::ImageFileFormat::loadFrom (shot_file.getFile());
        capture_error = screen.isValid() ? juce::String() : "no screenshot (" + shot.output + ")";
        reading = screen.isValid() ? read_display (screen) : Display_reading();
        return reading.shows_peak() || ! application.process.isRunning();
    }, 500);
    if (shot_file.getFile().existsAsFile())
        shot_file.overwriteTargetFileWithTemporary();
    std::cout << "screenshot: " << png.getFullPathName() << std::endl;
    ASSERT_TRUE (application.process.isRunning()) << "the application ended";
    ASSERT_TRUE (capture_error.isEmpty()) << capture_error;
    ASSERT_FALSE (reading.area.isEmpty()) << "no analyser display on screen; see " << png.getFullPathName();
    ASSERT_TRUE (reading.has_curve()) << "no curve on the display within " << peak_deadline_ms / 1000 << " s: "
                                      << reading.describe() << "; see " << png.getFullPathName();
    ASSERT_TRUE (peak_shown) << "the curve shows no peak (it is flat) within " << peak_deadline_ms / 1000 << " s: "
                             << reading.describe() << "; see " << png.getFullPathName();
    std::cout << reading.describe() << std::endl;

    // The frequency axis as the labels mark it: solid lines at 100 Hz, 1 kHz
    // and 10 kHz, on the even column at or below each one's x.
    const auto rate = sine.get_sample_rate();
    const auto width = reading.area.getWidth();
    std::vector<int> expected_columns;
    for (const auto decade : { 100.0, 1000.0, 10000.0 })
    {
        const auto c = (int) frequency_to_x (decade, rate, width);
        expected_columns.push_back (c - c % 2);
    }
    std::vector<int> solid_lines;
    for (const auto x : reading.solid_columns)
        if (solid_lines.empty() || x > solid_lines.back() + 2)
            solid_lines.push_back (x);
    ASSERT_EQ (solid_lines.size(), expected_columns.size()) << "the display's solid frequency lines lie at columns "
                                                            << ::testing::PrintToString (solid_lines) << ", not at "
                                                            << ::testing::PrintToString (expected_columns) << "; see " << png.getFullPathName();
    for (size_t i = 0; i < solid_lines.size(); ++i)
        EXPECT_NEAR (solid_lines[i], expected_columns[i], 2) << "frequency line " << i << "; see " << png.getFullPathName();

    const auto shown_frequency = x_to_frequency (reading.peak_x, rate, width);
    const auto octaves_off = std::log2 (shown_frequency / sine_frequency);
    std::cout << "the curve peaks at " << juce::String (shown_frequency, 1) << " Hz for a sine of " << sine_frequency << " Hz ("
              << juce::String (octaves_off * 12.0, 2) << " semitones off)" << std::endl;
    EXPECT_LE (std::abs (octaves_off), frequency_tolerance_octaves)
        << "the curve peaks at " << shown_frequency << " Hz, the sine is at " << sine_frequency << " Hz; see " << png.getFullPathName();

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

    // The sine is still what feeds the input when the screen was read.
    read_graph();
    EXPECT_TRUE (graph[application_input].contains (sine_port)) << "the connection is gone:\n" << listing.output;
}
