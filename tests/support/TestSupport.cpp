#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace quorvane_test
{
void pump_messages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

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
    struct State
    {
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
    };

    auto state = std::make_shared<State>();

    std::thread ([state, call = std::move (call)]
    {
        call();
        const std::lock_guard<std::mutex> lock (state->mutex);
        state->done = true;
        state->returned.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock (state->mutex);

    if (state->returned.wait_for (lock, std::chrono::milliseconds (timeout_milliseconds), [&] { return state->done; }))
        return;

    ADD_FAILURE() << what << " did not return within " << timeout_milliseconds << " ms";
    std::fflush (stdout);
    std::fflush (stderr);
    std::_Exit (1);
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
        return std::cout;
    }
}

StreamCapture::StreamCapture (Stream s)
    : which (s), buffer (std::make_unique<std::stringstream>())
{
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
    previous_handler = std::signal (SIGXFSZ, SIG_IGN);
    getrlimit (RLIMIT_FSIZE, &previous);
    auto limited = previous;
    limited.rlim_cur = bytes;
    setrlimit (RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previous_handler);
}
} // namespace quorvane_test
