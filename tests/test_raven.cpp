// The crash reporter against a real HTTPS server on loopback: what one event
// looks like on the wire, what its parts are, and how the sender thread
// queues, drops and finishes reports.

#include "vq_debugging/Logger.h"
#include "vq_debugging/Raven_juce.h"
#include "support/CrashingOnPurpose.h"
#include "support/ReportServer.h"
#include "support/TestSupport.h"

#include "BuildSettings.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <typeinfo>
#include <unistd.h>

using quorvane_test::ReportServer;
using quorvane_test::StreamCapture;
using quorvane_test::keys_of;
using vq::Raven_juce;

namespace
{
/** Where a test holds libcurl's curl_multi_remove_handle (below). */
struct HeldRemoval
{
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false, entered = false, released = false;

    static HeldRemoval& get()
    {
        static HeldRemoval instance;
        return instance;
    }
};
} // namespace

/* Stands in for libcurl's own, which the framework's cancel() and cleanup
   call first. While a test holds it, the next call waits until the test lets
   it go (at most 30 s), as libcurl's waits for its resolver's thread while a
   name server does not answer; every other call goes straight to libcurl's. */
extern "C" CURLMcode curl_multi_remove_handle (CURLM* multi, CURL* easy)
{
    using Removal = CURLMcode (*) (CURLM*, CURL*);
    static const auto libcurls = reinterpret_cast<Removal> (dlsym (RTLD_NEXT, "curl_multi_remove_handle"));

    {
        auto& held = HeldRemoval::get();
        std::unique_lock<std::mutex> lock (held.mutex);

        if (held.armed && ! held.entered)
        {
            held.entered = true;
            held.changed.notify_all();
            held.changed.wait_for (lock, std::chrono::seconds (30), [&] { return held.released; });
        }
    }

    return libcurls (multi, easy);
}

namespace
{
/** Holds the next curl_multi_remove_handle while it lives, or until release(). */
class HeldCleanup
{
public:
    HeldCleanup()
    {
        auto& held = HeldRemoval::get();
        const std::lock_guard<std::mutex> lock (held.mutex);
        held.armed = true;
        held.entered = held.released = false;
    }

    ~HeldCleanup()
    {
        release();
        auto& held = HeldRemoval::get();
        const std::lock_guard<std::mutex> lock (held.mutex);
        held.armed = false;
    }

    /** Waits until a cleanup is being held; answers whether one is. */
    bool wait_until_entered (int timeout_ms)
    {
        auto& held = HeldRemoval::get();
        std::unique_lock<std::mutex> lock (held.mutex);
        return held.changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&] { return held.entered; });
    }

    void release()
    {
        auto& held = HeldRemoval::get();
        const std::lock_guard<std::mutex> lock (held.mutex);
        held.released = true;
        held.changed.notify_all();
    }
};

/** A loopback port that takes connections and never says a word: a TLS
    handshake with it waits for the connection time-out. */
class SilentListener
{
public:
    SilentListener()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        listening = ::socket (AF_INET, SOCK_STREAM, 0);

        if (listening >= 0
            && ::bind (listening, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
            && ::listen (listening, 8) == 0
            && ::getsockname (listening, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            port = ntohs (address.sin_port);
    }

    ~SilentListener()
    {
        for (auto fd : accepted)
            ::close (fd);

        if (listening >= 0)
            ::close (listening);
    }

    bool listens() const { return port != 0; }

    std::string host() const { return "127.0.0.1:" + std::to_string (port); }

    /** Takes the next connection in (and keeps it open, silent) and waits
        until the client has begun its handshake; answers whether it has. */
    bool wait_for_handshake (int timeout_ms)
    {
        pollfd p { listening, POLLIN, 0 };

        if (::poll (&p, 1, timeout_ms) != 1)
            return false;

        const auto fd = ::accept (listening, nullptr, nullptr);

        if (fd < 0)
            return false;

        accepted.push_back (fd);

        pollfd hello { fd, POLLIN, 0 };
        return ::poll (&hello, 1, timeout_ms) == 1;
    }

private:
    int listening = -1;
    int port = 0;
    std::vector<int> accepted;
};

const juce::StringArray event_keys { "event_id", "culprit", "message", "tags", "level",
                                     "logger", "project_name", "stacktrace", "user" };

const juce::StringArray tag_keys { "version", "juce_version", "cpu_speed", "cpu_vendor", "memory_size",
                                   "num_cpus", "os_name", "os_type", "platform", "page_size", "word_bits",
                                   "build_configuration", "branch", "commit", "build_date", "commit_message" };

const juce::StringArray user_keys { "computer_name", "device_description", "display_language",
                                    "full_user_name", "logon_name", "user_language", "user_region" };

const juce::StringArray frame_keys { "abs_path", "filename", "function", "vars" };

juce::StringArray with (juce::StringArray keys, std::initializer_list<const char*> more)
{
    for (auto* k : more)
        keys.add (k);
    return keys;
}

bool matches (const juce::String& text, const char* pattern)
{
    return std::regex_match (text.toStdString(), std::regex (pattern));
}

std::string json (const juce::var& v)
{
    return juce::JSON::toString (v, true).toStdString();
}

std::string answer_line (int status, const juce::String& body)
{
    return std::to_string (status) + ":" + body.toStdString() + "\n";
}

/** The file name of this test program, as its frames name their module. */
juce::String program_name()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
}

int count_of (const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
        ++n;
    return n;
}

/** A server of its own for every test; reports go out through a client made for it. */
class Reporter : public ::testing::Test
{
protected:
    virtual ReportServer::Options server_options() const { return {}; }

    void SetUp() override
    {
        server = std::make_unique<ReportServer> (server_options());
        ASSERT_TRUE (server->problem().isEmpty()) << server->problem();
        client = server->make_client();
    }

    void TearDown() override
    {
        if (server != nullptr)
            server->release();

        Raven_juce::finish_pending_reports();
        vq::Logger::getInstance()->set_raven (nullptr);
    }

    /** What the terminate path does: from here on the calling thread's
        reports are those of the process's end; it reports and waits, bounded,
        until its report is out. */
    void report_the_end()
    {
        Raven_juce::mark_this_thread_ending();
        client->captureMessageInternal ("the end", nullptr, Raven_juce::fatal);
        Raven_juce::wait_for_final_reports();
    }

    std::vector<juce::var> wait_for_events (size_t n)
    {
        EXPECT_TRUE (server->wait_for_requests (n)) << "the server did not receive " << n << " requests";
        std::vector<juce::var> events;
        for (const auto& r : server->requests())
            events.push_back (quorvane_test::event_of (r));
        return events;
    }

