// The main menu, the about screen and the class selection.
#include <gtest/gtest.h>

#include "param_names.hpp"
#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

// Compared for equality, so the blanks before the line breaks count. The leading clear is not part
// of this text and is checked separately.
const std::string menu_screen =
    "Witaj w grze RPG dziejacej sie w naszej szkole!\n\n1. Start gry! \n2. Wyjscie z gry! \n3. O grze \n";

// One row: the typed input, the activity that a single menu step must return, the text written
// after the choices, and the pauses in milliseconds, in order.
struct MenuCase {
    const char* input;
    Activity next;
    const char* after_menu;  // what the menu writes after its screen
    std::vector<int> pauses;
};

class MenuChoice : public ::testing::TestWithParam<MenuCase> {};

// Only one step is run, so a refused choice shows up as the menu handing over to itself, not as a
// second screen in the output.
TEST_P(MenuChoice, WritesAndHandsOver) {
    const MenuCase& c = GetParam();
    Play p(c.input);
    EXPECT_EQ(p.once(Activity::menu), c.next);
    // The transcript spells a clear as seven characters; finding them at the very start means
    // nothing was written before the screen was wiped.
    EXPECT_EQ(p.con.transcript().substr(0, 7), "{clear}");
    EXPECT_EQ(p.con.screen(), menu_screen + c.after_menu);
    EXPECT_EQ(p.pauses(), c.pauses);
}

// 4294967297 is 2^32 + 1: cut down to 32 bits it would be 1 and start the game, so the row holds
// that it is refused like 0 or 4. Choice 3 has its own test below.
INSTANTIATE_TEST_SUITE_P(Table, MenuChoice,
                         ::testing::Values(MenuCase{"1\n", Activity::klasa, "", {}},
                                           MenuCase{"2\n", Activity::quit, "Gra zostanie wylaczona! \n", {1500}},
                                           MenuCase{"0\n", Activity::menu, "Nie ma takiej opcji!\n", {1500}},
                                           MenuCase{"4\n", Activity::menu, "Nie ma takiej opcji!\n", {1500}},
                                           MenuCase{"-1\n", Activity::menu, "Nie ma takiej opcji!\n", {1500}},
                                           MenuCase{"jeden\n", Activity::menu, "Nie ma takiej opcji!\n", {1500}},
                                           MenuCase{"4294967297\n", Activity::menu, "Nie ma takiej opcji!\n", {1500}}),
                         NAMED_BY(p.input));

TEST(Menu, ExitEndsTheProcessWithStatusZeroAfterTheFarewell) {
    Play p("2\n");
    p.from();
    EXPECT_EQ(p.status, 0);
    ASSERT_FALSE(p.con.events().empty());
    // The farewell stays 1.5 s, then only ends its line for the shell's prompt.
    const auto& ev = p.con.events();
    // The indexes below count back from the end in unsigned arithmetic, so a shorter list must
    // stop the test here.
    ASSERT_GE(ev.size(), 3u);
    // The farewell and its line break are two events with the pause between them, which the joined
    // screen text in the table above cannot show.
    EXPECT_EQ(ev[ev.size() - 3].text, "Gra zostanie wylaczona! ");
    EXPECT_EQ(ev[ev.size() - 2].kind, Kind::pause);
    EXPECT_EQ(ev[ev.size() - 2].ms, 1500);
    EXPECT_EQ(ev.back().text, "\n");
}

TEST(Menu, InvalidNumbersShowTheMenuAgainAndTheLineIsDropped) {
    Play p("abc 2\n0\n2\n");  // the 2 after abc is dropped with its line
    p.from();
    EXPECT_EQ(p.status, 0);
    // One clear for each menu shown: after the start, after "abc 2" and after 0. Were the 2 behind
    // abc kept, the second menu would take it and quit, leaving two clears and one refusal.
    EXPECT_EQ(p.count(Kind::clear), 3u);
    EXPECT_EQ(occurrences(p.con.output(), "Nie ma takiej opcji!\n"), 2u);
}

// The input ends at once, after blank lines only, or at the class selection. No pause may occur,
// since a refusal would bring its 1500 ms with it.
TEST(Menu, EndOfInputEndsTheGameOnAFreshLine) {
    for (const char* input : {"", "\n  \n", "1\n"}) {
        Play p(input);
        p.from();
        EXPECT_EQ(p.status, 0) << input;
        EXPECT_EQ(p.con.output().back(), '\n') << input;
        EXPECT_EQ(p.count(Kind::pause), 0u) << input;
    }
}

