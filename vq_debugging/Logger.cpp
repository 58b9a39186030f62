#include "Logger.h"
#include "Raven_juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <typeinfo>

namespace vq
{
namespace
{
    const char* const product_name = "Quorvane";

    //==============================================================================
    // The handlers that were in force before ours, put back when the module unloads.
    // The framework's crash-handler registration installs plain signal handlers and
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
    std::atomic<bool> report_box_open { false };
    std::atomic<bool> terminating { false };

    void print_framed (const juce::String& title, const juce::String& text)
    {
        std::clog << "***** " << title << " *****" << std::endl
                  << text << std::endl;
    }

    /** Answers false when the box cannot be posted (no message loop, or it is
        shutting down). */
    bool show_report_box (const juce::String& title, const juce::String& text)
    {
        return juce::MessageManager::callAsync ([title, text]
        {
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                                title,
                                                text,
                                                "Ok",
                                                "dont't show again",
                                                nullptr,
                                                juce::ModalCallbackFunction::create ([] (int result)
                                                {
                                                    if (result != 1)
                                                        dont_show_again = true;

                                                    report_box_open = false;
                                                }));
        });
    }
} // namespace

std::atomic<bool> dont_show_again { false };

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
    handler_registration().register_handlers();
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
void report_failed_assertion (const juce::String& expression,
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

    if (! text.contains (product_name))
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

    // A box that can never open must not keep every later box shut, nor lose
    // this report.
    if (! show_report_box (title, text))
    {
        report_box_open = false;
        print_framed (title, text);
    }
}

void on_terminate()
{
    // The framework's crash handler also catches SIGABRT; a second pass through
    // here (abort raised below, or a crash while reporting) ends the process
    // at once instead of reporting again.
    if (terminating.exchange (true))
    {
        std::signal (SIGABRT, SIG_DFL);
        std::abort();
    }

    report_unhandled_exception (std::runtime_error ("Unknown exception type."));

    Raven_juce::wait_for_reports_of_this_thread();

    std::cerr << "unhandled c++ exception" << std::endl;

    std::signal (SIGABRT, SIG_DFL);
    std::abort();
}

void crash_handler (void*)
{
    on_terminate();
}

//==============================================================================
namespace
{
    // The log file is open and the handlers are registered before the host makes
    // the first instance.
    [[maybe_unused]] const auto* const logger_at_load = Logger::getInstance();
}
} // namespace vq
