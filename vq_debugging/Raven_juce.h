#pragma once

#include <juce_core/juce_core.h>

#include <exception>
#include <string>
#include <utility>

namespace vq
{
/** Client of the Sentry store protocol (version 5). Each report becomes one
    error event that a process-wide sender thread builds, compresses and posts
    over HTTPS, one after another in the order the reports were made (the
    report of the process's end ahead of the others), so that no reporting
    thread waits for the network. */
class Raven_juce
{
public:
    enum Level
    {
        debug = 0,
        info = 1,
        warning = 2,
        error = 3,
        fatal = 4
    };

    Raven_juce (std::string public_key, std::string host, std::string project_id);

    /** Reports an exception as an event of level fatal. */
    void captureException (const std::exception& exception);

    /** Takes what belongs to the calling thread (message, exception texts,
        back-trace, a copy of the settings) and queues the event for sending. */
    void captureMessageInternal (const std::string& message, const std::exception* exception, Level level);

    std::string getStoreUrl() const;

    /** The frames of the calling thread's back-trace and the culprit. */
    static std::pair<juce::var, juce::String> getStacktrace();

    static juce::String level_to_string (Level level);

    static juce::String base64_encode (const juce::MemoryBlock& data);

    /** Sends whatever is queued (within finish_timeout_ms), then stops the
        sender thread. A later report starts it again. */
    static void finish_pending_reports();

    /** From here on the reports this thread makes are those of the process's
        end (the terminate and crash paths): a full queue makes room for them,
        they go out before every ordinary report waiting, and an ordinary
        request in flight gives way to them. */
    static void mark_this_thread_ending();

    /** Waits, bounded, until the reports this thread made since
        mark_this_thread_ending have been sent (or given up); at once when it
        made none. Used by the terminate path before the process ends. */
    static void wait_for_final_reports();

    /** How many reports may wait for the sender. One beyond is dropped; a
        report of the process's end takes the place of the oldest ordinary
        report waiting instead. */
    static constexpr size_t max_queued_reports = 32;

    /** How long one request may take in all (connection, upload and answer)
        before it is given up, and how long the terminate path waits for its
        report from the moment it was made. */
    static constexpr int request_timeout_ms = 10000;

    /** How long finish_pending_reports (the logger's deletion, so the host's
        exit) waits for the queue at most: the request in flight and requests
        made meanwhile get only the time that is left, and what has not gone
        out by then is dropped. */
    static constexpr int finish_timeout_ms = request_timeout_ms;

    /** How much of the server's answer is read. It is only printed: an answer
        that never ends (or announces gigabytes) must neither hold the sender
        nor fill the memory. */
    static constexpr int max_answer_bytes = 4096;

    /** How many redirects one report follows at most. */
    static constexpr int max_redirects = 5;

    /** Where a redirect of a report to the store URL may lead: the address
        that Location (absolute, or relative to the URL that answered with it)
        names, when it has the store URL's scheme, host and port and that
        scheme is https; empty for anything else, which is never followed. */
    static juce::String redirect_target (const juce::String& store_url,
                                         const juce::String& current_url,
                                         const juce::String& location);

    const std::string public_key;
    const std::string host;
    const std::string project_id;

    /** The pieces of a back-trace: CRs removed, split at every LF. */
    static juce::StringArray split_backtrace (const juce::String& backtrace);

    /** Frames and culprit as the event carries them, built from split lines. */
    static std::pair<juce::var, juce::String> make_stack (const juce::StringArray& lines);
};
} // namespace vq
