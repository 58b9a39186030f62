#include "Raven_juce.h"
#include "Logger.h"

#include "BuildSettings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vq
{
namespace
{
    const char* const client_name = "raven-juce";

    using Clock = std::chrono::steady_clock;

    /** Everything a report needs from the moment and the thread it was made on. */
    struct PendingReport
    {
        uint64_t ticket = 0;
        bool ends_the_process = false; // made on the terminate or crash path
        Clock::time_point deadline;    // of a report of the process's end: from the moment it was made
        std::string message;
        bool has_exception = false;
        juce::String exception_type;
        juce::String exception_what;
        juce::StringArray stack_lines;
        juce::String level;
        std::string public_key, host, project_id;
        juce::File log_file; // empty without a file logger
    };

    juce::var make_object()
    {
        return juce::var (new juce::DynamicObject());
    }

    juce::DynamicObject& object_of (const juce::var& v)
    {
        return *v.getDynamicObject();
    }

    juce::var os_type_of (juce::SystemStats::OperatingSystemType type)
    {
        using OS = juce::SystemStats;

        if (type == OS::UnknownOS) return "UnknownOS";
        if (type == OS::Linux)     return "Linux";
        if (type == OS::Android)   return "Android";
        if (type == OS::iOS)       return "iOS";
        if ((type & OS::MacOSX) != 0)  return "MacOSX";
        if ((type & OS::Windows) != 0) return "Windows";

        return (int) type;
    }

    juce::var make_tags()
    {
        using OS = juce::SystemStats;

        auto tags = make_object();
        auto& t = object_of (tags);

        t.setProperty ("version", QUORVANE_VERSION_STRING);
        t.setProperty ("juce_version", OS::getJUCEVersion());
        t.setProperty ("cpu_speed", juce::String (OS::getCpuSpeedInMegahertz()) + " MHz");
        t.setProperty ("cpu_vendor", OS::getCpuVendor());
        t.setProperty ("memory_size", juce::String (OS::getMemorySizeInMegabytes()) + " MB");
        t.setProperty ("num_cpus", OS::getNumCpus());
        t.setProperty ("os_name", OS::getOperatingSystemName());
        t.setProperty ("os_type", os_type_of (OS::getOperatingSystemType()));
        t.setProperty ("platform", t.getProperty ("os_type"));
        t.setProperty ("page_size", OS::getPageSize());
        t.setProperty ("word_bits", juce::String ((int) (sizeof (void*) * 8)));
        t.setProperty ("build_configuration", "RELEASE");
        t.setProperty ("branch", "master");
        t.setProperty ("commit", quorvane_build::commit);
        t.setProperty ("build_date", quorvane_build::build_date);
        t.setProperty ("commit_message", quorvane_build::commit_message);

        return tags;
    }

    juce::String or_default (const juce::String& value, const char* fallback)
    {
        return value.isNotEmpty() ? value : juce::String (fallback);
    }

    juce::var make_user()
    {
        using OS = juce::SystemStats;

        auto user = make_object();
        auto& u = object_of (user);

        u.setProperty ("computer_name", OS::getComputerName());
        u.setProperty ("device_description", OS::getDeviceDescription());
        u.setProperty ("display_language", OS::getDisplayLanguage());
        u.setProperty ("full_user_name", OS::getFullUserName());
        u.setProperty ("logon_name", OS::getLogonName());
        u.setProperty ("user_language", or_default (OS::getUserLanguage(), "en"));
        u.setProperty ("user_region", or_default (OS::getUserRegion(), "US"));

        return user;
    }

    /** The whole text of the log file, read as the regular file under its
        own name. A link in its place is not followed: the file it points to
        is nobody's business but the user's. Anything else under the name (a
        pipe, a device) is not read: the sender would wait for a writer, or
        read, without end, and the logger's deletion with it. */
    std::optional<juce::String> read_log (const juce::File& log_file)
    {
        const int fd = ::open (log_file.getFullPathName().toRawUTF8(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        if (fd < 0)
            return std::nullopt;

        struct stat info {};
        std::optional<juce::String> text;

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        {
            juce::MemoryOutputStream bytes;
            char buffer[8192];
            bool whole = true;

            for (;;)
            {
                const auto n = ::read (fd, buffer, sizeof (buffer));

                if (n < 0 && errno == EINTR)
                    continue;

                if (n <= 0)
                {
                    whole = n == 0;
                    break;
                }

                bytes.write (buffer, (size_t) n);
            }

            // As the framework reads a text file: its encoding by its mark.
            if (whole)
                text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getDataSize());
        }

        ::close (fd);
        return text;
    }

    juce::var make_extra (const juce::File& log_file)
    {
        if (log_file == juce::File())
            return {};

        if (const auto log = read_log (log_file))
        {
            auto extra = make_object();
            object_of (extra).setProperty ("log", *log);
            return extra;
        }

        return {};
    }

    juce::var make_event (const PendingReport& report)
    {
        const auto stack = Raven_juce::make_stack (report.stack_lines);

        auto event = make_object();
        auto& e = object_of (event);

        e.setProperty ("event_id", juce::Uuid().toString());
        e.setProperty ("culprit", stack.second);
        e.setProperty ("message", juce::String (report.message));
        e.setProperty ("tags", make_tags());
        e.setProperty ("level", report.level);
        e.setProperty ("logger", client_name);
        e.setProperty ("project_name", "Quorvane");
        e.setProperty ("stacktrace", stack.first);
        e.setProperty ("user", make_user());

        const auto extra = make_extra (report.log_file);
        if (extra.isObject())
            e.setProperty ("extra", extra);

        if (report.has_exception)
        {
            auto value = make_object();
            auto& v = object_of (value);
            v.setProperty ("type", report.exception_type);
            v.setProperty ("value", report.exception_what);
            v.setProperty ("stacktrace", stack.first);

            juce::Array<juce::var> values;
            values.add (value);

            auto exception = make_object();
            object_of (exception).setProperty ("values", values);
            e.setProperty ("exception", exception);
        }

        return event;
    }

    juce::String make_body (const juce::var& event)
    {
        const auto json = juce::JSON::toString (event, true);

        juce::MemoryBlock compressed;
        {
            juce::MemoryOutputStream out (compressed, false);
            // Level 9 with the 15-bit window of the zlib format; the framework's
            // default level would be zlib's 6.
            juce::GZIPCompressorOutputStream zip (out, 9);
            zip.write (json.toRawUTF8(), json.getNumBytesAsUTF8());
            zip.flush();
        }

        return Raven_juce::base64_encode (compressed);
    }

    juce::String make_headers (const PendingReport& report)
    {
        juce::String headers;
        headers << "X-Sentry-Auth: Sentry sentry_version=5, sentry_timestamp=5058341942, sentry_key="
                << juce::String (report.public_key) << ", sentry_client=raven-juce/1.0" << "\n"
                << "User-Agent: raven-juce" << "\n"
                << "Origin: " << quorvane_build::crash_origin_url << "\n";
        return headers;
    }

    /** The start of the answer, up to the cap; the rest is never read. */
    juce::String read_answer (juce::WebInputStream& stream)
    {
        juce::MemoryBlock answer ((size_t) Raven_juce::max_answer_bytes);
        int length = 0;

        while (length < Raven_juce::max_answer_bytes)
        {
            const auto n = stream.read (static_cast<char*> (answer.getData()) + length, Raven_juce::max_answer_bytes - length);

            if (n <= 0)
                break;

            length += n;
        }

        return juce::String::createStringFromData (answer.getData(), length);
    }

    /** The redirects that name the place of the same request: each is
        followed as the same POST with the same body. */
    bool is_redirect (int status_code)
    {
        return status_code == 301 || status_code == 302 || status_code == 303
            || status_code == 307 || status_code == 308;
    }

    /** A URL as libcurl parses it, the parser the request itself goes
        through, so that what is checked is where the request would go. */
    class CurlUrl
    {
    public:
        explicit CurlUrl (const juce::String& text) : handle (curl_url())
        {
            valid = handle != nullptr && curl_url_set (handle.get(), CURLUPART_URL, text.toRawUTF8(), 0) == CURLUE_OK;
        }

        CurlUrl (const CurlUrl& other) : handle (other.handle != nullptr ? curl_url_dup (other.handle.get()) : nullptr)
        {
            valid = other.valid && handle != nullptr;
        }

        /** Resolves a reference (absolute, or relative to this URL) in place. */
        bool resolve (const juce::String& reference)
        {
            valid = valid && curl_url_set (handle.get(), CURLUPART_URL, reference.toRawUTF8(), 0) == CURLUE_OK;
            return valid;
        }

        bool set (CURLUPart what, const juce::String& value)
        {
            valid = valid && curl_url_set (handle.get(), what, value.isEmpty() ? nullptr : value.toRawUTF8(), 0) == CURLUE_OK;
            return valid;
        }

        bool is_valid() const { return valid; }

        /** A part of the URL; empty when it has none. */
        juce::String get (CURLUPart what, unsigned int flags = 0) const
        {
            char* part = nullptr;

            if (! valid || curl_url_get (handle.get(), what, &part, flags) != CURLUE_OK || part == nullptr)
                return {};

            juce::String result = juce::String::fromUTF8 (part);
            curl_free (part);
            return result;
        }

    private:
        struct Cleanup
        {
            void operator() (CURLU* h) const { curl_url_cleanup (h); }
        };

        std::unique_ptr<CURLU, Cleanup> handle;
        bool valid = false;
    };

    /** At least 1: the framework takes 0 for no time-out at all. */
    int milliseconds_until (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return (int) std::clamp<long long> (left, 1, Raven_juce::request_timeout_ms);
    }

    //==============================================================================
    /** The one sender thread of the process, fed in report order (the
        reports of the process's end ahead of the others), and beside it a
        watchdog that cancels the request in flight at its deadline: the
        framework's connection time-out bounds neither a server that answers
        and then keeps sending nor one that sends a trickle. */
    class ReportSender
    {
    public:
        ~ReportSender() { finish(); }

        struct Queued
        {
            uint64_t ticket = 0;         // 0: the queue was full and the report is dropped
            bool dropped_oldest = false; // a report of the end took an ordinary report's place
        };

        Queued enqueue (PendingReport report)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            Queued queued;

            const auto first_ordinary = [this]
            {
                return std::find_if (queue.begin(), queue.end(), [] (const PendingReport& r) { return ! r.ends_the_process; });
            };

            if (queue.size() >= Raven_juce::max_queued_reports)
            {
                const auto oldest_ordinary = first_ordinary();

                if (! report.ends_the_process || oldest_ordinary == queue.end())
                    return queued;

                queue.erase (oldest_ordinary);
                queued.dropped_oldest = true;
            }

            report.ticket = queued.ticket = ++last_ticket;

            if (report.ends_the_process)
            {
                // The process ends soon after it: it goes behind the earlier
                // reports of the end and ahead of every ordinary one, and an
                // ordinary request in flight (a slow server's) gives way.
                report.deadline = Clock::now() + std::chrono::milliseconds (Raven_juce::request_timeout_ms);
                queue.insert (first_ordinary(), std::move (report));

                if (in_flight.ticket != 0 && ! in_flight.ends_the_process)
                    cut_in_flight_short (Clock::now());
            }
            else
            {
                queue.push_back (std::move (report));
            }

            // While a finish is under way the old thread drains the queue.
            if (! thread.joinable() && ! finishing)
                start();

            wake.notify_one();
            return queued;
        }

        /** Sends what is queued, then stops the thread. */
        void finish()
        {
            std::thread to_join;

            {
                const std::lock_guard<std::mutex> lock (mutex);

                if (! thread.joinable() || finishing || std::this_thread::get_id() == sender_id)
                    return;

                finishing = true;
                finish_deadline = Clock::now() + std::chrono::milliseconds (Raven_juce::finish_timeout_ms);
                cut_in_flight_short (finish_deadline);
                wake.notify_one();
                to_join = std::move (thread);
            }

            to_join.join();

            const std::lock_guard<std::mutex> lock (mutex);
            finishing = false;

            // A report that came after the old thread had drained the queue.
            if (! queue.empty())
                start();
        }

        void wait_for (uint64_t ticket, int timeout_ms)
        {
            std::unique_lock<std::mutex> lock (mutex);

            if (std::this_thread::get_id() == sender_id)
                return;

            // Not by number: a report of the end overtakes older ones.
            done.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&]
            {
                return in_flight.ticket != ticket
                    && std::none_of (queue.begin(), queue.end(), [&] (const PendingReport& r) { return r.ticket == ticket; });
            });
        }

    private:
        /** The request in flight, as the sender and the watchdog share it. */
        struct InFlight
        {
            uint64_t ticket = 0; // 0: none
            bool ends_the_process = false;
            Clock::time_point deadline;
            bool cancelled = false; // the watchdog has given it up
        };

        /** The stream of the request in flight, where the watchdog reaches it.
            It has a lock of its own, held while the watchdog cancels: a cancel
            can take long (libcurl's cleanup waits for the sender to leave
            libcurl, and a libcurl older than 7.87 for a name server that does
            not answer), and under the sender's lock every report made
            meanwhile would wait for it. This way only the sender waits, as it
            takes its stream back. */
        struct CancellableStream
        {
            std::mutex lock;
            uint64_t ticket = 0; // whose stream it is; 0: none
            juce::WebInputStream* stream = nullptr;
            uint64_t cancelled = 0; // the last request the watchdog gave up
        };

        void start()
        {
            thread = std::thread ([this] { run(); });
            sender_id = thread.get_id();
        }

        /** Brings the deadline of the request in flight forward. Called with the lock held. */
        void cut_in_flight_short (Clock::time_point deadline)
        {
            if (in_flight.ticket != 0 && deadline < in_flight.deadline)
            {
                in_flight.deadline = deadline;
                watch.notify_one();
            }
        }

        void run()
        {
            std::thread watchdog ([this] { watch_requests(); });
            std::unique_lock<std::mutex> lock (mutex);

            for (;;)
            {
                wake.wait (lock, [this] { return finishing || ! queue.empty(); });

                if (queue.empty())
                    break;

                auto report = std::move (queue.front());
                queue.pop_front();

                // While the logger goes (the host is exiting) the queue gets a
                // bounded time in all, not one time-out per report.
                auto deadline = report.ends_the_process ? report.deadline
                                                        : Clock::now() + std::chrono::milliseconds (Raven_juce::request_timeout_ms);
                if (finishing)
                    deadline = std::min (deadline, finish_deadline);

                in_flight = { report.ticket, report.ends_the_process, deadline, false };
                watch.notify_one();
                const bool shutting_down = finishing;

                lock.unlock();

                if (Clock::now() < deadline)
                    send (report);
                else if (shutting_down)
                    std::cerr << "error report not sent: the reporter is shutting down." << std::endl;
                else
                    std::cerr << "failed to send error report." << std::endl;

                lock.lock();

                in_flight = {};
                done.notify_all();
            }

            sender_id = {};
            stop_watching = true;
            watch.notify_one();
            lock.unlock();

            watchdog.join();

            lock.lock();
            stop_watching = false;
        }

        /** Cancels the request in flight once its deadline has passed. */
        void watch_requests()
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! stop_watching)
            {
                if (in_flight.ticket == 0 || in_flight.cancelled)
                {
                    watch.wait (lock);
                }
                else if (Clock::now() < in_flight.deadline)
                {
                    watch.wait_until (lock, in_flight.deadline);
                }
                else
                {
                    in_flight.cancelled = true;
                    const auto ticket = in_flight.ticket;

                    // Not under the sender's lock: reports are queued, and
                    // the terminate path's wait ends, while libcurl cleans
                    // up; a crash inside that cleanup reports from this very
                    // thread, which must find the lock free.
                    lock.unlock();
                    cancel (ticket);
                    lock.lock();
                }
            }
        }

        /** Gives up the request of that ticket. A connect or read on the
            sender thread sees the cancel within a tenth of a second (the
            framework's wait for the sockets is patched to last no longer). */
        void cancel (uint64_t ticket)
        {
            // Held while cancelling, so the stream is not deleted meanwhile.
            const std::lock_guard<std::mutex> lock (cancellable.lock);
            cancellable.cancelled = ticket;

            if (cancellable.ticket == ticket && cancellable.stream != nullptr)
                cancellable.stream->cancel();
        }

        /** Hands the watchdog the request's stream; answers false when the
            request has been given up already. */
        bool hand_over (uint64_t ticket, juce::WebInputStream& stream)
        {
            const std::lock_guard<std::mutex> lock (cancellable.lock);

            if (cancellable.cancelled == ticket)
                return false;

            cancellable.ticket = ticket;
            cancellable.stream = &stream;
            return true;
        }

        /** Takes the stream back from the watchdog; waits while it cancels. */
        void take_back()
        {
            const std::lock_guard<std::mutex> lock (cancellable.lock);
            cancellable.ticket = 0;
            cancellable.stream = nullptr;
        }

        Clock::time_point deadline_in_flight()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return in_flight.deadline;
        }

        /** What one request came back with. */
        struct Hop
        {
            bool answered = false; // a response came back (of any status)
            int status_code = 0;
            juce::String answer;   // the start of its body, unless it is a redirect
            juce::String location; // of a redirect
        };

        /** Posts the event once to that address, following no redirect. */
        Hop post (uint64_t ticket, const juce::String& address, const juce::MemoryBlock& body, const juce::String& headers)
        {
            Hop hop;

            // The stream URL::createInputStream would make for a POST, made
            // here so that the watchdog can cancel it. The connection time-out
            // is the time left, so connecting gives up by the deadline too.
            // The address goes to libcurl as it is: the store URL, or the
            // same server's place that a redirect named.
            const auto deadline = deadline_in_flight();

            if (Clock::now() >= deadline)
                return hop;

            juce::WebInputStream stream (juce::URL::createWithoutParsing (address).withPOSTData (body), false);
            stream.withExtraHeaders (headers)
                  .withConnectionTimeout (milliseconds_until (deadline))
                  .withNumRedirectsToFollow (0);

            if (hand_over (ticket, stream))
            {
                hop.answered = stream.connect (nullptr) && ! stream.isError();
                hop.status_code = stream.getStatusCode();

                if (hop.answered && is_redirect (hop.status_code))
                    hop.location = stream.getResponseHeaders()["Location"].trim();
                else if (hop.answered)
                    hop.answer = read_answer (stream);

                take_back();
            }

            return hop;
        }

        void send (const PendingReport& report)
        {
            const juce::String store_url = "https://" + juce::String (report.host) + "/api/"
                                         + juce::String (report.project_id) + "/store/";

            const auto text = make_body (make_event (report));
            const juce::MemoryBlock body (text.toRawUTF8(), text.getNumBytesAsUTF8());
            const auto headers = make_headers (report);

            // Redirects are followed here, not by libcurl, which would follow
            // one to any host and over plain http with the key and the origin
            // on it, turn the POST into a GET without its body on 301 to 303,
            // and fail on 307 and 308 (it cannot send the body again). Here
            // each hop is the same POST with the same body, and only to the
            // store's own server over https; whatever else a server answers
            // with a redirect is a report not delivered.
            auto address = store_url;

            for (int redirects = 0;; ++redirects)
            {
                const auto hop = post (report.ticket, address, body, headers);

                if (hop.answered && ! is_redirect (hop.status_code))
                {
                    std::cout << hop.status_code << ":" << hop.answer << std::endl;
                    return;
                }

                if (! hop.answered || redirects == Raven_juce::max_redirects)
                    break;

                address = Raven_juce::redirect_target (store_url, address, hop.location);

                if (address.isEmpty())
                    break;
            }

            std::cerr << "failed to send error report." << std::endl;
        }

        std::mutex mutex;
        std::condition_variable wake, done, watch;
        std::deque<PendingReport> queue;
        std::thread thread;
        std::thread::id sender_id;
        bool finishing = false;
        bool stop_watching = false;
        Clock::time_point finish_deadline;
        uint64_t last_ticket = 0;
        InFlight in_flight;
        CancellableStream cancellable;
    };

    ReportSender& sender()
    {
        static ReportSender instance;
        return instance;
    }

    thread_local bool this_thread_ends_the_process = false;
    thread_local uint64_t last_final_ticket = 0; // of this thread's reports of the end
    thread_local bool capturing = false;
} // namespace