    std::unique_ptr<ReportServer> server;
    std::unique_ptr<Raven_juce> client;
};

//==============================================================================
TEST_F (Reporter, PostsOneLineJsonCompressedAndEncoded)
{
    StreamCapture out (StreamCapture::Stream::out);

    // A what() text with a quote, a line break and a non-ASCII character (UTF-8).
    const std::runtime_error problem ("disk \"D:\" gone\nfor good \xc3\xbc");
    client->captureException (problem);
    client->captureException (problem);

    ASSERT_TRUE (server->wait_for_requests (2));
    Raven_juce::finish_pending_reports();
    const auto requests = server->requests();
    ASSERT_EQ (requests.size(), 2u);

    const auto log_text = vq::Logger::get_log_file().loadFileAsString();
    const auto what = juce::String::fromUTF8 (problem.what());
    const juce::String type = typeid (std::runtime_error).name();
    juce::StringArray event_ids;

    for (const auto& request : requests)
    {
        SCOPED_TRACE (request.path.toStdString());

        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, "/api/16/store/");
        EXPECT_EQ (request.header ("X-Sentry-Auth"),
                   juce::String ("Sentry sentry_version=5, sentry_timestamp=5058341942, sentry_key=")
                       + quorvane_test::test_public_key + ", sentry_client=raven-juce/1.0");
        EXPECT_EQ (request.header ("User-Agent"), "raven-juce");
        // Without an origin setting the line is "Origin: " alone, which the
        // HTTP library leaves out.
        const juce::String origin (quorvane_build::crash_origin_url);
        EXPECT_EQ (request.has_header ("Origin"), origin.isNotEmpty());
        EXPECT_EQ (request.header ("Origin"), origin);

        // zlib format: deflate with a 32 KiB window (0x78), level 9 (0xDA).
        juce::MemoryOutputStream compressed;
        ASSERT_TRUE (juce::Base64::convertFromBase64 (compressed, request.body.toString()));
        ASSERT_GE (compressed.getDataSize(), 2u);
        EXPECT_EQ (static_cast<const uint8_t*> (compressed.getData())[0], 0x78);
        EXPECT_EQ (static_cast<const uint8_t*> (compressed.getData())[1], 0xda);

        const auto text = quorvane_test::decode_event_body (request.body);
        ASSERT_TRUE (text.isNotEmpty()) << "the body is not base64 of a complete zlib stream";

        // One line of printable ASCII, exactly as the framework writes that event.
        for (auto c : text)
            ASSERT_TRUE (c >= 32 && c < 127) << "character " << (int) c << " in " << text;

        const auto event = juce::JSON::parse (text);
        EXPECT_EQ (juce::JSON::toString (event, true), text);
        EXPECT_TRUE (text.contains ("\\u00fc"));

        EXPECT_EQ (keys_of (event), with (event_keys, { "extra", "exception" }));
        EXPECT_TRUE (matches (event["event_id"], "[0-9a-f]{32}")) << event["event_id"].toString();
        event_ids.addIfNotAlreadyThere (event["event_id"]);
        EXPECT_EQ (event["message"].toString(), type + " : " + what);
        EXPECT_EQ (event["level"].toString(), "fatal");
        EXPECT_EQ (event["logger"].toString(), "raven-juce");
        EXPECT_EQ (event["project_name"].toString(), "Quorvane");

        // The frames are those of the reporting thread; its back-trace ends with
        // a line break, so the last frame and the culprit are empty.
        const auto* frames = event["stacktrace"]["frames"].getArray();
        ASSERT_NE (frames, nullptr);
        ASSERT_GE (frames->size(), 2);
        EXPECT_EQ (keys_of (event["stacktrace"]), juce::StringArray ("frames"));
        bool names_the_test_run = false;
        for (const auto& frame : *frames)
        {
            EXPECT_EQ (keys_of (frame), frame_keys);
            EXPECT_EQ (frame["abs_path"].toString(), "");
            EXPECT_EQ (frame["filename"].toString(), "");
            EXPECT_TRUE (frame["vars"].isObject());
            EXPECT_TRUE (keys_of (frame["vars"]).isEmpty());
            // The test framework's frames lie below the test's call on this
            // thread only (the sender thread's stack has none of them).
            names_the_test_run = names_the_test_run || frame["function"].toString().contains ("testing4Test3RunEv");
        }
        EXPECT_TRUE (names_the_test_run) << "not the reporting thread's frames: " << json (event["stacktrace"]);
        EXPECT_EQ (frames->getLast()["function"].toString(), "");
        EXPECT_EQ (event["culprit"].toString(), "");

        const auto& tags = event["tags"];
        using OS = juce::SystemStats;
        EXPECT_EQ (keys_of (tags), tag_keys);
        EXPECT_EQ (tags["version"].toString(), "1.4.498");
        EXPECT_EQ (tags["juce_version"].toString(), OS::getJUCEVersion());
        EXPECT_TRUE (matches (tags["cpu_speed"], "[0-9]+ MHz")) << tags["cpu_speed"].toString();
        EXPECT_EQ (tags["cpu_vendor"].toString(), OS::getCpuVendor());
        EXPECT_EQ (tags["memory_size"].toString(), juce::String (OS::getMemorySizeInMegabytes()) + " MB");
        EXPECT_TRUE (tags["num_cpus"].isInt() || tags["num_cpus"].isInt64());
        EXPECT_EQ ((int) tags["num_cpus"], OS::getNumCpus());
        EXPECT_EQ (tags["os_name"].toString(), OS::getOperatingSystemName());
        EXPECT_EQ (tags["os_type"].toString(), "Linux");
        EXPECT_EQ (tags["platform"].toString(), "Linux");
        EXPECT_EQ ((int) tags["page_size"], OS::getPageSize());
        EXPECT_EQ (tags["word_bits"].toString(), "64");
        EXPECT_EQ (tags["build_configuration"].toString(), "RELEASE");
        EXPECT_EQ (tags["branch"].toString(), "master");
        EXPECT_TRUE (matches (tags["commit"], "[0-9a-f]{40}")) << tags["commit"].toString();
        EXPECT_EQ (tags["commit"].toString(), quorvane_build::commit);
        EXPECT_TRUE (matches (tags["build_date"], "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}"))
            << tags["build_date"].toString();
        EXPECT_EQ (tags["commit_message"].toString(), quorvane_build::commit_message);

        const auto& user = event["user"];
        EXPECT_EQ (keys_of (user), user_keys);
        EXPECT_EQ (user["computer_name"].toString(), OS::getComputerName());
        EXPECT_EQ (user["device_description"].toString(), OS::getDeviceDescription());
        EXPECT_EQ (user["display_language"].toString(), OS::getDisplayLanguage());
        EXPECT_EQ (user["full_user_name"].toString(), OS::getFullUserName());
        EXPECT_EQ (user["logon_name"].toString(), OS::getLogonName());
        EXPECT_EQ (user["user_language"].toString(), OS::getUserLanguage().isNotEmpty() ? OS::getUserLanguage() : "en");
        EXPECT_EQ (user["user_region"].toString(), OS::getUserRegion().isNotEmpty() ? OS::getUserRegion() : "US");

        EXPECT_EQ (keys_of (event["extra"]), juce::StringArray ("log"));
        EXPECT_EQ (event["extra"]["log"].toString(), log_text);
        EXPECT_TRUE (log_text.contains ("Logging to:"));

        EXPECT_EQ (keys_of (event["exception"]), juce::StringArray ("values"));
        const auto* values = event["exception"]["values"].getArray();
        ASSERT_NE (values, nullptr);
        ASSERT_EQ (values->size(), 1);
        EXPECT_EQ (keys_of ((*values)[0]), juce::StringArray ({ "type", "value", "stacktrace" }));
        EXPECT_EQ ((*values)[0]["type"].toString(), type);
        EXPECT_EQ ((*values)[0]["value"].toString(), what);
        EXPECT_EQ (json ((*values)[0]["stacktrace"]), json (event["stacktrace"]));
    }

    EXPECT_EQ (event_ids.size(), 2) << "two events share an event_id";
    EXPECT_EQ (count_of (out.text(), answer_line (200, ReportServer::Options().body)), 2) << out.text();
}

