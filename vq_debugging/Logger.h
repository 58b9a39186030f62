#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace vq
{
class Raven_juce;

/** The text of an assertion report, carried as an exception object so that the
    report path can treat failed assertions and exceptions alike. Never thrown. */
struct failed_assertion : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** The diagnostics channel: opens the product's log file, makes it the
    framework's logger, registers the terminate and crash handlers and owns the
    crash-report client. */
class Logger : public juce::DeletedAtShutdown
{
public:
    Logger();
    ~Logger() override;

    /** Opens the log file; the constructor calls it. */
    void install();

    /** Takes over a newly made client; the one held before is deleted. */
    void set_raven (std::unique_ptr<Raven_juce> client);

    /** Runs f with the client held (or nullptr) while the client lock is held. */
    template <typename Fn>
    void with_raven (Fn&& f)
    {
        const juce::ScopedLock sl (raven_lock);
        f (raven.get());
    }

    bool is_installed() const noexcept { return installed; }
    juce::FileLogger* get_file_logger() const noexcept { return file_logger.get(); }

    /** The file the logger writes to. */
    static juce::File get_log_file();

    JUCE_DECLARE_SINGLETON (Logger, false)

private:
    bool installed = false;
    std::unique_ptr<juce::FileLogger> file_logger;
    std::unique_ptr<Raven_juce> raven;
    juce::CriticalSection raven_lock;

    JUCE_DECLARE_NON_COPYABLE (Logger)
};

/** Once true, reports are neither sent nor shown for the rest of the process. */
extern std::atomic<bool> dont_show_again;

void report_failed_assertion (const juce::String& expression,
                              const juce::String& file,
                              int line,
                              const juce::String& function);

void report_unhandled_exception (const std::exception& exception);

void show_report (const juce::String& title, const juce::String& text, const std::exception& exception);

/** Reports, then hands the termination on to the terminate handler that was
    installed before it. */
[[noreturn]] void on_terminate();

/** Reports, then hands the signal on to the handler that was installed before
    it. The argument is the signal's number, as the framework passes it here. */
[[noreturn]] void crash_handler (void* signal_number);

/** However the report of a crash or termination goes (a crash can leave the
    heap locked), the process ends within this many seconds of the handler's
    start: past the longest wait for the report to be sent. */
constexpr unsigned crash_report_bound_seconds = 15;

/** The run-time type name of an exception as the platform spells it. */
juce::String type_name_of (const std::exception& exception);

/** The what() text of an exception. Read as UTF-8: our own reports carry
    back-traces and paths that need not be plain ASCII. */
juce::String what_of (const std::exception& exception);

namespace detail
{
    /** The frames at the head of an assertion's back-trace that are the
        reporting code's own: the framework's back-trace and the report, and
        in a sanitizer build the sanitizer's interceptor of the back-trace
        call before them. */
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    constexpr int reporting_frames = 3;
   #elif defined (__has_feature)
    #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
    constexpr int reporting_frames = 3;
    #else
    constexpr int reporting_frames = 2;
    #endif
   #else
    constexpr int reporting_frames = 2;
   #endif

    /** Whether a report is the product's own, to be shown in a box: its text
        names the product, not counting the frames of the reporting code at the
        head of its back-trace. */
    bool concerns_the_product (const juce::String& text);

    /** True while a report box is on its way to the screen or open. */
    bool is_report_box_open() noexcept;
}
} // namespace vq

/** The assertion of all own code: reports a false condition and carries on with
    the next statement, in every build. The texts are UTF-8 (a source path may
    hold any character). */
#define VQ_ASSERT(condition)                                                        \
    do                                                                              \
    {                                                                               \
        if (! (condition))                                                          \
            ::vq::report_failed_assertion (::juce::String::fromUTF8 (#condition),   \
                                           ::juce::String::fromUTF8 (__FILE__),     \
                                           __LINE__,                                \
                                           ::juce::String::fromUTF8 (__func__));    \
    } while (false)
