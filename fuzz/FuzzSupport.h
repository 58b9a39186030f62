#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "vq_debugging/Logger.h"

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

/** The input being tried, printed when an invariant breaks. */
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

/** Makes the product's objects, then checks that no crash or terminate
    handler of the product is in force: the fuzz build holds them back (the
    logger made at load time among them), so that a fault reaches the
    sanitizer and the fuzzer keeps the input. The sanitizer's and the
    fuzzer's handlers take the signal's details (SA_SIGINFO); the framework's
    crash handler, which the product's registers, does not. */
template <typename Make>
auto without_crash_handlers (Make&& make)
{
    auto made = make();

    for (int s : { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS })
    {
        struct sigaction action {};
        ::sigaction (s, nullptr, &action);
        if ((action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)
            fail ("a crash handler of the product is registered in the fuzz build");
    }
    if (std::get_terminate() == &vq::on_terminate)
        fail ("the product's terminate handler is registered in the fuzz build");
    return made;
}
}
