// The real binary against what a player, a script or a cat can throw at it:
// multi-byte keys, signals in the key wait, closed output, endless lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include "param_names.hpp"
#include "pty_session.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Starts the game and brings it to the about screen's key wait.
void to_key_wait(PtySession& s) {
    ASSERT_TRUE(s.expect("3. O grze \r\n", 3s));
    s.send("3\n");
    ASSERT_TRUE(s.expect(about_prompt, 15s));
    // The prompt is written just before the terminal switches mode.
    ASSERT_TRUE(s.await_line_mode(false, 1s));
}

class KeyWait : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyWait, AKeyThatSendsSeveralBytesIsOnePress) {
    PtySession s(SZKOLNE_BINARY);
    ASSERT_NO_FATAL_FAILURE(to_key_wait(s));
    const std::size_t after_prompt = s.output().find(about_prompt);
    s.send(GetParam());
    ASSERT_TRUE(s.expect(menu_title, 2s, after_prompt));
    // Nothing of the key may reach the menu's read: "2" must exit at once.
    EXPECT_EQ(s.leave(5s), 0);
    EXPECT_EQ(s.output().find("Nie ma takiej opcji!", after_prompt), std::string::npos);
    EXPECT_TRUE(s.await_line_mode(true, 0s));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWait,
                         ::testing::Values("\x1b[A",    // arrow up
                                           "\x1bOP",    // F1
                                           "\x1b[15~",  // F5
                                           "\x1b[[A",   // F1 on the Linux console
                                           "\x1b",      // Escape alone
                                           "\r"),       // Enter
                         NAMED_BY(std::string(p[0] == '\x1b' ? "Esc" : "Enter") + (p + 1)));

// A pasted Enter as CR LF is one Enter: the LF must not answer the key wait after it.
TEST(KeyWait, ACrLfPastedAtTheMenuIsOneEnter) {
    PtySession s(SZKOLNE_BINARY);
    ASSERT_TRUE(s.expect("3. O grze \r\n", 3s));
    ASSERT_TRUE(s.await_line_mode(false, 1s));
    s.send("3\r\n");
    ASSERT_TRUE(s.expect(about_prompt, 15s));
    const std::size_t after_prompt = s.output().find(about_prompt);
    EXPECT_FALSE(s.expect(menu_title, 500ms, after_prompt)) << "the LF answered the key wait";
    s.send("x");
    ASSERT_TRUE(s.expect(menu_title, 2s, after_prompt));
    EXPECT_EQ(s.leave(5s), 0);
}

struct SignalCase {
    int sig;
    bool via_shell;
};

const char* signal_name(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGQUIT: return "SIGQUIT";
        default: return "other";
    }
}

class SignalInKeyWait : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalInKeyWait, RestoresTheTerminalThenDiesOfIt) {
    const SignalCase& c = GetParam();
    PtySession s(SZKOLNE_BINARY, {.via_shell = c.via_shell});
    ASSERT_NO_FATAL_FAILURE(to_key_wait(s));
    s.signal_group(c.sig);
    const auto status = s.wait_exit(5s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(s.wait_all_gone(5s)) << signal_name(c.sig) << ": the game outlived its shell";
    EXPECT_TRUE(line_mode_and_echo(s.mode())) << signal_name(c.sig);
    if (!c.via_shell) {
        ASSERT_TRUE(WIFSIGNALED(*status)) << signal_name(c.sig);
        EXPECT_EQ(WTERMSIG(*status), c.sig);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalInKeyWait,
                         ::testing::Values(SignalCase{SIGINT, false}, SignalCase{SIGTERM, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGQUIT, false},
                                           SignalCase{SIGINT, true}, SignalCase{SIGTERM, true},
                                           SignalCase{SIGHUP, true}, SignalCase{SIGQUIT, true}),
                         NAMED_BY(std::string(signal_name(p.sig)) + (p.via_shell ? "_under_sh" : "")));

TEST(SignalInKeyWait, CtrlCTypedOnTheTerminal) {
    PtySession s(SZKOLNE_BINARY, {.via_shell = true});
    ASSERT_NO_FATAL_FAILURE(to_key_wait(s));
    s.send("\x03");
    ASSERT_TRUE(s.wait_exit(5s));
    ASSERT_TRUE(s.wait_all_gone(5s));
    EXPECT_TRUE(line_mode_and_echo(s.mode()));
}

struct ClosedCase {
    const char* name;
    std::size_t read_before_close;
};

class ClosedOutput : public ::testing::TestWithParam<ClosedCase> {};

// Like `szkolne-rpg | head -c N`: once the reader is gone the game stops,
// instead of typing the rest of its scene into nowhere.
TEST_P(ClosedOutput, EndsTheGamePromptly) {
    const ClosedCase& c = GetParam();
    PtySession s(SZKOLNE_BINARY, {.stdin_is_pipe = true, .piped_input = "1\n1\nNORTH\n", .stdout_is_pipe = true});
    const auto closed = s.read_then_close_stdout(c.read_before_close, 10s);
    const auto status = s.wait_exit(2s);
    ASSERT_TRUE(status) << c.name << ": still running after its output closed";
    EXPECT_LT(duration_cast<milliseconds>(s.exited() - closed).count(), 500) << c.name;
    EXPECT_TRUE(WIFEXITED(*status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(*status), 1) << c.name;
    const auto& u = s.usage();
    EXPECT_LT(u.ru_utime.tv_sec * 1000 + u.ru_utime.tv_usec / 1000, 200) << c.name << ": CPU spent";
}

INSTANTIATE_TEST_SUITE_P(Pipes, ClosedOutput,
                         ::testing::Values(ClosedCase{"before anything", 0}, ClosedCase{"inside the menu", 100},
                                           ClosedCase{"while typing", 300}),
                         NAMED_BY(p.name));

// Peak memory of a game that reads a line of `padding` bytes at the menu, then leaves.
long peak_kib(std::size_t padding) {
    PtySession s(SZKOLNE_BINARY, {.stdin_is_pipe = true, .piped_input = "\n2\n", .piped_padding = padding});
    // The farewell's pause leaves time to look before the process is gone.
    EXPECT_TRUE(s.expect("Gra zostanie wylaczona! ", 20s));
    const long kib = s.peak_resident_kib();
    const auto status = s.wait_exit(5s);
    EXPECT_TRUE(status);
    if (status) {
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
    return kib;
}

TEST(EndlessInput, A64MiBLineCostsNoMemory) {
    const long baseline = peak_kib(3);
    const long huge = peak_kib(64 << 20);
    if (baseline < 0) GTEST_SKIP() << "no /proc here to read peak memory from";
    // Identical runs differ by up to a hundred KiB or so; buffering the line
    // would cost 64 MiB. (The exact figure is in the allocation-counting test.)
    EXPECT_LE(huge - baseline, 1024) << "peak resident KiB: " << baseline << " vs " << huge;
}

}  // namespace
}  // namespace szkolne::test