//==============================================================================
Raven_juce::Raven_juce (std::string key, std::string host_name, std::string project)
    : public_key (std::move (key)), host (std::move (host_name)), project_id (std::move (project))
{
}

std::string Raven_juce::getStoreUrl() const
{
    return "https://" + host + "/api/" + project_id + "/store/";
}

void Raven_juce::captureException (const std::exception& exception)
{
    const auto message = type_name_of (exception) + " : " + what_of (exception);
    captureMessageInternal (message.toStdString(), &exception, fatal);
}

void Raven_juce::captureMessageInternal (const std::string& message, const std::exception* exception, Level level)
{
    // An assertion raised from inside a capture would come straight back here.
    if (! capturing)
    {
        const juce::ScopedValueSetter<bool> guard (capturing, true);
        const juce::URL url (getStoreUrl());
        VQ_ASSERT (url.isWellFormed());
    }

    PendingReport report;
    report.message = message;
    // Worded here, so that an invalid level is reported on the reporting thread
    // and the sender never raises a report of its own (one raised while the
    // logger is being deleted would wait for the logger that waits for it).
    report.level = level_to_string (level);
    report.stack_lines = split_backtrace (juce::SystemStats::getStackBacktrace());
    report.public_key = public_key;
    report.host = host;
    report.project_id = project_id;

    // Which file the log is in is learnt here, where the reporter is reached
    // under the logger's lock: the sender runs on while a logger goes, and
    // must not touch it. Only the product's own log file goes with a report,
    // never one that some other file logger writes.
    if (auto* file_logger = dynamic_cast<juce::FileLogger*> (juce::Logger::getCurrentLogger()))
        if (file_logger->getLogFile() == Logger::get_log_file())
            report.log_file = file_logger->getLogFile();

    if (exception != nullptr)
    {
        report.has_exception = true;
        report.exception_type = type_name_of (*exception);
        report.exception_what = what_of (*exception);
    }

    report.ends_the_process = this_thread_ends_the_process;

    const auto queued = sender().enqueue (std::move (report));

    if (queued.dropped_oldest)
        std::cerr << "too many error reports waiting, the oldest is dropped." << std::endl;

    if (queued.ticket == 0)
        std::cerr << "too many error reports waiting, this one is dropped." << std::endl;
    else if (this_thread_ends_the_process)
        last_final_ticket = queued.ticket;
}

