// Pauses measured on a fake clock: no drift, and a fresh start after a long stall.
#include "console/pacer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace szkolne {
namespace {

using namespace std::chrono_literals;
using Clock = Pacer::Clock;

// The fake clock moves only when the code under test sleeps or "works".
Clock::time_point fake_now{};
std::vector<Clock::time_point> wakeups;
Clock::time_point now() { return fake_now; }
void sleep_until(Clock::time_point t) {
    if (t > fake_now) fake_now = t;
    wakeups.push_back(fake_now);
}

class PacerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_now = Clock::time_point{} + 1h;
        wakeups.clear();
    }
    Pacer pacer{now, sleep_until};
};

TEST_F(PacerTest, TimeSpentBetweenPausesDoesNotAddUp) {
    const auto start = fake_now;
    for (int i = 0; i < 100; ++i) {
        pacer.pause(50ms);
        fake_now += 3ms;  // writing a character takes a while
    }
    // The last character is due exactly 100 x 50 ms after the start.
    EXPECT_EQ(wakeups.back() - start, 5000ms);
}

TEST_F(PacerTest, AStallStartsAFreshDeadlineInsteadOfABurst) {
    pacer.pause(50ms);
    fake_now += 10s;  // stopped with Ctrl+Z
    const auto resumed = fake_now;
    pacer.pause(50ms);
    pacer.pause(50ms);
    EXPECT_EQ(wakeups[1] - resumed, 50ms);
    EXPECT_EQ(wakeups[2] - resumed, 100ms);
}

TEST_F(PacerTest, ASmallLagIsCaughtUp) {
    const auto start = fake_now;
    pacer.pause(50ms);
    fake_now += 70ms;  // one slow write, still within reach
    pacer.pause(50ms);
    pacer.pause(50ms);
    EXPECT_EQ(wakeups[1] - start, 120ms);  // due at 100, already past: no sleep
    EXPECT_EQ(wakeups[2] - start, 150ms);  // back on the original schedule
}

TEST_F(PacerTest, RestartMakesThePauseCountFromItsOwnStart) {
    pacer.pause(50ms);
    fake_now += 60ms;  // the player answered quickly
    pacer.restart();
    const auto asked = fake_now;
    pacer.pause(1500ms);
    EXPECT_EQ(wakeups.back() - asked, 1500ms);
}

}  // namespace
}  // namespace szkolne
