#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

/* What every fuzz program shares: the framework initialised once on the
   fuzzing thread, which stays the message thread and never runs its loop (a
   box a refused input posts is never shown), and a home of its own in a
   temporary folder, set before anything asks where the home is. */
namespace quorvane_fuzz
{
/** The process's temporary home; made on the first call. */
inline const juce::File& sandbox()
{
    // Never destroyed: the clean-up at exit still needs it.
    static const juce::File& folder = *[]
    {
        char pattern[] = "/tmp/quorvane-fuzz-XXXXXX";
        const char* made = ::mkdtemp (pattern);
        if (made == nullptr)
        {
            std::perror ("mkdtemp");
            std::abort();
        }
        const juce::File root (made);
        const auto home = root.getChildFile ("home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        // No display: the framework would otherwise fall back to ":0".
        ::setenv ("DISPLAY", ":65000", 1);
        return new juce::File (root);
    }();
    return folder;
}

/** Removes the temporary home when the process ends normally. */
struct SandboxCleanup
{
    ~SandboxCleanup() { sandbox().deleteRecursively(); }
};

inline void initialise_framework()
{
    // Never shut down either: the framework's own statics go first at exit.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    (void) framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

/** Makes the product's objects with the fuzzer's crash handling kept: the
    product installs its crash handlers for the whole process, and as any host
    may, the fuzzer wants its own back (they save the input that crashed). */
template <typename Make>
auto keeping_crash_handlers (Make&& make)
{
    struct sigaction saved[NSIG] {};
    for (int s = 1; s < NSIG; ++s)
        ::sigaction (s, nullptr, &saved[s]);
    const auto terminate = std::get_terminate();

    auto made = make();

    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            ::sigaction (s, &saved[s], nullptr);
    std::set_terminate (terminate);
    return made;
}

/** The input as the text a host or the file system hands over: the
    framework's strings hold valid UTF-8 only (a host's UTF-16 is converted),
    so other bytes are not a text the product can be given. */
inline bool as_text (const uint8_t* data, size_t size, juce::String& text)
{
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
        return false;
    text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    return true;
}

/** The input being tried, printed when an invariant breaks: the product's
    crash handler, not the fuzzer's, may then end the process. */
inline juce::MemoryBlock& current_input()
{
    static juce::MemoryBlock input;
    return input;
}

/** Stops the run with a message and the input that broke the invariant. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "quorvane fuzz invariant broken: %s\ninput (base64): %s\n", what,
                  current_input().toBase64Encoding().toRawUTF8());
    std::abort();
}
}