juce::StringArray Raven_juce::split_backtrace (const juce::String& backtrace)
{
    juce::StringArray lines;
    lines.addTokens (backtrace.removeCharacters ("\r"), "\n", "");
    return lines;
}

std::pair<juce::var, juce::String> Raven_juce::make_stack (const juce::StringArray& split_lines)
{
    auto lines = split_lines;

    if (lines.isEmpty())
        lines.add ("<empty-callstack>");

    juce::Array<juce::var> frames;

    for (const auto& line : lines)
    {
        auto frame = make_object();
        auto& f = object_of (frame);
        f.setProperty ("abs_path", juce::String());
        f.setProperty ("filename", juce::String());
        f.setProperty ("function", line);
        f.setProperty ("vars", make_object());
        frames.add (frame);
    }

    auto stack = make_object();
    object_of (stack).setProperty ("frames", frames);

    return { stack, lines[lines.size() - 1] };
}

std::pair<juce::var, juce::String> Raven_juce::getStacktrace()
{
    return make_stack (split_backtrace (juce::SystemStats::getStackBacktrace()));
}

juce::String Raven_juce::level_to_string (Level level)
{
    switch (level)
    {
        case debug:   return "debug";
        case info:    return "info";
        case warning: return "warning";
        case error:   return "error";
        case fatal:   return "fatal";
    }

    VQ_ASSERT (false);
    return "INVALID LEVEL";
}