//==============================================================================
// "extra" goes with a log file that exists, "exception" with an exception.
enum class LogState { file_logger, no_file_logger, file_missing };

struct PartsCase
{
    const char* name;
    LogState log;
    bool with_exception;
    juce::StringArray expected_keys;
};

void PrintTo (const PartsCase& c, std::ostream* os) { *os << c.name; }

class EventParts : public Reporter, public ::testing::WithParamInterface<PartsCase> {};

TEST_P (EventParts, ExtraAndExceptionOnlyWhenThere)
{
    const auto& c = GetParam();

    if (c.log == LogState::no_file_logger)
        juce::Logger::setCurrentLogger (nullptr);
    if (c.log == LogState::file_missing)
        ASSERT_TRUE (vq::Logger::get_log_file().deleteFile());

    const std::logic_error problem ("broken");
    client->captureMessageInternal ("a plain message", c.with_exception ? &problem : nullptr, Raven_juce::warning);

    const auto events = wait_for_events (1);
    Raven_juce::finish_pending_reports();
    juce::Logger::setCurrentLogger (vq::Logger::getInstance()->get_file_logger());
    ASSERT_EQ (events.size(), 1u);

    EXPECT_EQ (keys_of (events[0]), c.expected_keys);
    EXPECT_EQ (events[0]["message"].toString(), "a plain message");
    EXPECT_EQ (events[0]["level"].toString(), "warning");

    if (c.with_exception)
        EXPECT_EQ (events[0]["exception"]["values"][0]["value"].toString(), "broken");
}

