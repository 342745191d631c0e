// Drift-free pauses: each pause ends a fixed time after the previous one ended.
#pragma once

#include <chrono>

namespace szkolne {

// Sleeping "ms after now" on every call lets the time spent writing pile up,
// so a typed line runs slow. The pacer instead keeps a deadline that advances
// by exactly the pause, and only starts afresh when play fell far behind
// (after waiting for the player, or a process stopped with Ctrl+Z).
class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    using NowFn = Clock::time_point (*)();
    using SleepFn = void (*)(Clock::time_point);

    static constexpr std::chrono::milliseconds max_lag{100};

    Pacer(NowFn now = &Clock::now, SleepFn sleep_until = &sleep_until_default) : now_(now), sleep_until_(sleep_until) {}

    void pause(std::chrono::milliseconds ms);
    // The next pause counts from its own start (called after waiting for the player).
    void restart() { deadline_ = {}; }

private:
    static void sleep_until_default(Clock::time_point t);

    NowFn now_;
    SleepFn sleep_until_;
    Clock::time_point deadline_{};
};

}  // namespace szkolne
