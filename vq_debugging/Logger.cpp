#include "Logger.h"
#include "Raven_juce.h"
#include "MessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <typeinfo>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vq
{
static_assert (crash_report_bound_seconds * 1000 > Raven_juce::request_timeout_ms + 2000,
               "the bound must leave the crash path its wait for the report");

namespace
{
    const char* const product_name = "Quorvane";


    //==============================================================================
    // The handlers that were in force before ours: each of ours hands on to them
    // once it has reported, and they are put back when the module unloads. The
    // framework's crash-handler registration installs plain signal handlers and
    // hands back nothing, so the previous dispositions are read before it runs.
    class HandlerRegistration
    {
    public:
        void register_handlers()
        {
            const std::lock_guard<std::mutex> guard (mutex);

            auto previous = std::set_terminate (on_terminate);

            if (! saved)
            {
                previous_terminate = previous;

                for (size_t i = 0; i < num_signals; ++i)
                    ::sigaction (crash_signals[i], nullptr, &previous_actions[i]);
            }

            juce::SystemStats::setApplicationCrashHandler (crash_handler);
            saved = true;
        }

        ~HandlerRegistration()
        {
            const std::lock_guard<std::mutex> guard (mutex);

            if (! saved)
                return;

            std::set_terminate (previous_terminate);

            for (size_t i = 0; i < num_signals; ++i)
                ::sigaction (crash_signals[i], &previous_actions[i], nullptr);
        }

        // Read on the crash path without the lock (it may be the crash that
        // holds it); written once, before the handlers that read them exist.

        /** The terminate handler before ours; null when it was ours or none. */
        std::terminate_handler terminate_handler_before() const noexcept
        {
            return previous_terminate == on_terminate ? nullptr : previous_terminate;
        }

        /** The disposition of a crash signal before ours; null for other signals. */
        const struct sigaction* action_before (int signal_number) const noexcept
        {
            for (size_t i = 0; i < num_signals; ++i)
                if (crash_signals[i] == signal_number)
                    return &previous_actions[i];

            return nullptr;
        }

    private:
        // The signals the framework's crash handler takes over on this platform.
        static constexpr int crash_signals[] = { SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS };
        static constexpr size_t num_signals = sizeof (crash_signals) / sizeof (crash_signals[0]);

        std::mutex mutex;
        bool saved = false;
        std::terminate_handler previous_terminate = nullptr;
        struct sigaction previous_actions[num_signals] {};
    };

    HandlerRegistration& handler_registration()
    {
        static HandlerRegistration registration;
        return registration;
    }

    //==============================================================================
    // The crash and terminate paths run in someone else's process: whatever the
    // report does (a crash can leave the heap locked, and the report allocates),
    // the process must end, and the host's own crash handling must still run.

    /** The thread that is reporting a crash or termination; 0 while none is. */
    std::atomic<pid_t> ending_thread { 0 };

    pid_t this_thread_id() noexcept
    {
        return (pid_t) ::syscall (SYS_gettid);
    }

    struct sigaction alarm_action_before {};

    /** From here on the process ends within the bound even if the report never
        comes back: the alarm's default action ends it. */
    void arm_bound() noexcept
    {
        struct sigaction end_process {};
        end_process.sa_handler = SIG_DFL;
        ::sigemptyset (&end_process.sa_mask);
        ::sigaction (SIGALRM, &end_process, &alarm_action_before);

        sigset_t alarm_only;
        ::sigemptyset (&alarm_only);
        ::sigaddset (&alarm_only, SIGALRM);
        ::pthread_sigmask (SIG_UNBLOCK, &alarm_only, nullptr);

        ::alarm (crash_report_bound_seconds);
    }

    /** The host's handlers get all the time they want. */
    void disarm_bound() noexcept
    {
        ::alarm (0);
        ::sigaction (SIGALRM, &alarm_action_before, nullptr);
    }

    void raise_now (int signal_number) noexcept
    {
        // Inside a handler of the same signal it is blocked; raised at once,
        // not when the handler returns (the framework's kills the process then).
        sigset_t just_this;
        ::sigemptyset (&just_this);
        ::sigaddset (&just_this, signal_number);
        ::pthread_sigmask (SIG_UNBLOCK, &just_this, nullptr);
        ::raise (signal_number);
    }

    /** Restores the disposition the signal had before ours and raises it again;
        if that handler comes back (or ignored it), ends the process with the
        signal's default action. */
    [[noreturn]] void hand_on_signal (int signal_number) noexcept
    {
        if (const auto* before = handler_registration().action_before (signal_number))
        {
            ::sigaction (signal_number, before, nullptr);
            raise_now (signal_number);
        }

        ::signal (signal_number, SIG_DFL);
        raise_now (signal_number);
        ::_exit (128 + signal_number);
    }

    /** Calls the terminate handler that was installed before ours. Those end the
        process themselves, commonly through abort, whose signal our crash
        handler then hands on in turn. */
    [[noreturn]] void hand_on_termination() noexcept
    {
        if (auto before = handler_registration().terminate_handler_before())
        {
            std::set_terminate (before);
            before();
        }

        hand_on_signal (SIGABRT);
    }

    /** What the terminate handler (no signal) and the crash handler share. */
    [[noreturn]] void end_as_guest (int signal_number)
    {
        const auto me = this_thread_id();
        pid_t nobody = 0;

        if (ending_thread.compare_exchange_strong (nobody, me))
        {
            arm_bound();

            // Its report is never dropped for a full queue, and a slow
            // server's request in flight gives way to it.
            Raven_juce::mark_this_thread_ending();
            report_unhandled_exception (std::runtime_error ("Unknown exception type."));

            Raven_juce::wait_for_final_reports();

            std::cerr << "unhandled c++ exception" << std::endl;

            disarm_bound();
        }
        else if (nobody != me)
        {
            // Another thread is reporting and will end the process (or its
            // bound will); this one must not end it before that report is out.
            for (;;)
                ::pause();
        }

        // Here also on a second pass of the same thread: a crash inside the
        // report, or the abort of the terminate handler handed on to.
        if (signal_number == 0)
            hand_on_termination();

        hand_on_signal (signal_number);
    }

    //==============================================================================
    std::atomic<bool> report_box_open { false };

    /** Answers false when the box cannot be posted (no message loop, or it is
        shutting down); the text is then printed framed. */
    bool show_report_box (const juce::String& title, const juce::String& text)
    {
        return post_box (title, text,
                         [title, text] (std::function<void()> closed)
                         {
                             juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                                                 title,
                                                                 text,
                                                                 "Ok",
                                                                 "dont't show again",
                                                                 nullptr,
                                                                 juce::ModalCallbackFunction::create ([closed] (int result)
                                                                 {
                                                                     if (result != 1)
                                                                         dont_show_again = true;

                                                                     closed();
                                                                     report_box_open = false;
                                                                 }));
                         },
                         // No display: the text went to standard error instead.
                         [] { report_box_open = false; });
    }
} // namespace