INSTANTIATE_TEST_SUITE_P (Cases, EventParts, ::testing::Values (
    PartsCase { "file_logger_without_exception", LogState::file_logger, false, with (event_keys, { "extra" }) },
    PartsCase { "no_file_logger_with_exception", LogState::no_file_logger, true, with (event_keys, { "exception" }) },
    PartsCase { "log_file_missing", LogState::file_missing, false, event_keys }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Every answer, an error status too, is printed as "<status>:<body>".
struct AnswerCase
{
    const char* name;
    int status;
    const char* body;
};

void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public Reporter, public ::testing::WithParamInterface<AnswerCase>
{
protected:
    ReportServer::Options server_options() const override
    {
        ReportServer::Options o;
        o.status = GetParam().status;
        o.body = GetParam().body;
        return o;
    }
};

TEST_P (Answers, StatusAndBodyGoToStandardOutput)
{
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);

    client->captureMessageInternal ("m", nullptr, Raven_juce::fatal);
    ASSERT_TRUE (server->wait_for_requests (1));
    Raven_juce::finish_pending_reports();

    EXPECT_EQ (out.text(), answer_line (GetParam().status, GetParam().body));
    EXPECT_EQ (err.text(), "");
}

INSTANTIATE_TEST_SUITE_P (Cases, Answers, ::testing::Values (
    AnswerCase { "ok", 200, "{\"id\":\"4f1c\"}" },
    AnswerCase { "forbidden", 403, "invalid api key" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A server that fails: each report is still posted once, in the order made,
// and its outcome written; nothing waits for it but the sender.
struct FailingServerCase
{
    const char* name;
    ReportServer::Options options;
    std::string out_line, err_line; // one of each per report
};

void PrintTo (const FailingServerCase& c, std::ostream* os) { *os << c.name; }

ReportServer::Options answering (int status, const char* body)
{
    ReportServer::Options o;
    o.status = status;
    o.body = body;
    return o;
}

ReportServer::Options closing_without_answer()
{
    ReportServer::Options o;
    o.close_without_answer = true;
    return o;
}

ReportServer::Options holding_every_answer (int milliseconds)
{
    ReportServer::Options o;
    o.hold_all_ms = milliseconds;
    return o;
}

ReportServer::Options slow()
{
    return holding_every_answer (1500);
}

class FailingServer : public Reporter, public ::testing::WithParamInterface<FailingServerCase>
{
protected:
    ReportServer::Options server_options() const override { return GetParam().options; }
};

TEST_P (FailingServer, EveryReportIsPostedOnceInOrderAndItsOutcomeWritten)
{
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);

    for (int i = 0; i < 3; ++i)
        client->captureMessageInternal ("report " + std::to_string (i), nullptr, Raven_juce::fatal);

    ASSERT_TRUE (server->wait_for_requests (3));
    Raven_juce::finish_pending_reports();

    juce::StringArray messages;
    for (const auto& r : server->requests())
        messages.add (quorvane_test::event_of (r)["message"].toString());
    EXPECT_EQ (messages, juce::StringArray ({ "report 0", "report 1", "report 2" }));

    std::string out_lines, err_lines;
    for (int i = 0; i < 3; ++i)
    {
        out_lines += GetParam().out_line;
        err_lines += GetParam().err_line;
    }
    EXPECT_EQ (out.text(), out_lines);
    EXPECT_EQ (err.text(), err_lines);
}

INSTANTIATE_TEST_SUITE_P (Cases, FailingServer, ::testing::Values (
    FailingServerCase { "internal_error", answering (500, "internal error"), "500:internal error\n", "" },
    FailingServerCase { "too_many_requests", answering (429, "slow down"), "429:slow down\n", "" },
    FailingServerCase { "closes_mid_request", closing_without_answer(), "", "failed to send error report.\n" },
    FailingServerCase { "slow", slow(), answer_line (200, ReportServer::Options().body), "" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A server that takes every request and never answers: the logger's deletion
// (the host's exit) waits a bounded time for the queue, not one time-out for
// each report in it.
class SilentServer : public Reporter
{
protected:
    ReportServer::Options server_options() const override { return holding_every_answer (120000); }
};

TEST_F (SilentServer, TheLoggersDeletionWaitsABoundedTimeAndSaysWhatWasDropped)
{
    StreamCapture err (StreamCapture::Stream::err);
    const int queued = 8;

    server->point_reporter_here();
    vq::Logger::getInstance()->with_raven ([] (Raven_juce* raven)
    {
        for (int i = 0; i < queued; ++i)
            raven->captureMessageInternal ("report " + std::to_string (i), nullptr, Raven_juce::fatal);
    });
    ASSERT_TRUE (server->wait_for_requests (1));

    // Without a bound for the whole queue this would take a time-out per report.
    quorvane_test::expect_returns_within (Raven_juce::finish_timeout_ms + 2 * Raven_juce::request_timeout_ms,
                                          "the logger's deletion", [] { vq::Logger::deleteInstance(); });

    // What went out went in order; the rest is dropped, each with a word.
    const auto requests = server->requests();
    ASSERT_LT (requests.size(), (size_t) queued);
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ (quorvane_test::event_of (requests[i])["message"].toString(), "report " + juce::String ((int) i));

    const auto text = juce::String (err.text());
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), queued) << text;
    EXPECT_EQ (text.replace ("failed to send error report.\n", "")
                   .replace ("error report not sent: the reporter is shutting down.\n", ""), "") << text;

    ASSERT_NE (vq::Logger::getInstance(), nullptr);
}

//==============================================================================
// A server that answers and then keeps sending: the answer is read only up to
// its cap (it is only printed), and a request ends at its deadline however the
// answer trickles in, so the logger's deletion (the host's exit) returns
// within its bound.
class EndlessAnswer : public Reporter
{
protected:
    virtual int bytes_per_second() const { return 0; }

    ReportServer::Options server_options() const override
    {
        ReportServer::Options o;
        o.endless_answer = true;
        o.answer_bytes_per_second = bytes_per_second();
        return o;
    }

    /** The margin past a bound that a cancelled request takes to come back. */
    static constexpr int margin_ms = 5000;
};

TEST_F (EndlessAnswer, IsReadOnlyUpToItsCap)
{
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);

    client->captureMessageInternal ("m", nullptr, Raven_juce::fatal);
    ASSERT_TRUE (server->wait_for_requests (1));
    quorvane_test::expect_returns_within (Raven_juce::finish_timeout_ms + margin_ms, "finishing the reports",
                                          [] { Raven_juce::finish_pending_reports(); });

    EXPECT_EQ (out.text(), "200:" + std::string ((size_t) Raven_juce::max_answer_bytes, 'x') + "\n");
    EXPECT_EQ (err.text(), "");
}

class TricklingAnswer : public EndlessAnswer
{
protected:
    // Above the framework's low-speed limit (100 bytes a second), and too
    // slow to reach the cap within a request's time.
    int bytes_per_second() const override { return 200; }
};

TEST_F (TricklingAnswer, TheLoggersDeletionReturnsWithinItsBound)
{
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    server->point_reporter_here();
    vq::Logger::getInstance()->with_raven ([] (Raven_juce* raven)
    {
        raven->captureMessageInternal ("report 0", nullptr, Raven_juce::fatal);
    });
    ASSERT_TRUE (server->wait_for_requests (1));

    quorvane_test::expect_returns_within (Raven_juce::finish_timeout_ms + margin_ms, "the logger's deletion",
                                          [] { vq::Logger::deleteInstance(); });

    // What had come of the answer by the deadline.
    const auto text = out.text();
    ASSERT_EQ (text.rfind ("200:", 0), 0u) << text;
    ASSERT_EQ (text.back(), '\n');
    const auto answer = text.substr (4, text.size() - 5);
    EXPECT_LT (answer.size(), (size_t) Raven_juce::max_answer_bytes);
    EXPECT_EQ (answer.find_first_not_of ('x'), std::string::npos) << answer;
    EXPECT_EQ (err.text(), "");
    EXPECT_EQ (log.text(), "uninstalling logger\n");

    ASSERT_NE (vq::Logger::getInstance(), nullptr);
}

//==============================================================================
// An ordinary request stuck in the TLS handshake would wait for its connection
// time-out, seconds away. A report of the end makes it give way at once, and
// goes out itself well within the time the terminate path waits for it.
class StuckHandshake : public Reporter
{
protected:
    SilentListener silent;
};

TEST_F (StuckHandshake, GivesWayToAReportOfTheEndAtOnce)
{
    ASSERT_TRUE (silent.listens());
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);

    Raven_juce stuck_client (quorvane_test::test_public_key, silent.host(), "16");
    stuck_client.captureMessageInternal ("report 0", nullptr, Raven_juce::fatal);
    ASSERT_TRUE (silent.wait_for_handshake (30000)) << "the request did not come";

    // By now libcurl's short timers of a new connection are over, and the
    // request waits for the server's half of the handshake until its
    // connection time-out.
    std::this_thread::sleep_for (std::chrono::seconds (1));

    // Far less than the stuck request's connection time-out, which it would
    // wait for if it did not see that it was cancelled.
    const int bound_ms = Raven_juce::request_timeout_ms / 2;

    std::thread ending ([this] { report_the_end(); });

    const bool arrived = server->wait_for_requests (1, bound_ms);
    ending.join();

    EXPECT_TRUE (arrived) << "the report of the end was not out within " << bound_ms << " ms";

    ASSERT_TRUE (server->wait_for_requests (1));
    Raven_juce::finish_pending_reports();

    juce::StringArray messages;
    for (const auto& r : server->requests())
        messages.add (quorvane_test::event_of (r)["message"].toString());
    EXPECT_EQ (messages, juce::StringArray ("the end"));
    EXPECT_EQ (out.text(), answer_line (200, ReportServer::Options().body));
    EXPECT_EQ (err.text(), "failed to send error report.\n");
}

//==============================================================================
TEST (ReporterWithoutServer, SaysItFailedToSend)
{
    for (const auto& host : { "127.0.0.1:" + std::to_string (quorvane_test::unused_port()), std::string() })
    {
        SCOPED_TRACE ("host '" + host + "'");
        StreamCapture out (StreamCapture::Stream::out);
        StreamCapture err (StreamCapture::Stream::err);

        Raven_juce client (quorvane_test::test_public_key, host, "16");
        client.captureMessageInternal ("m", nullptr, Raven_juce::fatal);
        Raven_juce::finish_pending_reports();

        EXPECT_EQ (err.text(), "failed to send error report.\n");
        EXPECT_EQ (out.text(), "");
    }
}

TEST (ReporterSettings, StoreUrl)
{
    for (const auto* host : { "sentry.example.com", "127.0.0.1:8443" })
        EXPECT_EQ (Raven_juce (quorvane_test::test_public_key, host, "16").getStoreUrl(),
                   "https://" + std::string (host) + "/api/16/store/");
}

//==============================================================================
void fail_an_assertion()
{
    VQ_ASSERT (1 + 1 == 3);
}

TEST_F (Reporter, FailedAssertionEvent)
{
    server->point_reporter_here();
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    fail_an_assertion();

    const auto events = wait_for_events (1);
    ASSERT_EQ (events.size(), 1u);

    const auto text = quorvane_test::text_of_report (err.text(), "**** FAILED ASSERTION ****");
    ASSERT_TRUE (text.startsWith ("expression:1 + 1 == 3\n")) << err.text();

    const juce::String type = typeid (vq::failed_assertion).name();
    EXPECT_EQ (events[0]["message"].toString(), type + " : " + text);
    EXPECT_EQ (events[0]["level"].toString(), "fatal");
    EXPECT_EQ (events[0]["exception"]["values"][0]["type"].toString(), type);
    EXPECT_EQ (events[0]["exception"]["values"][0]["value"].toString(), text);

    // Its stack trace, in the text and in the frames, names each module by
    // its file name, never the folder it was loaded from.
    const auto trace = text.fromFirstOccurrenceOf ("\nstack trace: \n", false, false)
                           .upToFirstOccurrenceOf ("We're very sorry", false, false);
    EXPECT_TRUE (trace.contains (program_name() + "(")) << trace;
    EXPECT_FALSE (trace.containsChar ('/')) << trace;

    for (const auto& frame : *events[0]["stacktrace"]["frames"].getArray())
        EXPECT_FALSE (frame["function"].toString().containsChar ('/')) << frame["function"].toString();
}

TEST_F (Reporter, InvalidLevelIsReportedOnTheReportingThread)
{
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    client->captureMessageInternal ("m", nullptr, static_cast<Raven_juce::Level> (9));

    // Already there when the call returns: the sender raises no reports.
    EXPECT_NE (err.text().find ("\nfunction: level_to_string\n"), std::string::npos) << err.text();

    const auto events = wait_for_events (1);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0]["level"].toString(), "INVALID LEVEL");
}

//==============================================================================
struct StackCase
{
    const char* name;
    const char* backtrace;
    juce::StringArray functions;
    const char* culprit;
};

void PrintTo (const StackCase& c, std::ostream* os) { *os << c.name; }

