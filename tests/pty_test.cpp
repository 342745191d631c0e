// The real binary on a pseudo-terminal, in real time: exit, the key wait, signals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include "pty_session.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

TEST(RealTerminal, ExitFromTheMenuAfterTheFarewellsPause) {
    PtySession s(SZKOLNE_BINARY);
    ASSERT_TRUE(s.expect("3. O grze \r\n", 2s));
    s.send("2\n");
    const auto farewell = s.expect("Gra zostanie wylaczona! ", 2s);
    ASSERT_TRUE(farewell);
    const auto status = s.wait_exit(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const auto held = duration_cast<milliseconds>(s.exited() - *farewell).count();
    EXPECT_GE(held, 1400);
    EXPECT_LT(held, 2500);
    // The screen was cleared with the terminal's own sequence; the typed 2 was
    // echoed, and the farewell ends its line, so the shell's prompt starts afresh.
    EXPECT_EQ(s.output().rfind(clear_sequence, 0), 0u);
    const std::string tail = "3. O grze \r\n2\r\nGra zostanie wylaczona! \r\n";
    ASSERT_GE(s.output().size(), tail.size());
    EXPECT_EQ(s.output().substr(s.output().size() - tail.size()), tail);
    EXPECT_TRUE(line_mode_and_echo(s.mode()));
}

TEST(RealTerminal, TheAboutScreenTakesOneKeyWithoutEnterOrEcho) {
    PtySession s(SZKOLNE_BINARY);
    ASSERT_TRUE(s.expect("3. O grze \r\n", 2s));
    s.send("3\n");
    const auto prompt = s.expect(about_prompt, 15s);
    ASSERT_TRUE(prompt);
    const std::size_t after_prompt = s.output().find(about_prompt) + std::string(about_prompt).size();
    // While waiting, the terminal is out of line mode and does not echo.
    EXPECT_TRUE(s.await_line_mode(false, 1s));
    s.send("q");
    ASSERT_TRUE(s.expect(menu_title, 2s, after_prompt));
    const std::string between =
        s.output().substr(after_prompt, s.output().find(menu_title, after_prompt) - after_prompt);
    EXPECT_EQ(between, clear_sequence);  // no echoed key, just the menu's clear
    // The game keeps its own mode while it runs, and gives the shell its own back at the end.
    EXPECT_FALSE(line_mode_and_echo(s.mode()));
    EXPECT_EQ(s.leave(5s), 0);
    EXPECT_TRUE(line_mode_and_echo(s.mode()));
}

TEST(RealTerminal, SigtermDuringTheKeyWaitLeavesTheTerminalUsable) {
    PtySession s(SZKOLNE_BINARY);
    ASSERT_TRUE(s.expect("3. O grze \r\n", 2s));
    s.send("3\n");
    ASSERT_TRUE(s.expect(about_prompt, 15s));
    ASSERT_TRUE(s.await_line_mode(false, 1s));
    s.signal(SIGTERM);
    const auto status = s.wait_exit(3s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
    EXPECT_TRUE(line_mode_and_echo(s.mode()));
}

TEST(RealTerminal, PipedInputNeverWaitsForAKey) {
    PtySession s(SZKOLNE_BINARY, {.stdin_is_pipe = true, .piped_input = "3\n2\n"});
    const auto status = s.wait_exit(15s);
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(s.output().find(std::string(about_prompt) + clear_sequence + menu_title), std::string::npos);
    EXPECT_NE(s.output().find("Gra zostanie wylaczona! "), std::string::npos);
}

TEST(RealTerminal, EndOfInputEndsTheGameOnAFreshLine) {
    PtySession s(SZKOLNE_BINARY, {.stdin_is_pipe = true, .piped_input = "1\n"});
    const auto status = s.wait_exit(3s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const std::string tail = "3. Biolchem\r\n\r\n";  // the class list, then one line break
    ASSERT_GE(s.output().size(), tail.size());
    EXPECT_EQ(s.output().substr(s.output().size() - tail.size()), tail);
}

}  // namespace
}  // namespace szkolne::test
