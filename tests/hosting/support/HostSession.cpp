/*
 * Drives the module the way a VST3 host session would. It reads and writes component state byte
 * for byte, pulls the XML document and the saved instance slot out of that state, and scans text
 * for assertion and sanitizer reports. It also opens the editor on the desktop and clicks it
 * through the X test extension. measure_cpu_shares ties these together: eight instances run on
 * self-paced audio threads while one editor is shown and its channels are switched on by clicks.
 * It then samples thread CPU time around a timed stretch of the message loop.
 */
#include "support/HostSession.h"
#include "support/PluginHost.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <time.h>

namespace quorvane_host
{
namespace
{
    /** A read-only stream over a block, on the caller's stack. */
    class BlockStream final : public Steinberg::IBStream
    {
    public:
        // Holds a reference, not a copy, so the block must outlive the stream; the count starts at
        // 1 and release never deletes, because the stream lives on the caller's stack.
        explicit BlockStream (const juce::MemoryBlock& block) : data (block) {}

        // Offers no further interfaces: every query returns kNoInterface and a null object.
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
        Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 wanted, Steinberg::int32* got) override
        {
            // Reads are clamped to what is left: with 10 bytes and position 8, a request for 5
            // gets 2 and a negative request gets 0. The call still returns kResultTrue, so a short
            // read shows only through got.
            const auto available = (Steinberg::int64) data.getSize() - position;
            const auto n = (Steinberg::int32) juce::jlimit ((Steinberg::int64) 0, available, (Steinberg::int64) juce::jmax (0, wanted));

            if (n > 0)
                std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) n);

            position += n;

            if (got != nullptr)
                *got = n;

            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32* written) override
        {
            if (written != nullptr)
                *written = 0;
            return Steinberg::kNotImplemented;
        }

        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 offset, Steinberg::int32 mode, Steinberg::int64* result) override
        {
            // Any mode other than set or current seeks from the end; a target outside 0..size is
            // refused and leaves the position unchanged.
            const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (Steinberg::int64) data.getSize();
            const auto target = base + offset;

            if (target < 0 || target > (Steinberg::int64) data.getSize())
                return Steinberg::kInvalidArgument;

            position = target;

            if (result != nullptr)
                *result = position;

            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* result) override
        {
            if (result == nullptr)
                return Steinberg::kInvalidArgument;
            *result = position;
            return Steinberg::kResultTrue;
        }

    private:
        const juce::MemoryBlock& data;
        Steinberg::int64 position = 0;
        std::atomic<int> references { 1 };
    };

    juce::String text_of (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
    }

    std::int64_t schedstat_ns (const juce::File& task)
    {
        // The first field is the time the thread ran, in nanoseconds.
        return task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    }

    /** The two levels a live signal needs: a sweeping sine and some noise. */
    void fill_live_signal (juce::AudioBuffer<float>& buffer, double& phase, double& frequency, juce::Random& random, double sample_rate)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The left channel is the sine at 0.4 plus noise within ±0.025; the right is the same
            // sample at 0.8 gain, so the channels differ in level but not in shape.
            const auto s = 0.4f * (float) std::sin (phase) + 0.05f * (random.nextFloat() - 0.5f);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, 0.8f * s);
            phase += 2.0 * juce::MathConstants<double>::pi * frequency / sample_rate;
            // Frequency rises by a factor of 1.00002 per sample and wraps back to 40 Hz once it
            // passes 16 kHz.
            frequency = frequency > 16000.0 ? 40.0 : frequency * 1.00002;
        }

        // Phase is wrapped once per block so the double does not grow without bound and lose
        // precision in sin.
        phase = std::fmod (phase, 2.0 * juce::MathConstants<double>::pi);
    }

    juce::AudioProcessorParameter* parameter_named (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }
} // namespace

//==============================================================================
juce::File quorvane_log_file()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quorvane").getChildFile ("Quorvane.log");
}

// Keeps each whole line that carries any of the listed markers of framework assertions, unhandled
// exceptions or sanitizer reports, and drops every other line.
juce::StringArray report_lines (const juce::String& text)
{
    juce::StringArray found;

    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.contains ("**** FAILED ASSERTION ****") || line.contains ("**** UNHANDLED EXCEPTION ****")
            || line.contains ("JUCE Assertion failure") || line.contains ("ERROR: AddressSanitizer")
            || line.contains ("WARNING: ThreadSanitizer") || line.contains ("runtime error:"))
            found.add (line);

    return found;
}