class Stack : public ::testing::TestWithParam<StackCase> {};

TEST_P (Stack, FramesAndCulprit)
{
    const auto& c = GetParam();
    const auto stack = Raven_juce::make_stack (Raven_juce::split_backtrace (c.backtrace));

    EXPECT_EQ (keys_of (stack.first), juce::StringArray ("frames"));
    const auto* frames = stack.first["frames"].getArray();
    ASSERT_NE (frames, nullptr);

    juce::StringArray functions;
    for (const auto& frame : *frames)
    {
        EXPECT_EQ (keys_of (frame), frame_keys);
        EXPECT_EQ (frame["abs_path"].toString(), "");
        EXPECT_EQ (frame["filename"].toString(), "");
        EXPECT_TRUE (frame["vars"].isObject() && keys_of (frame["vars"]).isEmpty());
        functions.add (frame["function"]);
    }

    EXPECT_EQ (functions, c.functions);
    EXPECT_EQ (stack.second, c.culprit);
}

INSTANTIATE_TEST_SUITE_P (Cases, Stack, ::testing::Values (
    StackCase { "empty", "", juce::StringArray ("<empty-callstack>"), "<empty-callstack>" },
    StackCase { "three_lines_with_crlf", "0 a\r\n1 b\r\n2 c\r\n", juce::StringArray ({ "0 a", "1 b", "2 c", "" }), "" },
    StackCase { "three_lines_with_lf", "0 a\n1 b\n2 c\n", juce::StringArray ({ "0 a", "1 b", "2 c", "" }), "" },
    StackCase { "no_final_break", "0 a\r\n1 b", juce::StringArray ({ "0 a", "1 b" }), "1 b" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Each frame names its module by the file name alone: where a plug-in was
// loaded from lies, as often as not, below the user's home.
TEST (StackOfThisThread, FramesNameTheirModulesByFileName)
{
    const auto stack = Raven_juce::getStacktrace();
    const auto* frames = stack.first["frames"].getArray();
    ASSERT_NE (frames, nullptr);

    juce::StringArray functions;
    for (const auto& frame : *frames)
        functions.add (frame["function"].toString());

    const auto names_module = [&] (const juce::String& module)
    {
        return std::any_of (functions.begin(), functions.end(), [&] (const juce::String& f) { return f.startsWith (module + "("); });
    };
    EXPECT_TRUE (names_module (program_name())) << functions.joinIntoString ("\n");
    EXPECT_TRUE (names_module ("libc.so.6")) << functions.joinIntoString ("\n");

    for (const auto& function : functions)
        EXPECT_FALSE (function.containsChar ('/')) << function;
}

TEST (StackOfThisThread, EndsWithAnEmptyFrame)
{
    const auto stack = Raven_juce::getStacktrace();
    const auto* frames = stack.first["frames"].getArray();
    ASSERT_NE (frames, nullptr);
    ASSERT_GE (frames->size(), 2);
    EXPECT_EQ (frames->getLast()["function"].toString(), "");
    EXPECT_EQ (stack.second, "");
}

//==============================================================================
TEST (Level, Words)
{
    const std::pair<Raven_juce::Level, const char*> words[] {
        { Raven_juce::debug, "debug" }, { Raven_juce::info, "info" }, { Raven_juce::warning, "warning" },
        { Raven_juce::error, "error" }, { Raven_juce::fatal, "fatal" }
    };

    StreamCapture err (StreamCapture::Stream::err);

    for (const auto& [level, word] : words)
        EXPECT_EQ (Raven_juce::level_to_string (level), word);

    EXPECT_EQ (err.text(), "");
}

TEST (Level, InvalidIsReported)
{
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    EXPECT_EQ (Raven_juce::level_to_string (static_cast<Raven_juce::Level> (7)), "INVALID LEVEL");

    EXPECT_EQ (err.text().rfind ("**** FAILED ASSERTION ****expression:false\nfile: ", 0), 0u) << err.text();
    EXPECT_NE (err.text().find ("\nfunction: level_to_string\n"), std::string::npos) << err.text();
}

TEST (Base64, StandardAlphabetWithPadding)
{
    const std::pair<const char*, const char*> vectors[] {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" }, { "\xfb\xff\xbf", "+/+/" }
    };

    for (const auto& [data, encoded] : vectors)
        EXPECT_EQ (Raven_juce::base64_encode (juce::MemoryBlock (data, std::strlen (data))), encoded) << data;

    // Long inputs stay on one line.
    EXPECT_FALSE (Raven_juce::base64_encode (juce::MemoryBlock (4096, true)).containsAnyOf ("\r\n"));
}

//==============================================================================
// The first request is held until the test lets it go (at most a few seconds,
// well inside the client's own time-out).
class HeldReporter : public Reporter
{
protected:
    virtual int hold_ms() const { return 8000; }

    ReportServer::Options server_options() const override
    {
        ReportServer::Options o;
        o.hold_first_ms = hold_ms();
        return o;
    }

    /** Queues the first report and waits until the sender is stuck in it. */
    void hold_the_sender()
    {
        client->captureMessageInternal ("report 0", nullptr, Raven_juce::fatal);
        ASSERT_TRUE (server->wait_for_requests (1));
    }

    juce::StringArray messages()
    {
        juce::StringArray result;
        for (const auto& r : server->requests())
            result.add (quorvane_test::event_of (r)["message"].toString());
        return result;
    }

    static juce::StringArray numbered (int count)
    {
        juce::StringArray result;
        for (int i = 0; i < count; ++i)
            result.add ("report " + juce::String (i));
        return result;
    }
};

TEST_F (HeldReporter, ReportingNeverWaitsAndOrderIsKept)
{
    StreamCapture out (StreamCapture::Stream::out);
    ASSERT_NO_FATAL_FAILURE (hold_the_sender());

    for (int i = 1; i <= 3; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        client->captureException (std::runtime_error ("report " + std::to_string (i)));
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;

        // A capture that waited for the network would take the rest of the hold.
        EXPECT_LT (took, 4000.0) << "capture " << i;
    }

    // Still one: the sender posts one report after another.
    EXPECT_EQ (server->requests().size(), 1u);

    server->release();
    ASSERT_TRUE (server->wait_for_requests (4));
    Raven_juce::finish_pending_reports();

    const juce::String type = typeid (std::runtime_error).name();
    juce::StringArray expected ("report 0");
    for (int i = 1; i <= 3; ++i)
        expected.add (type + " : report " + juce::String (i));
    EXPECT_EQ (messages(), expected);
    EXPECT_EQ (count_of (out.text(), answer_line (200, ReportServer::Options().body)), 4) << out.text();
}

TEST_F (HeldReporter, QueueBoundDropsAndSaysSo)
{
    StreamCapture out (StreamCapture::Stream::out);
    ASSERT_NO_FATAL_FAILURE (hold_the_sender());

    StreamCapture err (StreamCapture::Stream::err);
    const int bound = (int) Raven_juce::max_queued_reports;

    for (int i = 1; i <= bound; ++i)
        client->captureMessageInternal ("report " + std::to_string (i), nullptr, Raven_juce::fatal);

    EXPECT_EQ (err.text(), "") << "a report within the bound was dropped";

    client->captureMessageInternal ("one too many", nullptr, Raven_juce::fatal);
    EXPECT_EQ (err.text(), "too many error reports waiting, this one is dropped.\n");

    server->release();
    ASSERT_TRUE (server->wait_for_requests ((size_t) bound + 1));
    Raven_juce::finish_pending_reports();

    EXPECT_EQ (messages(), numbered (bound + 1));
}

// The report of the process's end behind a full queue and a request that the
// server holds: it takes the place of the oldest ordinary report waiting,
// goes out before all the others, and the request in flight gives way to it,
// so it is out well within the time the terminate path waits for it.
TEST_F (HeldReporter, AReportOfTheEndIsNeverDroppedAndGoesOutFirst)
{
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);
    ASSERT_NO_FATAL_FAILURE (hold_the_sender());

    const int bound = (int) Raven_juce::max_queued_reports;
    for (int i = 1; i <= bound + 1; ++i)
        client->captureMessageInternal ("report " + std::to_string (i), nullptr, Raven_juce::fatal);

    quorvane_test::expect_returns_within (Raven_juce::request_timeout_ms + 2000 + 5000, "the wait for the report of the end",
                                          [this] { report_the_end(); });

    // Out by the time the wait returned, right after the first request,
    // which the server still held. (The sender goes on with "report 2" at
    // once, so how many more are out by now is not known.)
    const auto at_the_end = messages();
    ASSERT_GE (at_the_end.size(), 2) << at_the_end.joinIntoString ("\n");
    EXPECT_EQ (at_the_end[0], "report 0");
    EXPECT_EQ (at_the_end[1], "the end");

    server->release();
    ASSERT_TRUE (server->wait_for_requests ((size_t) bound + 1));
    Raven_juce::finish_pending_reports();

    // "report 1" made room; "report 33" found the queue full.
    auto expected = juce::StringArray ({ "report 0", "the end" });
    for (int i = 2; i <= bound; ++i)
        expected.add ("report " + juce::String (i));
    EXPECT_EQ (messages(), expected);

    // Every report but the first, which gave way, was answered.
    EXPECT_EQ (count_of (out.text(), answer_line (200, ReportServer::Options().body)), bound) << out.text();

    // "report 33" was refused before the end was reported. The end's word on
    // the oldest and the first request's failure come from two threads, in
    // either order.
    auto lines = juce::StringArray::fromLines (juce::String (err.text()).trimEnd());
    ASSERT_EQ (lines.size(), 3) << err.text();
    EXPECT_EQ (lines[0], "too many error reports waiting, this one is dropped.");
    lines.remove (0);
    lines.sort (false);
    EXPECT_EQ (lines, juce::StringArray ({ "failed to send error report.",
                                           "too many error reports waiting, the oldest is dropped." }));
}

// Cancelling can take long: libcurl's cleanup waits for a name server that
// does not answer (here it is held so by the test). Meanwhile no reporting
// thread waits: a report is queued at once. Once the cancel is done, the
// report of the end that asked for it goes out.
class LongCancel : public HeldReporter
{
protected:
    // The first request is still held when the watchdog cancels it, however
    // slow the machine.
    int hold_ms() const override { return 60000; }
};

TEST_F (LongCancel, ReportsAreQueuedMeanwhile)
{
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);
    ASSERT_NO_FATAL_FAILURE (hold_the_sender());

    HeldCleanup held_cleanup;

    // The report of the end has the watchdog cancel the request in flight.
    std::thread ending ([this] { report_the_end(); });

    const bool cancelling = held_cleanup.wait_until_entered (30000);
    EXPECT_TRUE (cancelling) << "the request in flight was not cancelled";

    if (cancelling)
        quorvane_test::expect_returns_within (10000, "a report made while a cancel takes long", [this]
        {
            client->captureMessageInternal ("report 1", nullptr, Raven_juce::fatal);
        });

    held_cleanup.release();
    ending.join();

    // The end was out when its wait returned; "report 1" is on its way.
    const auto at_the_end = messages();
    ASSERT_GE (at_the_end.size(), 2) << at_the_end.joinIntoString ("\n");
    EXPECT_EQ (at_the_end[1], "the end");

    ASSERT_TRUE (server->wait_for_requests (3));
    Raven_juce::finish_pending_reports();

    EXPECT_EQ (messages(), juce::StringArray ({ "report 0", "the end", "report 1" }));
    EXPECT_EQ (count_of (out.text(), answer_line (200, ReportServer::Options().body)), 2) << out.text();
    EXPECT_EQ (err.text(), "failed to send error report.\n");
}

TEST_F (HeldReporter, QueuedReportKeepsTheLogOfItsMomentWhenTheLoggerGoesMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE (hold_the_sender());

    juce::Logger::writeToLog ("the line before the report");
    client->captureMessageInternal ("report 1", nullptr, Raven_juce::fatal);

    // The logger goes while the report still waits for the sender.
    juce::Logger::setCurrentLogger (nullptr);

    server->release();
    const auto events = wait_for_events (2);
    Raven_juce::finish_pending_reports();
    juce::Logger::setCurrentLogger (vq::Logger::getInstance()->get_file_logger());

    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1]["message"].toString(), "report 1");
    EXPECT_TRUE (events[1]["extra"]["log"].toString().contains ("the line before the report"));
}

