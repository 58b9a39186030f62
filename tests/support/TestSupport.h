#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace quorvane_test
{
/** Runs the message loop for the given time. */
void pump_messages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up;
    answers whether it held. */
bool pump_until (const std::function<bool()>& condition, int timeout_milliseconds = 5000);

/** Runs the call on a thread of its own and waits for it at most the given
    time. A call that has not come back by then fails the test and ends the
    test process at once: the call cannot be taken back, and whatever the test
    did next (its tear-down included) could wait for it too, so the test would
    hang instead of failing. */
void expect_returns_within (int timeout_milliseconds, const char* what, std::function<void()> call);

/** Everything written to a standard stream while the capture lives. */
class StreamCapture
{
public:
    enum class Stream { out, err, log };
    explicit StreamCapture (Stream which);
    ~StreamCapture();
    std::string text() const;

private:
    Stream which;
    std::streambuf* previous = nullptr;
    std::unique_ptr<std::stringstream> buffer;
};

/** Lowers the largest file this process may write while it lives, as a full
    disk would stop a write part-way; root is held to it too. The signal that
    comes with it is ignored, so the write just fails. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes);
    ~FileSizeLimit();

private:
    rlimit previous {};
    void (*previous_handler) (int) = nullptr;
};
} // namespace quorvane_test