std::atomic<bool> dont_show_again { false };

bool detail::concerns_the_product (const juce::String& text)
{
    // In the module every frame of the reporting code names the module, so
    // counting them would make every report ours, a host's crash included.
    const juce::String trace_head ("stack trace: \n");
    const auto trace_start = text.indexOf (trace_head);

    if (trace_start < 0)
        return text.contains (product_name);

    const auto frames_start = trace_start + trace_head.length();
    auto own_frames_end = frames_start;

    for (int i = 0; i < detail::reporting_frames; ++i)
    {
        const auto line_end = text.indexOfChar (own_frames_end, '\n');

        // The back-trace ends at its first empty line.
        if (line_end < 0 || line_end == own_frames_end || text.substring (own_frames_end, line_end) == "\r")
            break;

        own_frames_end = line_end + 1;
    }

    return text.substring (0, frames_start).contains (product_name)
        || text.substring (own_frames_end).contains (product_name);
}

bool detail::is_report_box_open() noexcept
{
    return report_box_open.load();
}

juce::String type_name_of (const std::exception& exception)
{
    return typeid (exception).name();
}

juce::String what_of (const std::exception& exception)
{
    return juce::String::fromUTF8 (exception.what());
}

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (Logger)

Logger::Logger()
{
    // The fuzz programs' build leaves crashes and terminations to the
    // sanitizer and the fuzzer, which report them and keep the input.
   #if ! QUORVANE_NO_CRASH_HANDLERS
    handler_registration().register_handlers();
   #endif
    install();
}