//==============================================================================
// Deleting the logger finishes the queue first.
class ShutdownReporter : public HeldReporter
{
protected:
    int hold_ms() const override { return 1500; }
};

TEST_F (ShutdownReporter, LoggerDestructorSendsWhatIsQueued)
{
    server->point_reporter_here();
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture log (StreamCapture::Stream::log);

    vq::Logger::getInstance()->with_raven ([] (Raven_juce* raven)
    {
        for (int i = 0; i < 3; ++i)
            raven->captureMessageInternal ("report " + std::to_string (i), nullptr, Raven_juce::fatal);
    });

    vq::Logger::deleteInstance();

    // No waiting here: everything queued has been answered by now.
    EXPECT_EQ (messages(), numbered (3));
    EXPECT_EQ (count_of (out.text(), answer_line (200, ReportServer::Options().body)), 3) << out.text();
    EXPECT_EQ (log.text(), "uninstalling logger\n");

    ASSERT_NE (vq::Logger::getInstance(), nullptr);
}

//==============================================================================
// The terminate and crash paths get their report out before the process ends.
struct CrashCase
{
    const char* name;
    void (*crash)();
    /** How the process ends once the report has been handed on to what was
        there before (here the defaults; the address sanitizer's own handler
        takes a segmentation fault and exits, the thread sanitizer's with its
        exit code 66). */
    std::function<bool (int)> ended;
};

void PrintTo (const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashReport : public Reporter, public ::testing::WithParamInterface<CrashCase> {};

TEST_P (CrashReport, IsSentBeforeTheProcessAborts)
{
    const auto child_output = server->folder().getChildFile ("child-stdout.txt");
    const std::string type = typeid (std::runtime_error).name();

    // On the error stream: the report after its title, then the same report
    // framed on the log stream (the text does not name the product, so no
    // box), then the last word before the abort.
    const std::string report = "type:" + type + "\nwhat: Unknown exception type\\.\n\nstack trace: \n\n"
                               "We're very sorry for your inconvenience\\.\nPlease be so kind and report this to us\\.\n";
    const std::string title = "\\*\\*\\*\\* UNHANDLED EXCEPTION \\*\\*\\*\\*";
    const std::string framed = "\\*\\*\\*\\*\\* " + title + " \\*\\*\\*\\*\\*\n" + report + "\n";

    EXPECT_EXIT (
        {
            // The child's answer line proves it waited for the server's reply.
            std::freopen (child_output.getFullPathName().toRawUTF8(), "w", stdout);
            server->point_reporter_here();
            GetParam().crash();
        },
        GetParam().ended,
        title + report + framed + "unhandled c\\+\\+ exception\n");

    const auto events = wait_for_events (1);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0]["message"].toString(), juce::String (type + " : Unknown exception type."));
    EXPECT_EQ (events[0]["level"].toString(), "fatal");
    EXPECT_EQ (events[0]["exception"]["values"][0]["value"].toString(), "Unknown exception type.");

    EXPECT_EQ (child_output.loadFileAsString().toStdString(), answer_line (200, ReportServer::Options().body));
}

