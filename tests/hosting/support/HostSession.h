#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace quorvane_host
{
/** The module's log file in this process's home. */
juce::File quorvane_log_file();

/** The lines of a text that report a failure: the product's reports, the
    framework's assertions and the sanitizers' reports. */
juce::StringArray report_lines (const juce::String& text);

/** The bytes the module gives for IComponent::getState (the plug-in's state
    document and the wrapper's own section after it). Message thread. */
juce::MemoryBlock component_state (juce::AudioPluginInstance& plugin);

/** The state document alone, as a preset file holds it. */
juce::MemoryBlock state_document (const juce::MemoryBlock& component_bytes);

/** The slot that the instance's saved state names ("instanceId"); -2 when the
    state holds none. Message thread. */
int saved_slot (juce::AudioPluginInstance& plugin);

/** Hands the bytes straight to the module's IComponent::setState, as a host
    that restores a project on a thread of its own does. */
bool set_component_state (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes);

/** The instance's editor in a window of its own on the desktop, closed as a
    host closes it (withdrawn first, then deleted). Message thread. */
class EditorWindow
{
public:
    EditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> position);
    ~EditorWindow();

    bool is_open() const noexcept { return editor != nullptr; }
    juce::Point<int> editor_screen_position() const;

private:
    juce::AudioPluginInstance& plugin;
    juce::Component window { "host window" };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Moves the pointer to a screen point and clicks the first button there, as
    a user does (the editor's components live in the module's own framework,
    out of the host's reach). */
bool click_on_screen (juce::Point<int> point);

/** The calling thread's CPU time in nanoseconds. */
std::int64_t thread_cpu_ns();

/** The CPU time, in nanoseconds, of this process's threads of that name. */
std::int64_t named_threads_cpu_ns (const juce::String& name);

/** CPU shares of one core, in per cent. */
struct CpuShares
{
    double seconds = 0;
    int instances = 0;
    double audio_total = 0;      // all audio threads together
    double audio_per_thread = 0; // their mean
    double message = 0;
    double render = 0;
    bool all_channels_on = false;

    juce::String describe() const;
};

/** Eight instances process a live signal at the pace of real time, each on an
    audio thread of its own, while one editor on screen shows all sixteen
    channels. Needs a display of its own; message thread. */
CpuShares measure_cpu_shares (double seconds, juce::String& error);
} // namespace quorvane_host
