// The real binary as a terminal program: type-ahead, the one-key wait, Ctrl+Z,
// word wrap, echo and clears off the screen, and the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "param_names.hpp"
#include "pty_session.hpp"

namespace szkolne::test {
namespace {

using namespace std::chrono_literals;

// The entrance scene as the player must read it, line by line.
const char* const entrance[] = {
    "Wchodzisz do szkoly, mijajac ochroniarza, ktory weryfikuje twoja tozsamosc.",
    "Widzisz przed soba dziesiatki uczniow przemierzajacyc korytarz, to w lewo, to w prawo.",
    "Patrzysz na zegarek, a on nie pokazuje zadnej godziny... pytasz sie jednego z uczniow, ktora godzina.",
    "A on tak jakby Cie nie widzial idzie dalej, nie powiedziawszy ani slowa.",
    "Jestes zdezorientowany i nie wiesz co sie dzieje, jednak idziesz dalej, by sprawdzic o co chodzi.",
};

std::vector<std::string> split_lines(const std::string& shown) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = shown.find("\r\n", from)) != std::string::npos; from = at + 2)
        out.push_back(shown.substr(from, at - from));
    out.push_back(shown.substr(from));
    return out;
}

// `shown` is `text` (lines ending in '\n') wrapped for `cols` columns: the same
// characters but for spaces turned into line breaks, no line wider than the
// screen, and a break only where the next word would not have fitted.
void expect_wrapped(const std::string& shown, const std::string& text, std::size_t cols) {
    std::vector<std::string> want;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) want.push_back(l);
    const std::vector<std::string> got = split_lines(shown);
    std::size_t g = 0;
    for (const std::string& line : want) {
        std::string joined;
        while (g < got.size()) {
            const std::string& piece = got[g++];
            EXPECT_LE(piece.size(), cols) << "wider than the screen: " << piece;
            joined += piece;
            if (joined.size() >= line.size()) break;
            // Broken at a space: the next word did not fit beside this piece.
            ASSERT_EQ(line[joined.size()], ' ') << "a word was cut in: " << line;
            const std::size_t next_end = line.find(' ', joined.size() + 1);
            const std::size_t next = (next_end == std::string::npos ? line.size() : next_end) - joined.size() - 1;
            EXPECT_GT(piece.size() + 1 + next, cols) << "broken early: " << piece;
            joined += ' ';
        }
        EXPECT_EQ(joined, line);
    }
}

TEST(TypeAhead, KeysTypedDuringASceneStayOutOfItAndAreShownAtThePrompt) {
    PtySession s(SZKOLNE_BINARY, {.cols = 80});
    ASSERT_TRUE(s.expect("3. O grze \r\n", 3s));
    s.send("1\n");
    ASSERT_TRUE(s.expect("3. Biolchem\r\n", 3s));
    s.send("1\n");
    ASSERT_TRUE(s.expect("Wchodzisz", 3s));
    // A word with a slip, an arrow key and Enter, typed while the story is typed.
    s.send("NORTX");
    s.send("\x7f");
    s.send("\x1b[A");
    s.send("H\r");
    const std::string prompt = "Gdzie chcesz isc?\r\n";
    // The slip is erased in place: back to its cell, then clear to the end of the row.
    ASSERT_TRUE(s.expect(prompt + "NORTX\x1b[5G\x1b[KH\r\n", 40s));
    ASSERT_TRUE(s.expect("Korytarz\r\n", 3s));

    const std::string& out = s.output();
    const std::string heading = "Glowne wejscie\r\n";
    const std::size_t begin = out.find(heading) + heading.size();
    const std::size_t end = out.find(clear_sequence, begin);
    ASSERT_NE(end, std::string::npos);
    std::string text;
    for (const char* l : entrance) text += std::string(l) + "\n";
    // The scene is whole: nothing typed ahead shows inside it, and it wraps at 80 columns.
    ASSERT_EQ(out.substr(end - 2, 2), "\r\n");
    expect_wrapped(out.substr(begin, end - 2 - begin), text, 80);
}

