#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace quorvane_test
{
/** Fails the test process when a step does not end within its bound. A step
    that hangs its thread (the message thread, in a loop that never returns)
    cannot come back to fail on its own, so a thread of the guard's ends the
    process with a failure: the test fails at once instead of waiting for the
    suite's time-out. The step is what lies between construction and
    destruction. */
class HangGuard
{
public:
    HangGuard (std::string step_name, std::chrono::milliseconds bound)
        : step (std::move (step_name)),
          watcher ([this, bound]
          {
              std::unique_lock<std::mutex> hold (mutex);
              if (! ended.wait_for (hold, bound, [this] { return done; }))
              {
                  std::fflush (stdout); // what the test wrote so far
                  std::fprintf (stderr, "\nFAILED: hung for more than %lld ms: %s\n", (long long) bound.count(), step.c_str());
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            done = true;
        }
        ended.notify_all();
        watcher.join();
    }

    HangGuard (const HangGuard&) = delete;
    HangGuard& operator= (const HangGuard&) = delete;

private:
    std::string step;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};
} // namespace quorvane_test
