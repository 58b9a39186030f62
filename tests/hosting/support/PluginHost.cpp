/*
 * Helpers that let a test program host the built VST3 module: they find the bundle from the
 * compiled-in binary path, load it through JUCE's VST3 format, pump the message loop, and rerun
 * one test in a child process on an X server of its own. The child inherits an environment
 * variable that marks it. on_private_display uses that variable to tell parent from child, so
 * ran_on_a_private_display starts a child only once and never recurses inside one.
 */
#include "support/PluginHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace quorvane_host
{
namespace
{
    // The env command in run_on_a_private_display sets this variable, and on_private_display
    // checks only that its value is not empty.
    const char* const private_display_variable = "QUORVANE_PRIVATE_DISPLAY";

    // Returning 0 replaces Xlib's default handler, which ends the process on an X error.
    int ignore_x_errors (Display*, XErrorEvent*) { return 0; }
}

void prepare_x_for_threads()
{
    // XInitThreads has to come before any other Xlib call for Xlib to accept calls from several
    // threads, so it is placed at the head of main.
    XInitThreads();
    XSetErrorHandler (ignore_x_errors);
}

juce::String vst3_bundle_path()
{
    // The module's binary sits at <bundle>/Contents/<architecture>/.
    return juce::File (QUORVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> load_quorvane (double sample_rate, int block_size, juce::String* error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The bundle is scanned for descriptions, and the first one found is the one that gets loaded.
    format.findAllTypesForFile (types, vst3_bundle_path());

    if (types.isEmpty())
    {
        if (error != nullptr)
            *error = "no plug-in found in " + vst3_bundle_path();
        return {};
    }

    juce::String message;
    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    // A fresh manager that holds only the VST3 format creates the instance; on failure the
    // instance is null and message holds the reason.
    auto instance = manager.createPluginInstance (*types[0], sample_rate, block_size, message);

    // The message is written whether or not loading worked.
    if (error != nullptr)
        *error = message;

    return instance;
}

juce::PluginDescription describe_quorvane()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3_bundle_path());
    return types.isEmpty() ? juce::PluginDescription() : *types[0];
}

void pump_messages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void keep_modules_loaded()
{
    // The names are gathered first and the modules opened after the walk:
    // dlopen inside the walk's callback, which holds the loader's lock, waits
    // for whatever lock a dlopen on another thread (a render thread's driver)
    // holds while that one waits for the loader's lock, as under
    // ThreadSanitizer's dlopen.
    std::vector<std::string> names;
    // The callback only records the names of Mesa's driver under /dri/ and the plug-in's bundle,
    // and it returns 0 so the walk goes on through every loaded object.
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* found)
    {
        if (info->dlpi_name != nullptr
            && (std::strstr (info->dlpi_name, "/dri/") != nullptr || std::strstr (info->dlpi_name, "Quorvane.vst3") != nullptr))
            static_cast<std::vector<std::string>*> (found)->emplace_back (info->dlpi_name);

        return 0;
    }, &names);

    for (const auto& name : names)
        dlopen (name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

bool on_private_display()
{
    return juce::SystemStats::getEnvironmentVariable (private_display_variable, {}).isNotEmpty();
}

juce::String run_on_a_private_display (const juce::StringArray& arguments, juce::uint32& exit_code, int timeout_ms)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    // The code stays 255 until the child has run, so a child that never starts reads as a failure.
    exit_code = 255;

    // The server picks its display number itself: servers that tests start
    // side by side never race for one.
    juce::StringArray command { QUORVANE_TEST_SOURCE_DIR "/support/own_display.sh", "env",
                                juce::String (private_display_variable) + "=1", self };
    command.addArray (arguments);

    if (! child.start (command))
        return "could not start an X server of its own";

    // Reads until the child closes its output, then waits up to timeout_ms for it to exit.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (timeout_ms);
    exit_code = child.getExitCode();
    return output;
}

bool pump_until (const std::function<bool()>& condition, int timeout_milliseconds)
{
    // The condition is checked before each 20 ms pump. One that already holds returns true without
    // pumping, and a 100 ms timeout allows about five pumps.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeout_milliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        pump_messages (20);
    }

    return true;
}

bool ran_on_a_private_display()
{
    if (on_private_display())
        return false;

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    juce::uint32 exit_code = 0;
    // The filter names only the current test, so the child's summary should report exactly one
    // passed test.
    const auto output = run_on_a_private_display ({ "--gtest_filter=" + juce::String (info->test_suite_name()) + "." + info->name() },
                                                  exit_code);
    std::cout << output << std::flush;

    EXPECT_EQ (exit_code, 0u) << "the test failed on its own display";
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << "the test did not run on its own display";
    // Returns true even when the child failed; the parent learns of the failure through the two
    // expectations above.
    return true;
}
juce::PropertiesFile::Options settings_file_options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quorvane";
    options.filenameSuffix = "settings";
    options.folderName = "Quorvane";
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    return options;
}
} // namespace quorvane_host