TEST(Wrap, PlainLinesBreakBetweenWordsAtTheScreensWidthAfterAResize) {
    PtySession s(SZKOLNE_BINARY, {.cols = 120});
    ASSERT_TRUE(s.expect("3. O grze \r\n", 3s));
    s.resize(40);  // the window shrinks before the about screen
    s.send("3\n");
    ASSERT_TRUE(s.expect(about_prompt, 15s));
    const std::string& out = s.output();
    const std::size_t begin = out.rfind(clear_sequence) + std::string(clear_sequence).size();
    const std::size_t end = out.find("Kliknij", begin);
    const std::string about =
        "Gra odbywa sie w realiach szkolnych, jednak z nieco fantastyczna fabula \n"
        "Mapa gry jest 3 x 3, czyli jest 9 roznych lokacji do odwiedzenia \n"
        "Gra powstala w celach humorystycznych, mam nadzieje ze sie spodoba!\n"
        "Wpisz NORTH - aby pojsc w gore SOUTH - w dol, EAST - w prawo i WEST - w lewo!\n"
        "Po zakonczonych pojedynkach, kiedy zmienisz lokacje wpisz REF aby odswiezyc gre i klikij enter.\n"
        "Gra napisana przez Tobrena Brzelmowskiego, z gory przepraszam za istniejace bledy :)\n";
    // Trailing blanks stay where they are: a line that ends in one still ends in it.
    std::string shown = out.substr(begin, end - 2 - begin);
    expect_wrapped(shown, about, 40);
}

// "1. Start gry! " is 14 characters: at 13 columns its blank would carry
// the cursor onto a line of its own, and the menu would show an empty line.
TEST(Wrap, ABlankPastTheEdgeMakesNoEmptyLine) {
    PtySession s(SZKOLNE_BINARY, {.cols = 13});
    ASSERT_TRUE(s.expect("O grze", 3s));
    EXPECT_NE(s.output().find("1. Start gry!\r\n2."), std::string::npos) << s.output();
    EXPECT_EQ(s.leave(5s), 0);
}

struct AheadKey {
    const char* name;
    const char* bytes;
};

class KeyWaitAhead : public ::testing::TestWithParam<AheadKey> {};

