// Deadline scheduling for the console's pauses.
#include "console/pacer.hpp"

#include <thread>

namespace szkolne {

void Pacer::pause(std::chrono::milliseconds ms) {
    const Clock::time_point now = now_();
    if (now - deadline_ > max_lag) deadline_ = now;
    deadline_ += ms;
    sleep_until_(deadline_);
}

void Pacer::sleep_until_default(Clock::time_point t) { std::this_thread::sleep_until(t); }

}  // namespace szkolne
