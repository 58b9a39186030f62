// The module's crash and terminate handlers are guests in the host's process:
// a host that installed its own handlers, then loaded the module, crashes in
// its own code. The module reports (as not its own: framed, no box), then
// hands the signal or the termination on to the host's handler; and when the
// report cannot finish (the crash left the heap locked), the process still
// ends, within the module's bound, instead of hanging.

#include "support/PluginHost.h"
#include "../support/CrashingOnPurpose.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>

#include <unistd.h>

//==============================================================================
// The host's allocator, with a lock that its crash can leave held: the module's
// allocations (its report's) then wait for ever. The address and the thread
// sanitizer bring allocators of their own, which cannot be wrapped like this.
#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
 #define QUORVANE_HOST_HEAP_LOCK 1

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);

namespace
{
std::atomic<bool> heap_locked { false };

void wait_while_heap_locked()
{
    if (heap_locked.load (std::memory_order_relaxed))
        for (;;)
            ::pause();
}
} // namespace

extern "C" void* malloc (size_t size)
{
    wait_while_heap_locked();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    wait_while_heap_locked();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* block, size_t size)
{
    wait_while_heap_locked();
    return __libc_realloc (block, size);
}
#endif

using namespace quorvane_host;

namespace
{
void say (const char* text)
{
    // Async-signal-safe, and past every buffer of the streams.
    [[maybe_unused]] auto written = ::write (STDERR_FILENO, text, __builtin_strlen (text));
}

constexpr int host_crash_exit_code = 42;
constexpr int host_terminate_exit_code = 43;

void host_crash_handler (int)
{
    say ("host crash handler ran\n");
    ::_exit (host_crash_exit_code);
}

void host_crash_handler_that_returns (int)
{
    say ("host crash handler ran and returned\n");
}

void host_terminate_handler()
{
    say ("host terminate handler ran\n");
    ::_exit (host_terminate_exit_code);
}

void install_host_handlers (void (*crash_handler) (int))
{
    struct sigaction action {};
    action.sa_handler = crash_handler;
    ::sigemptyset (&action.sa_mask);

    for (auto signal_number : { SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        ::sigaction (signal_number, &action, nullptr);

    std::set_terminate (host_terminate_handler);
}

/** The module loaded and an instance made, as a host does: its handlers are
    installed over the host's, and its message thread runs. */
void load_the_module()
{
    static std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    instance = load_quorvane (48000.0, 512, &error);

    if (instance == nullptr)
    {
        say ("the module did not load\n");
        ::_exit (99);
    }
}

// The host's own code, crashing. The pointer is read at run time, so the
// compiler cannot take the fault away.
volatile int* volatile nowhere = nullptr;

// The host's own fault, which the undefined-behaviour sanitizer must let
// through to the signal.
__attribute__ ((noinline, no_sanitize ("undefined"))) void host_export_code()
{
    *nowhere = 1;
}

[[noreturn]] __attribute__ ((noinline)) void host_uncaught_exception()
{
    std::terminate();
}

// The module's report, framed on the standard error stream as one that is not
// the product's (a report taken for the product's would be posted as a box),
// then its last word; the host's handler comes after.
const std::string host_report = "\\*\\*\\*\\*\\* \\*\\*\\*\\* UNHANDLED EXCEPTION \\*\\*\\*\\* \\*\\*\\*\\*\\*\n"
                                "type:[^\n]*\nwhat: Unknown exception type\\.\n(.|\n)*"
                                "unhandled c\\+\\+ exception\n(.|\n)*";

class GuestCrash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::testing::GTEST_FLAG (death_test_style) = "threadsafe";
    }
};

TEST_F (GuestCrash, AHostCrashIsReportedAsNotOursThenTheHostsHandlerRuns)
{
    EXPECT_EXIT (
        {
            install_host_handlers (host_crash_handler);
            load_the_module();
            host_export_code();
        },
        ::testing::ExitedWithCode (host_crash_exit_code),
        host_report + "host crash handler ran\n");
}

TEST_F (GuestCrash, AHostHandlerThatReturnsStillEndsTheProcessWithTheSignal)
{
    EXPECT_EXIT (
        {
            install_host_handlers (host_crash_handler_that_returns);
            load_the_module();
            host_export_code();
        },
        ::testing::KilledBySignal (SIGSEGV),
        host_report + "host crash handler ran and returned\n");
}

TEST_F (GuestCrash, AHostTerminationIsReportedThenTheHostsTerminateHandlerRuns)
{
    EXPECT_EXIT (
        {
            install_host_handlers (host_crash_handler);
            load_the_module();
            host_uncaught_exception();
        },
        ::testing::ExitedWithCode (host_terminate_exit_code),
        host_report + "host terminate handler ran\n");
}

TEST_F (GuestCrash, ACrashThatLeftTheHeapLockedStillEndsTheProcess)
{
#if QUORVANE_HOST_HEAP_LOCK
    // The module's report blocks in its first allocation; only its bound (an
    // alarm, whose default action ends the process) gets the process out.
    EXPECT_EXIT (
        {
            install_host_handlers (host_crash_handler);
            load_the_module();
            heap_locked = true;
            host_export_code();
        },
        ::testing::KilledBySignal (SIGALRM),
        "");
#else
    GTEST_SKIP() << "the sanitizer's allocator cannot be locked from here";
#endif
}
} // namespace