juce::MemoryBlock component_state (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock host_state;
    plugin.getStateInformation (host_state);

    juce::MemoryBlock bytes;

    // A failed base64 decode empties the result, so callers get an empty block rather than partial
    // bytes; a missing document or IComponent child leaves it empty too.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (host_state.getData(), (int) host_state.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            if (! bytes.fromBase64Encoding (component->getAllSubText()))
                bytes.reset();

    return bytes;
}

juce::MemoryBlock state_document (const juce::MemoryBlock& component_bytes)
{
    // The document ends at the first closing root tag followed by CR LF, and any bytes after it
    // are cut off; when there is no such tag, the result is an empty block.
    const juce::String end_tag ("</QuorvaneState>\r\n");
    const auto text = text_of (component_bytes);
    const auto end = text.indexOf (end_tag);

    if (end < 0)
        return {};

    const auto document = text.substring (0, end + end_tag.length());
    return { document.toRawUTF8(), document.getNumBytesAsUTF8() };
}

int saved_slot (juce::AudioPluginInstance& plugin)
{
    const auto text = text_of (state_document (component_state (plugin)));
    const juce::String marker ("id=\"instanceId\" value=\"");
    const auto at = text.indexOf (marker);

    // -2 marks a state whose document holds no instanceId parameter, including an empty or
    // unreadable state; otherwise the quoted value is parsed as an integer.
    if (at < 0)
        return -2;

    return text.substring (at + marker.length()).upToFirstOccurrenceOf ("\"", false, false).getIntValue();
}

bool set_component_state (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
{
    // Skips the framework's XML wrapping and hands the bytes straight to the component's setState,
    // so the test controls every byte; returns false when the instance exposes no component.
    auto* component = static_cast<Steinberg::Vst::IComponent*> (plugin.getPlatformSpecificData());

    if (component == nullptr)
        return false;

    BlockStream stream (bytes);
    return component->setState (&stream) == Steinberg::kResultTrue;
}

//==============================================================================
EditorWindow::EditorWindow (juce::AudioPluginInstance& p, juce::Point<int> position)
    : plugin (p)
{
    editor.reset (plugin.createEditorIfNeeded());

    // Without an editor the window is never put on the desktop, and the destructor does nothing.
    if (editor == nullptr)
        return;

    window.setOpaque (true);
    window.setBounds (position.x, position.y, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (false);
}

EditorWindow::~EditorWindow()
{
    if (editor == nullptr)
        return;

    // The editor is detached from the window and the instance is told it is going before the
    // editor is deleted, so neither is left pointing at a destroyed component.
    window.removeChildComponent (editor.get());
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
}

juce::Point<int> EditorWindow::editor_screen_position() const
{
    return editor != nullptr ? editor->getScreenPosition() : juce::Point<int>();
}

bool click_on_screen (juce::Point<int> point)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    int event_base = 0, error_base = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension (display, &event_base, &error_base, &major, &minor);

    if (available)
    {
        // Moves the pointer, then presses and releases button 1, syncing after each event and
        // pumping the message loop so the editor handles them as separate events. When the
        // extension is missing, nothing is clicked and the result is false.
        XTestFakeMotionEvent (display, -1, point.x, point.y, CurrentTime);
        XSync (display, False);
        pump_messages (30);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        pump_messages (30);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        pump_messages (30);
    }

    XCloseDisplay (display);
    return available;
}

std::int64_t thread_cpu_ns()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
}

std::int64_t named_threads_cpu_ns (const juce::String& name)
{
    std::int64_t total = 0;

    // Sums the scheduler run time of every thread in this process whose name matches exactly once
    // the trailing newline is trimmed.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            total += schedstat_ns (task);

    return total;
}

juce::String CpuShares::describe() const
{
    return "CPU share of one core over " + juce::String (seconds, 1) + " s, " + juce::String (instances)
         + " instances at 48 kHz in 512-sample blocks, one editor showing all sixteen channels"
         + (all_channels_on ? "" : " (NOT ALL CHANNELS ON)") + ": audio threads "
         + juce::String (audio_total, 2) + " % together (" + juce::String (audio_per_thread, 2) + " % each), message thread "
         + juce::String (message, 2) + " %, render thread " + juce::String (render, 2) + " %";
}