const CrashCase crash_cases[] = {
    CrashCase { "terminate", [] { std::terminate(); }, ::testing::KilledBySignal (SIGABRT) },
#if defined (__SANITIZE_ADDRESS__)
    CrashCase { "segmentation_fault", [] { std::raise (SIGSEGV); }, ::testing::ExitedWithCode (1) },
#elif defined (__SANITIZE_THREAD__)
    CrashCase { "segmentation_fault", [] { std::raise (SIGSEGV); }, ::testing::ExitedWithCode (66) },
#else
    CrashCase { "segmentation_fault", [] { std::raise (SIGSEGV); }, ::testing::KilledBySignal (SIGSEGV) },
#endif
};

INSTANTIATE_TEST_SUITE_P (Cases, CrashReport, ::testing::ValuesIn (crash_cases),
                          [] (const auto& info) { return std::string (info.param.name); });

// A server slower than the reports come: a request is held, the queue is
// full and more reports were dropped when the process ends. Its report still
// reaches the server before the process is gone.
class CrashReportBehindASlowServer : public CrashReport
{
protected:
    ReportServer::Options server_options() const override { return holding_every_answer (2000); }
};

TEST_P (CrashReportBehindASlowServer, StillReachesTheServer)
{
    EXPECT_EXIT (
        {
            std::freopen ("/dev/null", "w", stdout);
            server->point_reporter_here();
            vq::Logger::getInstance()->with_raven ([] (Raven_juce* raven)
            {
                for (int i = 0; i < 40; ++i)
                    raven->captureMessageInternal ("report " + std::to_string (i), nullptr, Raven_juce::fatal);
            });
            ASSERT_TRUE (server->wait_for_requests (1));
            GetParam().crash();
        },
        GetParam().ended,
        "unhandled c\\+\\+ exception\n");

    // The child waited for the answer, which the server gives only after it
    // has recorded the request.
    const auto end_message = juce::String (typeid (std::runtime_error).name()) + " : Unknown exception type.";
    juce::StringArray messages;
    for (const auto& r : server->requests())
        messages.add (quorvane_test::event_of (r)["message"].toString());
    EXPECT_TRUE (messages.contains (end_message)) << messages.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Cases, CrashReportBehindASlowServer, ::testing::ValuesIn (crash_cases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

//==============================================================================
// A report carries the log file: one that is a pipe under the log's name is
// never opened, or the sender waits for a writer that never comes, and the
// logger's deletion (the host's exit) waits with it.
TEST_F (Reporter, ALogFileThatIsAPipeNeverHoldsTheLoggersDeletion)
{
    StreamCapture out (StreamCapture::Stream::out);
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    auto* logger = vq::Logger::getInstance();
    const auto log_file = vq::Logger::get_log_file();
    ASSERT_TRUE (log_file.deleteFile());
    ASSERT_EQ (::mkfifo (log_file.getFullPathName().toRawUTF8(), 0600), 0);

    server->point_reporter_here();
    logger->with_raven ([] (Raven_juce* raven) { raven->captureMessageInternal ("report 0", nullptr, Raven_juce::fatal); });

    quorvane_test::expect_returns_within (Raven_juce::finish_timeout_ms + 5000, "the logger's deletion",
                                          [] { vq::Logger::deleteInstance(); });
    EXPECT_TRUE (server->wait_for_requests (1, 1000));
    log_file.deleteFile();
    ASSERT_NE (vq::Logger::getInstance(), nullptr);
}

//==============================================================================
// Redirects are followed only to the store's own server (the same scheme,
// host and port) over https, as the same POST with the same body whatever
// the code. Anywhere else nothing is sent, the key and the origin included,
// and the report has not been sent: no status of a request that did not
// carry the event is printed as its outcome.
namespace
{
class Redirects : public Reporter
{
protected:
    ReportServer::Options server_options() const override
    {
        ReportServer::Options o;
        o.other_listeners = true;
        return o;
    }

    struct Outcome
    {
        std::vector<quorvane_test::ReceivedRequest> requests; // made by this report
        std::string out, err;
    };

    /** Reports once while the store answers with that redirect. */
    Outcome report_redirected (int status, const juce::String& location)
    {
        server->redirect (status, location);
        const auto before = server->requests().size();

        Outcome outcome;
        {
            StreamCapture out (StreamCapture::Stream::out);
            StreamCapture err (StreamCapture::Stream::err);
            client->captureMessageInternal ("redirected", nullptr, Raven_juce::fatal);
            Raven_juce::finish_pending_reports();
            outcome.out = out.text();
            outcome.err = err.text();
        }

        // Every request is on record before it is answered, and the sender
        // had every answer by the time it finished.
        const auto all = server->requests();
        outcome.requests.assign (all.begin() + (std::ptrdiff_t) before, all.end());
        server->stop_redirecting();
        return outcome;
    }

    static void expect_the_store_request (const quorvane_test::ReceivedRequest& request)
    {
        EXPECT_EQ (request.listener, "main");
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, "/api/16/store/");
        EXPECT_EQ (quorvane_test::event_of (request)["message"].toString(), "redirected");
    }
};

TEST_F (Redirects, ToTheStoresOwnServerDeliverTheWholeEventWhateverTheCode)
{
    struct Row { int code; const char* location; const char* path; };
    const Row rows[] = {
        { 301, "https://127.0.0.1:{port}/moved/?at=1", "/moved/?at=1" },
        { 302, "https://127.0.0.1:{port}/moved/?at=1", "/moved/?at=1" },
        { 303, "https://127.0.0.1:{port}/moved/?at=1", "/moved/?at=1" },
        { 307, "https://127.0.0.1:{port}/moved/?at=1", "/moved/?at=1" },
        { 308, "https://127.0.0.1:{port}/moved/?at=1", "/moved/?at=1" },
        { 302, "/moved/?at=2", "/moved/?at=2" }, // relative to the store URL
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.code) + " to " + row.location);
        const auto outcome = report_redirected (row.code, row.location);

        ASSERT_EQ (outcome.requests.size(), 2u);
        const auto& first = outcome.requests[0];
        const auto& moved = outcome.requests[1];
        expect_the_store_request (first);

        EXPECT_EQ (moved.listener, "main");
        EXPECT_EQ (moved.method, "POST");
        EXPECT_EQ (moved.path, row.path);
        EXPECT_EQ (moved.body, first.body);
        EXPECT_EQ (quorvane_test::event_of (moved)["message"].toString(), "redirected");
        for (const char* header : { "X-Sentry-Auth", "User-Agent", "Content-Type", "Content-Length" })
            EXPECT_EQ (moved.header (header), first.header (header)) << header;

        EXPECT_EQ (outcome.out, answer_line (200, ReportServer::Options().body));
        EXPECT_EQ (outcome.err, "");
    }
}

