#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "vq_debugging/Logger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

/* What every fuzz program shares: the framework initialised once on the
   fuzzing thread, which stays the message thread and never runs its loop (a
   box a refused input posts is never shown), and a home of its own in a
   temporary folder, set before anything asks where the home is. */
namespace quorvane_fuzz
{
/** The process's temporary home, a folder of its own below the build tree's
    fuzz folder; made on the first call. */
inline const juce::File& sandbox()
{
    // Never destroyed: the clean-up at exit still needs it.
    static const juce::File& folder = *[]
    {
        const std::filesystem::path parent (QUORVANE_FUZZ_TEMP_ROOT);
        std::error_code error;
        std::filesystem::create_directories (parent, error);
        auto pattern = (parent / "quorvane-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp (pattern.data());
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

/** A folder's path as the bytes the file system takes. */
inline std::filesystem::path path_of (const juce::File& folder)
{
    return std::filesystem::path (folder.getFullPathName().toStdString());
}

/** Removes a folder and everything below it by the names' bytes, whatever
    they are. */
inline void remove_tree (const juce::File& folder)
{
    std::error_code error;
    std::filesystem::remove_all (path_of (folder), error);
}

/** Removes the temporary home when the process ends normally. */
struct SandboxCleanup
{
    ~SandboxCleanup() { remove_tree (sandbox()); }
};

inline void initialise_framework()
{
    // Never shut down either: the framework's own statics go first at exit.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    (void) framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

/** Runs every message posted so far (a box that a refused input posts).
    Left in the queue, each one would stay allocated past its input, so the
    fuzzer would take every such input for a possible leak and scan the whole
    heap after it, and the queue would grow for as long as the run lasts.
    Without a display a box's text goes to the log stream instead. */
inline void run_posted_messages()
{
    auto done = std::make_shared<bool> (false);
    if (! juce::MessageManager::callAsync ([done] { *done = true; }))
        return;
    // The queue is first in, first out: the marker runs after all before it.
    while (! *done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** The input being tried, printed when an invariant breaks. */
inline juce::MemoryBlock& current_input()
{
    static juce::MemoryBlock input;
    return input;
}

/** Stops the run with a message and the input that broke the invariant; the
    fuzzer's own abort handling then keeps the input. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "quorvane fuzz invariant broken: %s\ninput (base64): %s\n", what,
                  juce::Base64::toBase64 (current_input().getData(), current_input().getSize()).toRawUTF8());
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

/** The input as the text a host hands over: the framework's strings from a
    host hold valid UTF-8 only (a host's UTF-16 is converted), so other bytes
    are not a text the product can be given. */
inline bool as_text (const uint8_t* data, size_t size, juce::String& text)
{
    if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
        return false;
    text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    return true;
}

/** The path of a preset file below its folder, made of raw bytes as a file
    system holds names, without the ending that the last level gets: "/"
    separates the levels, and empty levels fall away. Above the last level a
    "." falls away as it does in a path, and a ".." leads out: the bytes then
    name no file there, and the path is empty; as the last level they are a
    file name like any other (the ending follows them). Empty too for a NUL
    byte, which no file name holds. */
inline std::string relative_path_of (const std::string& bytes)
{
    if (bytes.find ('\0') != std::string::npos)
        return {};

    std::vector<std::string> levels;
    for (size_t start = 0; start <= bytes.size();)
    {
        auto end = bytes.find ('/', start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start)
            levels.push_back (bytes.substr (start, end - start));
        start = end + 1;
    }

    std::string path;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const bool last = i + 1 == levels.size();
        if (! last && levels[i] == "..")
            return {};
        if (! last && levels[i] == ".")
            continue;
        path += (path.empty() ? "" : "/") + levels[i];
    }
    return path;
}

/** Writes a file at a relative path of raw bytes below a folder, making the
    folders on the way; false when the file system refuses a name (too long,
    a level that is a file already). */
inline bool write_raw_file (const juce::File& folder, const std::string& relative, const std::string& content)
{
    if (relative.empty())
        return false;
    const auto file = path_of (folder) / relative;
    std::error_code error;
    std::filesystem::create_directories (file.parent_path(), error);
    const int fd = ::open (file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const auto written = ::write (fd, content.data(), content.size());
    ::close (fd);
    return written == (ssize_t) content.size();
}

/** Whether bytes are UTF-8 as the standard defines it (shortest forms, no
    surrogates, nothing past U+10FFFF): the names a listing can show. */
inline bool is_strict_utf8 (const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto b = [&] (size_t k) { return i + k < bytes.size() ? (unsigned) (unsigned char) bytes[i + k] : 0u; };
        const auto within = [] (unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
        const auto tail = [&] (size_t k) { return within (b (k), 0x80, 0xbf); };

        size_t length = 0;
        if (b (0) < 0x80)                                                   length = 1;
        else if (within (b (0), 0xc2, 0xdf) && tail (1))                    length = 2;
        else if (b (0) == 0xe0 && within (b (1), 0xa0, 0xbf) && tail (2))   length = 3;
        else if (b (0) == 0xed && within (b (1), 0x80, 0x9f) && tail (2))   length = 3;
        else if (within (b (0), 0xe1, 0xef) && b (0) != 0xed && tail (1) && tail (2)) length = 3;
        else if (b (0) == 0xf0 && within (b (1), 0x90, 0xbf) && tail (2) && tail (3)) length = 4;
        else if (within (b (0), 0xf1, 0xf3) && tail (1) && tail (2) && tail (3))      length = 4;
        else if (b (0) == 0xf4 && within (b (1), 0x80, 0x8f) && tail (2) && tail (3)) length = 4;
        else                                                                return false;
        i += length;
    }
    return true;
}

/** The bytes a framework string holds, valid UTF-8 or not. */
inline std::string bytes_of (const juce::String& text)
{
    return std::string (text.toRawUTF8());
}
}