Logger::~Logger()
{
    std::clog << "uninstalling logger" << std::endl;

    Raven_juce::finish_pending_reports();

    // Under the reporter's lock: a report made meanwhile on another thread
    // reads the current logger while it queues its event.
    {
        const juce::ScopedLock sl (raven_lock);
        juce::Logger::setCurrentLogger (nullptr);
        file_logger.reset();
    }
    installed = false;

    clearSingletonInstance();

    const juce::ScopedLock sl (raven_lock);
    raven.reset();
}

juce::File Logger::get_log_file()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (product_name)
        .getChildFile (juce::String (product_name) + ".log");
}

void Logger::install()
{
    if (installed)
    {
        std::cerr << "Warning: Logger already installed!" << std::endl;
        return;
    }

    const auto log_file = get_log_file();

    file_logger = std::make_unique<juce::FileLogger> (log_file,
                                                      juce::String ("================") + product_name + "================",
                                                      128 * 1024);

    {
        const juce::ScopedLock sl (raven_lock); // see the destructor
        juce::Logger::setCurrentLogger (file_logger.get());
    }
    juce::Logger::writeToLog ("Logging to:" + log_file.getFullPathName());

    installed = true;
}

void Logger::set_raven (std::unique_ptr<Raven_juce> client)
{
    std::unique_ptr<Raven_juce> previous;

    {
        const juce::ScopedLock sl (raven_lock);
        previous = std::move (raven);
        raven = std::move (client);
    }
}

//==============================================================================
// Kept out of line: its frame is one of the reporting frames counted above.
__attribute__ ((noinline)) void report_failed_assertion (const juce::String& expression,
                                                         const juce::String& file,
                                                         int line,
                                                         const juce::String& function)
{
    const juce::String title ("**** FAILED ASSERTION ****");

    juce::String text;
    text << "expression:" << expression << "\n"
         << "file: " << file << "\n"
         << "line: " << juce::String (line) << "\n"
         << "function: " << function << "\n"
         << "\n"
         << "stack trace: " << "\n"
         << juce::SystemStats::getStackBacktrace() << "\n"
         << "We're very sorry for your inconvenience." << "\n"
         << "Please be so kind and report this to us." << "\n";

    std::cerr << title << text << std::flush;

    const failed_assertion assertion (text.toStdString());
    show_report (title, text, assertion);

    jassertfalse;
}

void report_unhandled_exception (const std::exception& exception)
{
    const juce::String title ("**** UNHANDLED EXCEPTION ****");

    juce::String text;
    text << "type:" << type_name_of (exception) << "\n"
         << "what: " << what_of (exception) << "\n"
         << "\n"
         << "stack trace: " << "\n"
         << "\n"
         << "We're very sorry for your inconvenience." << "\n"
         << "Please be so kind and report this to us." << "\n";

    std::cerr << title << text << std::flush;

    show_report (title, text, exception);

    jassertfalse;
}

void show_report (const juce::String& title, const juce::String& text, const std::exception& exception)
{
    if (dont_show_again)
        return;

    // A report made while the logger is being built finds no logger; it is
    // still printed or shown.
    if (auto* logger = Logger::getInstance())
    {
        logger->with_raven ([&] (Raven_juce* raven)
        {
            if (raven != nullptr)
                raven->captureException (exception);
        });
    }

    if (! detail::concerns_the_product (text))
    {
        print_framed (title, text);
        return;
    }

    // One box at a time; whatever comes while it is open is printed instead.
    if (report_box_open.exchange (true))
    {
        print_framed (title, text);
        return;
    }

    // A box that can never open must not keep every later box shut.
    if (! show_report_box (title, text))
        report_box_open = false;
}

void on_terminate()
{
    end_as_guest (0);
}

void crash_handler (void* signal_number)
{
    // On this platform the framework passes the signal's number.
    end_as_guest ((int) (juce::pointer_sized_int) signal_number);
}

//==============================================================================
namespace
{
    // The log file is open and the handlers are registered before the host makes
    // the first instance.
    [[maybe_unused]] const auto* const logger_at_load = Logger::getInstance();
}
} // namespace vq