TEST(About, SixLinesEachHeldThenOneKeyBackToTheMenu) {
    Play p("3\n2\n");
    p.from();
    const auto& ev = p.con.events();
    // Six lines, each followed by its 1.5 s pause, before the prompt appears.
    std::vector<std::pair<std::size_t, std::int64_t>> prompt;
    int lines_before_prompt = 0, pauses_between = 0;
    // Set by the first number read, the menu's own 3, so the menu's text is not counted among the
    // six lines.
    bool in_about = false;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        // The prompt has to be matched before the general write branch, or it would count as a
        // seventh line.
        if (ev[i].kind == Kind::number && !in_about)
            in_about = true;
        else if (in_about && ev[i].kind == Kind::write && ev[i].text == "Kliknij enter, by wrocic do menu: ") {
            prompt.emplace_back(i, ev[i].at);
            EXPECT_EQ(ev[i + 1].kind, Kind::key);
            EXPECT_EQ(ev[i + 2].kind, Kind::clear);  // the menu again
            break;
        } else if (in_about && ev[i].kind == Kind::write) {
            ++lines_before_prompt;
            EXPECT_EQ(ev[i].text.back(), '\n');
            ASSERT_EQ(ev[i + 1].kind, Kind::pause);
            EXPECT_EQ(ev[i + 1].ms, 1500);
        } else if (in_about && ev[i].kind == Kind::pause) {
            ++pauses_between;
        }
    }
    // Empty if the prompt never came, in which case reading its time below would be out of range.
    ASSERT_EQ(prompt.size(), 1u);
    EXPECT_EQ(lines_before_prompt, 6);
    EXPECT_EQ(pauses_between, 6);
    // Six pauses of 1500 ms make 9000, counted from the start of the run.
    EXPECT_EQ(prompt[0].second, 9000);  // nothing else takes time before it
    // The key wait left the buffered "2" for the menu, which then exits.
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.count(Kind::key), 1u);
}

struct ClassCase {
    const char* input;
    int hp, dmg;
};

class ClassChoice : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassChoice, SetsHealthAndDamageOnly) {
    const ClassCase& c = GetParam();
    Play p(c.input);
    // A game already played: level, experience, place and flags must survive.
    State& st = p.g.st;
    // Each value differs from what the rows expect, so health must be set and not added to: the
    // first class gives 30, not 27.
    st.hp = -3;
    st.dmg = 10;
    st.lvl = 3;
    st.exp = 50;
    st.x = 3;
    st.y = 2;
    st.walka1 = st.walka7 = st.wejsciex = false;
    ASSERT_EQ(p.once(Activity::klasa), Activity::gra);
    EXPECT_EQ(st.hp, c.hp);
    EXPECT_EQ(st.dmg, c.dmg);
    EXPECT_EQ(st.lvl, 3);
    EXPECT_EQ(st.exp, 50.0f);
    EXPECT_EQ(st.x, 3);
    EXPECT_EQ(st.y, 2);
    EXPECT_FALSE(st.walka1 || st.walka7 || st.wejsciex);
    // The flags not cleared above must still be set, so a class choice that reset or cleared all
    // of them would fail one of these two checks.
    EXPECT_TRUE(st.walka2 && st.walka3 && st.walka4 && st.walka5 && st.walka6);
    EXPECT_EQ(p.con.screen(), "Wybierz klase postaci! \n\n1. Matfiz\n2. Human\n3. Biolchem\n");
}

INSTANTIATE_TEST_SUITE_P(Table, ClassChoice,
                         ::testing::Values(ClassCase{"1\n", 30, 6}, ClassCase{"2\n", 20, 5}, ClassCase{"3\n", 25, 5}),
                         NAMED_BY(p.input));

TEST(ClassChoice, InvalidNumbersAskAgain) {
    for (const char* input : {"0\n", "4\n", "-2\n", "Matfiz\n", "3000000000\n"}) {
        Play p(input);
        EXPECT_EQ(p.once(Activity::klasa), Activity::klasa) << input;
        // Health is still 0 as no class has been taken; a refused answer must leave it so.
        EXPECT_EQ(p.g.st.hp, 0) << input;
        // The refusal is 20 characters long with its line break, so this compares just the end of
        // the screen.
        EXPECT_EQ(p.con.screen().substr(p.con.screen().size() - 20), "Nie ma takiej klasy\n") << input;
        EXPECT_EQ(p.pauses(), std::vector<int>{1500}) << input;
    }
}

}  // namespace
}  // namespace szkolne::test
