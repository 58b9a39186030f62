#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

namespace vq
{
class Raven_juce;
}

namespace quorvane_test
{
class ServerProcess;

/** One request as the test server received it. */
struct ReceivedRequest
{
    juce::String listener; // "main", or with other listeners "other" (https) or "plain" (http)
    juce::String method, path;
    std::vector<std::pair<juce::String, juce::String>> headers; // in the order sent
    juce::MemoryBlock body;

    /** The value of the first header of that name (any letter case), or an empty text. */
    juce::String header (const juce::String& name) const;
    bool has_header (const juce::String& name) const;
};

/** The crash-report server of the tests: tests/support/https_server.py on
    127.0.0.1 with the certificate that run_isolated.sh --test-ca made. Each
    test makes its own; a death-test child, which runs the test again from the
    start, finds the parent's server through the environment and reports there
    instead of starting one of its own. */
class ReportServer
{
public:
    struct Options
    {
        int status = 200;
        juce::String body { "{\"id\":\"quorvane-test\"}" };
        /** The first answer waits until release() or this many milliseconds. */
        int hold_first_ms = 0;
        /** Every answer waits so (a slow server); 0: as hold_first_ms says. */
        int hold_all_ms = 0;
        /** Takes each request in, then closes the connection without an answer. */
        bool close_without_answer = false;
        /** Answers with a body of "x" that announces 100 MB and never ends. */
        bool endless_answer = false;
        /** How fast that body comes; 0: as fast as the client reads it. */
        int answer_bytes_per_second = 0;
        /** Also listens on another HTTPS port and on a plain-HTTP port. */
        bool other_listeners = false;
    };

    ReportServer();
    explicit ReportServer (Options options);
    ~ReportServer();

    /** Empty when the server runs; otherwise why it does not. */
    juce::String problem() const { return failure; }

    int port() const noexcept { return bound_port; }

    /** "127.0.0.1:<port>", the reporter's host setting. */
    juce::String host() const;

    /** The folder where the server leaves its records (shared with a death-test child). */
    juce::File folder() const { return dir; }

    /** The requests received so far, in arrival order. */
    std::vector<ReceivedRequest> requests() const;

    /** Waits until at least n requests were received; answers whether they were. */
    bool wait_for_requests (size_t n, int timeout_ms = 60000) const;

    /** Lets a held first answer go. */
    void release() const;

    /** The other HTTPS port and the plain-HTTP port (Options::other_listeners); 0 without. */
    int other_port() const noexcept { return other_https_port; }
    int plain_port() const noexcept { return plain_http_port; }

    /** From now on requests to /api/16/store/ on the first port are answered
        with this redirect; "{port}", "{other_port}" and "{plain_port}" in the
        location stand for the server's ports. */
    void redirect (int status, const juce::String& location) const;

    /** Requests are answered again as the options say. */
    void stop_redirecting() const;

    /** A client with the tests' key and project "16" that reports to this server. */
    std::unique_ptr<vq::Raven_juce> make_client() const;

    /** Hands make_client() to the logger. */
    void point_reporter_here() const;

private:
    juce::String failure;
    juce::File dir;
    int bound_port = 0;
    int other_https_port = 0, plain_http_port = 0;
    bool attached = false; // a death-test child using the parent's server
    std::unique_ptr<ServerProcess> process;
};

/** The public key the tests configure. */
extern const char* const test_public_key;

/** A loopback port where nothing listens (bound, then closed again). */
int unused_port();

/** Base64, then zlib inflate: the event text of a request body; empty when it does not decode. */
juce::String decode_event_body (const juce::MemoryBlock& body);

/** The event of a request, parsed. */
juce::var event_of (const ReceivedRequest& request);

/** The text of the report that the error stream's text begins with (title
    directly followed by the text); empty when it does not begin with the title. */
juce::String text_of_report (const std::string& error_stream, const std::string& title);

/** The property names of an object, in their order. */
juce::StringArray keys_of (const juce::var& object);

/** Runs the message loop until every message posted before this call has been handled. */
bool drain_message_queue (int timeout_ms = 30000);
} // namespace quorvane_test