TEST_F (Redirects, ToAnywhereElseOrPastTheBoundSendNothingMoreAndFail)
{
    struct Row { int code; juce::String location; size_t requests; };
    std::vector<Row> rows;

    // "localhost" is this very server under another name (its certificate
    // holds it), so whatever went there would be on record.
    for (const int code : { 301, 302, 303, 307, 308 })
        for (const char* location : { "https://localhost:{port}/moved/",       // another host
                                      "https://127.0.0.1:{other_port}/moved/", // another port
                                      "http://127.0.0.1:{plain_port}/moved/" }) // plain http
            rows.push_back ({ code, location, 1 });

    // A loop: the store's own place again and again, followed five times.
    rows.push_back ({ 307, "/api/16/store/", (size_t) Raven_juce::max_redirects + 1 });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.code) + " to " + row.location);
        const auto outcome = report_redirected (row.code, row.location);

        ASSERT_EQ (outcome.requests.size(), row.requests) << "the last went to " << outcome.requests.back().listener
                                                          << " " << outcome.requests.back().path;
        for (const auto& request : outcome.requests)
        {
            expect_the_store_request (request);
            EXPECT_EQ (request.body, outcome.requests[0].body);
        }

        EXPECT_EQ (outcome.out, "");
        EXPECT_EQ (outcome.err, "failed to send error report.\n");
    }
}

// Where a Location leads is decided by the parser that sends the request,
// and only its path and query are taken: the server is the store's own.
TEST (RedirectTarget, OnlyTheStoresSchemeHostAndPort)
{
    const juce::String store = "https://127.0.0.1:4443/api/16/store/";
    const juce::String none;

    const std::pair<const char*, juce::String> cases[] = {
        { "https://127.0.0.1:4443/moved/", "https://127.0.0.1:4443/moved/" },
        { "HTTPS://127.0.0.1:4443/moved/?a=b#part", "https://127.0.0.1:4443/moved/?a=b" },
        { "/moved/?a=b", "https://127.0.0.1:4443/moved/?a=b" },
        { "moved", "https://127.0.0.1:4443/api/16/store/moved" },
        { "../../other/./x/../y", "https://127.0.0.1:4443/api/other/y" },
        { "https://localhost:4443/moved/", none },
        { "https://127.0.0.2:4443/moved/", none },
        { "https://127.0.0.1:4444/moved/", none },
        { "https://127.0.0.1/moved/", none },
        { "http://127.0.0.1:4443/moved/", none },
        { "ftp://127.0.0.1:4443/moved/", none },
        { "//example.com/moved/", none },
        { "https://127.0.0.1:4443@example.com/moved/", none },
        { "https://example.com#@127.0.0.1:4443/", none },
        // To the parser that sends the request this is the store's server with
        // a user name, and the user name is not taken over.
        { "https://example.com\\@127.0.0.1:4443/", "https://127.0.0.1:4443/" },
        { "https://127.0.0.1:4443/with a space", none },
        { "javascript:alert(1)", none },
        { "", none },
    };

    for (const auto& [location, expected] : cases)
        EXPECT_EQ (Raven_juce::redirect_target (store, store, location), expected) << location;

    // The default port is the same port, and the store's server is written
    // as the store URL has it.
    const juce::String plain_store = "https://sentry.example.com/api/16/store/";
    EXPECT_EQ (Raven_juce::redirect_target (plain_store, plain_store, "https://SENTRY.example.com:443/x"),
               "https://sentry.example.com/x");

    // Relative to the place that answered, still checked against the store.
    EXPECT_EQ (Raven_juce::redirect_target (store, "https://127.0.0.1:4443/a/b", "c"), "https://127.0.0.1:4443/a/c");
    EXPECT_EQ (Raven_juce::redirect_target (store, "https://example.com/a/b", "c"), none);
}

//==============================================================================
// Only the log file the product writes goes with a report, and only as the
// regular file under its own name. A link in its place is never followed:
// the product's lines do not reach the file it points to, a dangling one
// creates nothing there, and no report carries that file's text. The file of
// some other file logger is not the product's log either.
TEST_F (Reporter, OnlyTheProductsOwnLogFileGoesWithAReport)
{
    enum class Place { link_to_a_file, dangling_link, another_loggers_file };

    struct Row
    {
        const char* name;
        Place place;
        size_t notes_size; // past the log's trim at start-up (128 KiB) or not
    };

    const Row rows[] = {
        { "a_link_to_a_small_file", Place::link_to_a_file, 64 },
        { "a_link_to_a_file_longer_than_the_log_keeps", Place::link_to_a_file, 200 * 1024 },
        { "a_dangling_link", Place::dangling_link, 0 },
        { "another_loggers_file", Place::another_loggers_file, 64 },
    };

    const auto log_file = vq::Logger::get_log_file();
    const juce::File notes ("~/notes.txt");
    const juce::String secret ("private notes of the user\n");
    StreamCapture log (StreamCapture::Stream::log);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto before = server->requests().size();

        vq::Logger::deleteInstance();
        ASSERT_TRUE (log_file.deleteFile());
        ASSERT_TRUE (notes.deleteFile());

        auto text = juce::String::repeatedString (secret, (int) (row.notes_size / (size_t) secret.length()) + 1);
        if (row.place != Place::dangling_link)
            ASSERT_TRUE (notes.replaceWithText (text, false, false, "\n"));

        if (row.place != Place::another_loggers_file)
            ASSERT_EQ (::symlink (notes.getFullPathName().toRawUTF8(), log_file.getFullPathName().toRawUTF8()), 0);

        ASSERT_NE (vq::Logger::getInstance(), nullptr);
        juce::Logger::writeToLog ("a line of the product's");

        std::unique_ptr<juce::FileLogger> another;
        if (row.place == Place::another_loggers_file)
        {
            another = std::make_unique<juce::FileLogger> (notes, "someone else's log", -1);
            juce::Logger::setCurrentLogger (another.get());
            text = notes.loadFileAsString();
        }

        client->captureMessageInternal (row.name, nullptr, Raven_juce::fatal);
        Raven_juce::finish_pending_reports();
        juce::Logger::setCurrentLogger (vq::Logger::getInstance()->get_file_logger());

        const auto requests = server->requests();
        ASSERT_EQ (requests.size(), before + 1);
        const auto event_text = quorvane_test::decode_event_body (requests.back().body);
        const auto event = juce::JSON::parse (event_text);
        EXPECT_EQ (event["message"].toString(), row.name);
        EXPECT_EQ (keys_of (event), event_keys);
        EXPECT_FALSE (event_text.contains ("private notes"));

        // The link is as it was, and so is what it points to.
        const auto link_status = std::filesystem::symlink_status (log_file.getFullPathName().toStdString());
        EXPECT_EQ (std::filesystem::is_symlink (link_status), row.place != Place::another_loggers_file);
        EXPECT_EQ (notes.existsAsFile(), row.place != Place::dangling_link);
        if (row.place != Place::dangling_link)
            EXPECT_EQ (notes.loadFileAsString(), text);
    }

    vq::Logger::deleteInstance();
    log_file.deleteFile();
    ASSERT_NE (vq::Logger::getInstance(), nullptr);
}
} // namespace
