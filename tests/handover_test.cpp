// Hand-overs never nest: a million of them leave every read at the same depth.
#include <gtest/gtest.h>
#include <pthread.h>

#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

#ifdef SZKOLNE_SANITIZED
// Under the sanitizers a round costs some fifty times more, and what they
// look for shows in any round: a tenth of the rounds there. A hand-over that
// nested would still sink a hundred thousand reads, far past the small
// stack's 64 KiB, and the plain build plays the million.
constexpr int rounds = 100'000;
#else
constexpr int rounds = 1'000'000;
#endif

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Loop {
    const char* name;
    std::string input;
};

// menu -> invalid -> menu; menu -> class -> invalid class -> class; turn -> unknown word -> turn.
std::vector<Loop> loops() {
    return {
        {"menu", repeat("0\n", rounds)},
        {"class", "1\n" + repeat("9\n", rounds)},
        {"turn", "1\n1\n" + repeat("X\n", rounds)},
        {"walk", "1\n1\n" + repeat("SOUTH NORTH ", rounds / 2)},
    };
}

// Plays the loop; returns the exit status and how far apart the deepest and the
// shallowest read of the same place in the game were.
void play_loop(const Loop& loop, int* status, std::uintptr_t* spread) {
    Play p(loop.input);
    p.con.keep_events(false);
    p.from();
    *status = p.status;
    *spread = 0;
    std::uint64_t reads = 0;
    for (const auto& [caller, f] : p.con.read_frames()) {
        *spread = std::max(*spread, f.highest - f.lowest);
        reads += f.reads;
    }
    EXPECT_GE(reads, static_cast<std::uint64_t>(rounds)) << loop.name;
}

TEST(HandOver, AMillionRoundsKeepTheStackWhereItWas) {
    for (const Loop& loop : loops()) {
        int status = -1;
        std::uintptr_t spread = 1;
        play_loop(loop, &status, &spread);
        EXPECT_EQ(status, 0) << loop.name;
        EXPECT_EQ(spread, 0u) << loop.name << ": reads ran " << spread << " bytes deeper as play went on";
    }
}

// The same plays on a thread with a 64 KiB stack: any growth would overflow it.
TEST(HandOver, AMillionRoundsFitInASmallStack) {
    for (const Loop& loop : loops()) {
        struct Job {
            const Loop* loop;
            int status = -1;
            std::uintptr_t spread = 1;
        } job{&loop, -1, 1};
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, &attr,
                      [](void* arg) -> void* {
                          auto* j = static_cast<Job*>(arg);
                          play_loop(*j->loop, &j->status, &j->spread);
                          return nullptr;
                      },
                      &job),
                  0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_EQ(job.status, 0) << loop.name;
        EXPECT_EQ(job.spread, 0u) << loop.name;
    }
}

}  // namespace
}  // namespace szkolne::test
