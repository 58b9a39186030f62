#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace quorvane_test
{
/** Runs the message loop for the given time. */
void pump_messages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up;
    answers whether it held. */
bool pump_until (const std::function<bool()>& condition, int timeout_milliseconds = 5000);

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
} // namespace quorvane_test
