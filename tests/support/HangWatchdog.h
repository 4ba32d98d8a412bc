#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Times one input at a time and ends the test process with a message naming the input when one
// takes longer than `hangLimit`: a parser that loops for ever would otherwise leave the test
// hanging until the runner's own time-out, without saying which input did it.
class HangWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    explicit HangWatchdog (std::chrono::milliseconds hangLimit) : limit (hangLimit), thread ([this] { watch(); }) {}

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Runs `work` for the input named `label` and returns how long it took in milliseconds.
    template <typename Work>
    double time (const std::string& label, Work&& work)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current = label;
            started = Clock::now();
            busy = true;
            ++generation;
        }
        wake.notify_all();

        work();

        Clock::duration elapsed;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            elapsed = Clock::now() - started;
            busy = false;
        }
        return std::chrono::duration<double, std::milli> (elapsed).count();
    }

    HangWatchdog (const HangWatchdog&) = delete;
    HangWatchdog& operator= (const HangWatchdog&) = delete;

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! stopping)
        {
            if (! busy)
            {
                wake.wait (lock);
                continue;
            }

            const auto deadline = started + limit;
            const auto watched = generation;
            if (wake.wait_until (lock, deadline, [&] { return stopping || ! busy || generation != watched; }))
                continue;

            std::fprintf (stderr, "Input still running after %lld ms, treated as a hang: %s\n",
                          (long long) limit.count(), current.c_str());
            std::fflush (stderr);
            std::abort();
        }
    }

    const std::chrono::milliseconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::string current;
    Clock::time_point started;
    bool busy = false;
    unsigned long generation = 0;
    bool stopping = false;
    std::thread thread;
};

// The most one damaged input may take to be restored or refused. The figure holds for an
// optimised build; sanitizers and debug builds are many times slower, and only a hang counts there.
#if defined(NDEBUG) && ! defined(MORVANE_SANITIZED)
inline constexpr double maxInputMilliseconds = 50.0;
#else
inline constexpr double maxInputMilliseconds = 2000.0;
#endif