juce::String Raven_juce::redirect_target (const juce::String& store_url,
                                         const juce::String& current_url,
                                         const juce::String& location)
{
    const CurlUrl store (store_url);
    CurlUrl target (current_url);

    if (location.isEmpty() || ! store.is_valid() || ! target.resolve (location))
        return {};

    // The same scheme, host and port as the store URL, and that scheme is https.
    const auto same_origin = store.get (CURLUPART_SCHEME) == "https"
                          && target.get (CURLUPART_SCHEME) == "https"
                          && store.get (CURLUPART_HOST).isNotEmpty()
                          && target.get (CURLUPART_HOST).equalsIgnoreCase (store.get (CURLUPART_HOST))
                          && target.get (CURLUPART_PORT, CURLU_DEFAULT_PORT).isNotEmpty()
                          && target.get (CURLUPART_PORT, CURLU_DEFAULT_PORT) == store.get (CURLUPART_PORT, CURLU_DEFAULT_PORT);

    if (! same_origin)
        return {};

    // The store URL's own server, written as it is configured, with the
    // place the redirect names on it: nothing of the redirect's but its path
    // and query decides where the request goes.
    CurlUrl next (store);

    if (! next.set (CURLUPART_PATH, target.get (CURLUPART_PATH))
        || ! next.set (CURLUPART_QUERY, target.get (CURLUPART_QUERY))
        || ! next.set (CURLUPART_FRAGMENT, {}))
        return {};

    return next.get (CURLUPART_URL);
}

juce::String Raven_juce::base64_encode (const juce::MemoryBlock& data)
{
    return juce::Base64::toBase64 (data.getData(), data.getSize());
}

void Raven_juce::finish_pending_reports()
{
    sender().finish();
}

void Raven_juce::mark_this_thread_ending()
{
    this_thread_ends_the_process = true;
}

void Raven_juce::wait_for_final_reports()
{
    // Past the report's own deadline by the time a cancelled request takes
    // to come back.
    if (last_final_ticket != 0)
        sender().wait_for (last_final_ticket, request_timeout_ms + 2000);
}
} // namespace vq
