/*
 * Pumps the message loop, puts a time limit on calls, and provides two guards that restore what
 * they changed when destroyed: one redirects a standard stream into a string buffer, the other
 * lowers the process's file-size limit.
 */
#include "support/TestSupport.h"

#include "support/HangGuard.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <sstream>
#include <thread>

namespace quorvane_test
{
void pump_messages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Checks the condition before pumping, then pumps in 10 ms slices, so it can overshoot the timeout
// by up to one slice.
bool pump_until (const std::function<bool()>& condition, int timeout_milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeout_milliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        pump_messages (10);
    }

    return true;
}

void expect_returns_within (int timeout_milliseconds, const char* what, std::function<void()> call)
{
    // On a thread of its own, so that what the call leaves in its thread's
    // state (a reporter's thread-local marks) stays with it.
    const HangGuard guard (what, std::chrono::milliseconds (timeout_milliseconds));
    // The guard stays alive for the whole join, so the time limit covers the call from start to
    // end.
    std::thread (std::move (call)).join();
}

namespace
{
    std::ostream& stream_of (StreamCapture::Stream which)
    {
        switch (which)
        {
            case StreamCapture::Stream::out: return std::cout;
            case StreamCapture::Stream::err: return std::cerr;
            case StreamCapture::Stream::log: return std::clog;
        }
        // Reached only for a value outside the three enumerators.
        return std::cout;
    }
}

StreamCapture::StreamCapture (Stream s)
    : which (s), buffer (std::make_unique<std::stringstream>())
{
    // rdbuf installs the string buffer and returns the old one, which the destructor puts back.
    // Nested captures on the same stream restore correctly only if destroyed in reverse order.
    previous = stream_of (which).rdbuf (buffer->rdbuf());
}

StreamCapture::~StreamCapture()
{
    stream_of (which).rdbuf (previous);
}

std::string StreamCapture::text() const
{
    return buffer->str();
}

FileSizeLimit::FileSizeLimit (rlim_t bytes)
{
    // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of the
    // signal ending the process.
    previous_handler = std::signal (SIGXFSZ, SIG_IGN);
    getrlimit (RLIMIT_FSIZE, &previous);
    auto limited = previous;
    // Only the soft limit is lowered; the hard limit is unchanged, so the destructor can raise it
    // back.
    limited.rlim_cur = bytes;
    setrlimit (RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previous_handler);
}
} // namespace quorvane_test
