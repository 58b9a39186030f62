#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quorvane_host
{
/** Where the built Quorvane.vst3 bundle lies. */
juce::String vst3_bundle_path();

/** Loads the built Quorvane.vst3 as a host would; null (and the reason) on failure. */
std::unique_ptr<juce::AudioPluginInstance> load_quorvane (double sample_rate = 48000.0,
                                                          int block_size = 512,
                                                          juce::String* error = nullptr);

/** The options the module's settings files are written with (the compressed
    binary format), for tests that write them before the module loads. */
juce::PropertiesFile::Options settings_file_options();

/** The description the VST3 format reads from the bundle. */
juce::PluginDescription describe_quorvane();

void pump_messages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up;
    answers whether it held. */
bool pump_until (const std::function<bool()>& condition, int timeout_milliseconds);

/** For tests that read the screen back or drive it with synthetic input,
    which other GUI tests sharing the display could cover with their windows:
    unless already there, runs the current test again in a child process on an
    X server of its own, expects it to pass there and answers true (the caller
    then returns at once). Answers false inside that child. */
bool ran_on_a_private_display();

/** Keeps Mesa's driver and the plug-in's module mapped once they are let go,
    so that what they still hold at exit is reported (or suppressed) under
    their own names instead of an unknown module's. Call it while both are
    loaded (an editor has drawn). */
void keep_modules_loaded();

/** What a program that opens windows without a JUCEApplication does first:
    X calls from several threads, and no exit on a harmless X error. */
void prepare_x_for_threads();

/** True in a process that run_on_a_private_display started. */
bool on_private_display();

/** Runs this program again with the arguments, on an X server of its own
    (tests that read the screen back or move the pointer must not share the
    display with other tests). Answers the child's output; sets exit_code to
    its exit code. */
juce::String run_on_a_private_display (const juce::StringArray& arguments, juce::uint32& exit_code,
                                       int timeout_ms = 170000);
}