CpuShares measure_cpu_shares (double seconds, juce::String& error)
{
    constexpr int instances = 8;
    constexpr double sample_rate = 48000.0;
    constexpr int block_size = 512;

    CpuShares shares;
    shares.seconds = seconds;
    shares.instances = instances;

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

    for (int i = 0; i < instances; ++i)
    {
        auto plugin = load_quorvane (sample_rate, block_size, &error);

        // A load failure returns the shares with only seconds and instances set, leaving error as
        // the loader wrote it.
        if (plugin == nullptr)
            return shares;

        plugin->setRateAndBufferSizeDetails (sample_rate, block_size);
        plugin->prepareToPlay (sample_rate, block_size);
        plugins.push_back (std::move (plugin));
    }

    std::atomic<bool> stop { false };
    std::atomic<bool> measuring { false };
    std::vector<std::int64_t> audio_cpu ((size_t) instances, 0);
    std::vector<double> audio_wall ((size_t) instances, 0.0);
    std::vector<std::thread> audio;

    for (int i = 0; i < instances; ++i)
        audio.emplace_back ([&, i]
        {
            auto& plugin = *plugins[(size_t) i];
            juce::AudioBuffer<float> buffer (2, block_size);
            juce::MidiBuffer midi;
            juce::Random random (i + 1);
            double phase = 0.0, frequency = 40.0 * (i + 1);
            const auto block_ms = 1000.0 * block_size / sample_rate;
            auto due = juce::Time::getMillisecondCounterHiRes();
            bool counted = false;
            std::int64_t cpu_start = 0;
            double wall_start = 0.0;

            while (! stop.load())
            {
                // The first pass after measuring is raised records where this thread's CPU and
                // wall time start; a thread that never sees the flag reports zero.
                if (measuring.load() && ! counted)
                {
                    counted = true;
                    cpu_start = thread_cpu_ns();
                    wall_start = juce::Time::getMillisecondCounterHiRes();
                }

                fill_live_signal (buffer, phase, frequency, random, sample_rate);
                plugin.processBlock (buffer, midi);

                due += block_ms;
                if (const auto wait = due - juce::Time::getMillisecondCounterHiRes(); wait > 0)
                    std::this_thread::sleep_for (std::chrono::microseconds ((int) (wait * 1000.0)));
            }

            if (counted)
            {
                audio_cpu[(size_t) i] = thread_cpu_ns() - cpu_start;
                audio_wall[(size_t) i] = juce::Time::getMillisecondCounterHiRes() - wall_start;
            }
        });

    // The channel buttons are enabled once the instances feed their analysers.
    pump_messages (300);

    {
        EditorWindow window (*plugins[0], { 40, 40 });

        if (! window.is_open())
            error = "the editor did not open";

        pump_messages (800);

        // Button 0 starts on ("c0"); the other fifteen are switched on as a user does.
        const auto origin = window.editor_screen_position();
        bool clicked = true;
        for (int i = 1; i < 16; ++i)
            clicked = click_on_screen (origin + juce::Point<int> (672 + 16 * (i % 4) + 8, 400 - 72 + 16 * (i / 4) + 8)) && clicked;

        pump_messages (300);

        // The one button of the sixteen that a host can see: it is a parameter.
        auto* c1 = parameter_named (*plugins[0], "c1");
        // Of the clicked buttons, only c1 is visible to the host, so the check that the clicks
        // took effect rests on it alone.
        shares.all_channels_on = clicked && c1 != nullptr && c1->getValue() > 0.5f;

        measuring = true;
        const auto render_start = named_threads_cpu_ns ("OpenGL Renderer");
        const auto message_start = thread_cpu_ns();
        const auto wall_start = juce::Time::getMillisecondCounterHiRes();

        pump_messages ((int) (seconds * 1000.0));

        const auto wall = juce::Time::getMillisecondCounterHiRes() - wall_start;
        // A share is CPU time over wall time: 0.5 s of CPU over a 10 s stretch gives 100 * 0.5e9 /
        // 1e10 = 5 %.
        shares.message = 100.0 * (double) (thread_cpu_ns() - message_start) / (wall * 1.0e6);
        shares.render = 100.0 * (double) (named_threads_cpu_ns ("OpenGL Renderer") - render_start) / (wall * 1.0e6);

        keep_modules_loaded();

        // The audio threads are stopped and joined inside this scope, before the editor window is
        // destroyed at its closing brace.
        stop = true;
        for (auto& t : audio)
            t.join();
    }

    pump_messages (200);

    // A thread that never started measuring has zero wall time and adds nothing; audio_per_thread
    // divides the sum by all eight instances.
    for (int i = 0; i < instances; ++i)
        if (audio_wall[(size_t) i] > 0.0)
            shares.audio_total += 100.0 * (double) audio_cpu[(size_t) i] / (audio_wall[(size_t) i] * 1.0e6);

    shares.audio_per_thread = shares.audio_total / instances;

    // Resources are released and the instances destroyed only after the threads are joined and the
    // editor is gone; the final pump lets deferred message-thread work finish.
    for (auto& plugin : plugins)
        plugin->releaseResources();

    plugins.clear();
    pump_messages (100);
    return shares;
}
} // namespace quorvane_host