// "3", then a key and "2" typed while the about lines still appear: the key
// ends the wait and the 2 that follows it leaves the game.
TEST_P(KeyWaitAhead, TakesOneKeyAndLeavesTheRestForTheMenu) {
    PtySession s(SZKOLNE_BINARY);
    ASSERT_TRUE(s.expect("3. O grze \r\n", 3s));
    s.send("3\n");
    ASSERT_TRUE(s.expect("Gra odbywa sie", 3s));
    s.send(std::string(GetParam().bytes) + "2\n");
    ASSERT_TRUE(s.expect("Gra zostanie wylaczona! ", 15s)) << GetParam().name;
    const auto status = s.wait_exit(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const std::size_t prompt = s.output().find(about_prompt);
    ASSERT_NE(prompt, std::string::npos);
    // Nothing of the key shows; the 2 shows where the menu reads it, and counts.
    EXPECT_EQ(s.output().substr(prompt + std::string(about_prompt).size()),
              std::string(clear_sequence) + menu_title +
                  "\r\n\r\n1. Start gry! \r\n2. Wyjscie z gry! \r\n3. O grze \r\n2\r\nGra zostanie wylaczona! \r\n");
    EXPECT_TRUE(line_mode_and_echo(s.mode()));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWaitAhead,
                         ::testing::Values(AheadKey{"letter", "x"}, AheadKey{"arrow", "\x1b[A"},
                                           AheadKey{"utf8", "\xc5\xbc"}),
                         NAMED_BY(p.name));

TEST(Job, CtrlZAtTheKeyWaitGivesTheShellItsModeAndFgTakesItBack) {
    PtySession s(SZKOLNE_BINARY, {.as_job = true});
    ASSERT_TRUE(s.expect("3. O grze \r\n", 3s));
    const pid_t game = s.foreground();
    ASSERT_GT(game, 0);
    s.send("3\n");
    ASSERT_TRUE(s.expect(about_prompt, 15s));
    EXPECT_FALSE(line_mode_and_echo(s.mode()));

    s.send("\x1a");  // Ctrl+Z: the terminal stops the foreground job
    ASSERT_TRUE(s.await_line_mode(true, 2s)) << "the shell did not get line mode and echo back";
    const auto until = PtySession::Clock::now() + 2s;
    while (!PtySession::stopped(game) && PtySession::Clock::now() < until) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(PtySession::stopped(game));

    ::kill(game, SIGCONT);  // as `fg` does
    ASSERT_TRUE(s.await_line_mode(false, 2s)) << "the game's mode did not come back";
    const std::size_t before = s.output().size();
    s.send("q");  // one key, no Enter
    ASSERT_TRUE(s.expect(menu_title, 2s, before));
    EXPECT_EQ(s.output().find('q', before), std::string::npos) << "the key was echoed";
    EXPECT_EQ(s.leave(5s), 0);
    EXPECT_TRUE(line_mode_and_echo(s.mode()));
}

// `szkolne-rpg &`, then `fg`: the game waits stopped until it is in the
// foreground, then takes the terminal, so what is typed shows once.
TEST(Job, StartedInTheBackgroundTakesTheTerminalAtFg) {
    PtySession s(SZKOLNE_BINARY, {.as_job = true, .fg_after_ms = 400});
    ASSERT_TRUE(s.expect("3. O grze \r\n", 5s));
    ASSERT_TRUE(s.await_line_mode(false, 2s)) << "the game never took the terminal";
    const std::size_t menu_end = s.output().size();
    s.send("2\n");
    ASSERT_TRUE(s.expect("Gra zostanie wylaczona! ", 5s, menu_end));
    EXPECT_EQ(s.output().substr(menu_end, s.output().find("Gra zostanie") - menu_end), "2\r\n");
    const auto status = s.wait_exit(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(line_mode_and_echo(s.mode()));
}

// Typed at a 20-column screen: 25 letters wrap onto a second row, and the
// sixth Backspace crosses back over the edge, to column 20 of the row above.
const std::string typed_past_the_edge = std::string(25, 'a') + std::string(6, '\x7f');
const std::string erased_across_the_edge = "\x1b[1A\x1b[20G\x1b[K";

// Ctrl+Z, a resize while stopped (the shell has the terminal: the game hears
// no SIGWINCH), then fg: the game lays out what it shows for the new width.
TEST(Job, AResizeWhileStoppedIsSeenAfterFg) {
    PtySession s(SZKOLNE_BINARY, {.cols = 80, .as_job = true, .job_control = true});
    ASSERT_TRUE(s.expect("3. O grze \r\n", 3s));
    const pid_t game = s.foreground();
    ASSERT_TRUE(s.await_line_mode(false, 2s));
    s.send("\x1a");
    ASSERT_TRUE(s.await_line_mode(true, 2s));
    const auto until = PtySession::Clock::now() + 2s;
    while (!PtySession::stopped(game) && PtySession::Clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(PtySession::stopped(game));
    // The shell takes the terminal once it hears of the stop, a moment later:
    // the resize must come after, so that it is the shell's and not the job's.
    while (s.foreground() == game && PtySession::Clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_NE(s.foreground(), game);
    s.resize(20);
    s.fg();
    ASSERT_TRUE(s.await_line_mode(false, 2s));
    const std::size_t before = s.output().size();
    s.send(typed_past_the_edge);
    ASSERT_TRUE(s.expect(erased_across_the_edge, 3s, before)) << s.output().substr(before);
    s.send("\x15");  // Ctrl+U
    EXPECT_EQ(s.leave(5s), 0);
}

// With the transcript piped away, the echo on the terminal is still laid out
// for the terminal's width, so Backspace across a wrapped line leaves nothing behind.
TEST(OffTheScreen, TheEchoOnTheTerminalWrapsAtItsWidth) {
    PtySession s(SZKOLNE_BINARY, {.stdout_is_pipe = true, .cols = 20});
    ASSERT_TRUE(s.await_line_mode(false, 3s));
    s.send(typed_past_the_edge);
    ASSERT_TRUE(s.expect(erased_across_the_edge, 3s)) << s.output();
    s.send("\x15" "2\n");
    ASSERT_TRUE(s.wait_exit(10s));
    s.read_then_close_stdout(1 << 20, 2s);
}

TEST(OffTheScreen, OutputToAPipeHasNoClearsAndTheEchoStaysOnTheTerminal) {
    PtySession s(SZKOLNE_BINARY, {.stdout_is_pipe = true});
    ASSERT_TRUE(s.await_line_mode(false, 3s));  // typed before that, the terminal itself would echo
    s.send("3\nx2\n");
    ASSERT_TRUE(s.wait_exit(20s));
    s.read_then_close_stdout(1 << 20, 2s);
    const std::string& piped = s.piped_output();
    EXPECT_EQ(piped.find('\x1b'), std::string::npos) << "escape codes in a transcript";
    EXPECT_EQ(piped.rfind(menu_title, 0), 0u);
    EXPECT_NE(piped.find(std::string(about_prompt) + menu_title), std::string::npos);
    EXPECT_EQ(piped.substr(piped.size() - 25), "Gra zostanie wylaczona! \n");
    // What the player typed was shown on the terminal, not written into the transcript.
    EXPECT_EQ(s.output(), "3\r\n2\r\n");
}

// A folder of the test's own for the record and the settings, removed at the end.
struct OwnHome {
    std::string path;
    OwnHome() {
        std::string tmpl = "/tmp/szkolne-settings-XXXXXX";
        path = ::mkdtemp(tmpl.data());
    }
    ~OwnHome() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string settings() const { return path + "/szkolne-rpg/ustawienia.txt"; }
};

// Starts a game from the menu up to the entrance scene's first `lines`
// lines; the offset where the location line ends.
std::size_t play_into_the_entrance(PtySession& s, std::size_t lines) {
    EXPECT_TRUE(s.expect("3. O grze \r\n", 5s));
    s.send("1\n");
    EXPECT_TRUE(s.expect("3. Biolchem\r\n", 5s));
    s.send("1\n");
    EXPECT_TRUE(s.expect(std::string(entrance[lines - 1]) + "\r\n", 20s));
    return s.output().find("Glowne wejscie\r\n") + std::string("Glowne wejscie\r\n").size();
}

// How far a line may come from its moment: less than half a letter, so a
// line written a letter early or late, or at its start, fails. The pacer's
// precision is the benchmark's to measure: here a busy machine can delay
// one write by a few milliseconds.
constexpr auto line_slack = 25ms;

// --whole-lines: each story line comes in one write, n x 50 ms after the
// line before it (n its letters), and the setting is kept for the next run.
TEST(WholeLines, EachLineComesWholeWhenItsLastLetterIsDueAndIsRemembered) {
    OwnHome home;
    {
        PtySession s(SZKOLNE_BINARY, {.args = {"--whole-lines"}, .state_home = home.path});
        std::size_t end = play_into_the_entrance(s, 2);
        for (int i = 0; i < 2; ++i) {
            const std::size_t begin = end;
            const std::string line = std::string(entrance[i]) + "\r\n";
            ASSERT_EQ(s.output().compare(begin, line.size(), line), 0) << s.output().substr(begin);
            end = begin + line.size();
            EXPECT_EQ(s.arrival(begin), s.arrival(end - 1)) << "not in one write: " << entrance[i];
            const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(s.arrival(end - 1) - s.arrival(begin - 1));
            const auto due = std::chrono::milliseconds(50 * std::string(entrance[i]).size());
            EXPECT_LE(std::chrono::abs(gap - due), line_slack) << "line " << i << " came " << gap.count() << " us after the last";
        }
    }
    std::ifstream kept(home.settings());
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "szkolne-rpg-ustawienia=1\nspeed=normal\nwhole_lines=1\n");

    PtySession again(SZKOLNE_BINARY, {.args = {"--new"}, .state_home = home.path});  // no setting asked for: the kept one
    const std::size_t begin = play_into_the_entrance(again, 1);
    EXPECT_EQ(again.arrival(begin), again.arrival(begin + std::string(entrance[0]).size()));
}

// A damaged settings file: one line, and the game types as it always did.
TEST(WholeLines, ADamagedSettingsFileIsSaidOnceAndTheDefaultsHold) {
    OwnHome home;
    std::system(("mkdir -p '" + home.path + "/szkolne-rpg'").c_str());
    std::ofstream(home.settings()) << "whole_lines=yes please\n";
    PtySession s(SZKOLNE_BINARY, {.state_home = home.path});
    ASSERT_TRUE(s.expect(
        "Plik ustawien jest uszkodzony (to nie sa ustawienia tej wersji); obowiazuja domyslne.\r\n", 5s));
    ASSERT_TRUE(s.expect("3. O grze \r\n", 5s));
    s.send("1\n");
    ASSERT_TRUE(s.expect("3. Biolchem\r\n", 5s));
    s.send("1\n");
    ASSERT_TRUE(s.expect("Wchodzisz do", 5s));
    const std::size_t w = s.output().find("Wchodzisz do");
    EXPECT_LT(s.arrival(w), s.arrival(w + 11)) << "typed at once, not letter by letter";
    EXPECT_EQ(s.output().find("Plik ustawien"), s.output().rfind("Plik ustawien")) << "said more than once";
}

struct CommandCase {
    std::vector<std::string> args;
    int status;
    const char* stdout_has;  // nullptr: nothing on standard output
    const char* stderr_has;  // nullptr: nothing on standard error
    const char* lang = "C";  // the player's LANG
};

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, AnswersWithoutStartingTheGame) {
    const CommandCase& c = GetParam();
    PtySession s(SZKOLNE_BINARY, {.stdout_is_pipe = true, .args = c.args, .lang = c.lang});
    const auto status = s.wait_exit(3s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), c.status);
    s.read_then_close_stdout(1 << 20, 1s);
    const std::string& out = s.piped_output();
    const std::string& err = s.output();  // standard error is the terminal
    if (c.stdout_has) {
        EXPECT_NE(out.find(c.stdout_has), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, "");
    }
    if (c.stderr_has) {
        EXPECT_NE(err.find(c.stderr_has), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "one line, and the hint";
    } else {
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find(menu_title), std::string::npos);
    EXPECT_TRUE(line_mode_and_echo(s.mode())) << "the terminal was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Args, CommandLine,
    ::testing::Values(CommandCase{{"--help"}, 0, "Usage: szkolne-rpg [--new] [--speed=SPEED] [--whole-lines | --no-whole-lines]\n", nullptr},
                      CommandCase{{"-h"}, 0, "Exit status:\n", nullptr},
                      CommandCase{{"--version"}, 0, "szkolne-rpg 1.", nullptr},
                      CommandCase{{"--bogus"}, 2, nullptr, "szkolne-rpg: unknown argument '--bogus'\r\n"},
                      CommandCase{{"--help", "extra"}, 2, nullptr, "unknown argument 'extra'"},
                      CommandCase{{""}, 2, nullptr, "unknown argument ''"},
                      // In Polish by the player's language, with diacritics where the character set has them.
                      CommandCase{{"--help"}, 0, "U\u017cycie: szkolne-rpg [--new]", nullptr, "pl_PL.UTF-8"},
                      CommandCase{{"--help"}, 0, "Uzycie: szkolne-rpg [--new]", nullptr, "pl_PL"},
                      CommandCase{{"--help"}, 0, "Uzycie: szkolne-rpg [--new]", nullptr, "pl_PL.ISO-8859-2"},
                      CommandCase{{"--bogus"}, 2, nullptr, "szkolne-rpg: nieznany argument '--bogus'\r\nWi\u0119cej",
                                  "pl_PL.utf8"}),
    NAMED_BY((p.args.back().empty() ? std::string("empty") : p.args.back()) + "_" + p.lang));

}  // namespace
}  // namespace szkolne::test
