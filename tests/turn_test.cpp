// Turns on the school map: location, status lines, direction words, level check.
#include <gtest/gtest.h>

#include "param_names.hpp"
#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

// Builds the expected lines from the state as it is at the call, so a test must call it before a
// turn that moves the player or raises a level.
std::string status_lines(const State& st) {
    return " >> Twoja pozycja na mapie: X:" + std::to_string(st.x) + "Y:" + std::to_string(st.y) + " <<\n" +
           " >> ZDROWIE: " + std::to_string(st.hp) + " || OBRAZENIA: " + std::to_string(st.dmg) +
           " || Poziom: " + std::to_string(st.lvl) + " || Doswiadczenie: " + num(st.exp) + "/100 <<\n";
}

// A game past its entrance scene, with a Matfiz player and every boss met.
Play met_everyone(std::string input) {
    // The player stays on the starting square, X:2 Y:1, unless a test moves it.
    Play p(std::move(input));
    State& st = p.g.st;
    st.hp = 30;
    st.dmg = 6;
    // A cleared flag means the scene or boss has been met. With all seven walka flags down Blok A
    // is open, so a test that needs it locked, or a boss pending, raises one again.
    st.wejsciex = st.walka1 = st.walka2 = st.walka3 = st.walka4 = st.walka5 = st.walka6 = st.walka7 = false;
    return p;
}

// Uses a plain Play because met_everyone would clear wejsciex and skip the scene. The one scripted
// word answers the prompt that follows the scene within the same turn.
TEST(Turn, TheFirstTurnPlaysTheEntranceThenShowsTheStatusOnAClearedScreen) {
    Play p("WEST\n");
    p.g.st.hp = 30;
    p.g.st.dmg = 6;
    ASSERT_EQ(p.once(Activity::gra), Activity::gra);
    // The entrance scene cleared the name away; only status and prompt remain.
    EXPECT_EQ(p.con.screen(),
              " >> Twoja pozycja na mapie: X:2Y:1 <<\n"
              " >> ZDROWIE: 30 || OBRAZENIA: 6 || Poziom: 1 || Doswiadczenie: 0/100 <<\n"
              "Gdzie chcesz isc?\n");
    // The 25 characters are 7 for the clear, 15 for the place name with its line end, and 3 that
    // open the scene, so the name is written before the story starts.
    EXPECT_EQ(p.con.transcript().substr(0, 25), "{clear}Glowne wejscie\n{~W");
    EXPECT_FALSE(p.g.st.wejsciex);
}

TEST(Turn, StatusLinesShowExperienceAsWholeNumbers) {
    for (float exp : {0.0f, 50.0f, 100.0f}) {
        Play p = met_everyone("SOUTH\n");
        p.g.st.exp = exp;
        p.g.st.lvl = 4;
        p.g.st.hp = -2;
        // Taken before the turn runs: SOUTH then changes y to 0, and at 100 experience the level
        // check would change the rest too.
        const std::string expected = "Glowne wejscie\n" + status_lines(p.g.st) + "Gdzie chcesz isc?\n";
        p.once(Activity::gra);
        EXPECT_EQ(p.con.screen(), expected);
    }
}

struct MoveCase {
    int x, y;
    const char* words;
    int to_x, to_y;
    const char* next_screen_starts;  // the following turn's first lines
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

// Two turns are run: the first reads the direction and moves, the second draws the new square. REF
// is there to answer the second turn's prompt without moving again.
TEST_P(Moves, StepOneSquareAndShowWhatIsThere) {
    const MoveCase& c = GetParam();
    Play p = met_everyone(std::string(c.words) + "REF\n");
    p.g.st.x = c.x;
    p.g.st.y = c.y;
    p.g.st.walka4 = true;  // Blok C still waits: Blok A stays locked
    ASSERT_EQ(p.once(Activity::gra), Activity::gra);
    EXPECT_EQ(p.g.st.x, c.to_x);
    EXPECT_EQ(p.g.st.y, c.to_y);
    // The event count marks where the first turn ends, so only text written after the move is
    // compared.
    const std::size_t before = p.con.events().size();
    p.once(Activity::gra);
    std::string next;
    for (std::size_t i = before; i < p.con.events().size(); ++i)
        if (p.con.events()[i].kind == Kind::write) next += p.con.events()[i].text;
    EXPECT_EQ(next.substr(0, std::string(c.next_screen_starts).size()), c.next_screen_starts);
}

// NORTH and EAST add one to y and x, SOUTH and WEST take one away. Named squares run from 1 to 3
// on both axes, but stepping off is allowed and goes on counting, as from 2,0 to 2,-1, and a step
// from 4,3 leads back to Blok B.
INSTANTIATE_TEST_SUITE_P(
    Table, Moves,
    ::testing::Values(MoveCase{2, 1, "NORTH\n", 2, 2, "Korytarz\nZ tym bosem juz wygrales!\n >> "},
                      MoveCase{2, 1, "WEST\n", 1, 1, "Blok E\nZ tym bosem juz wygrales!\n"},
                      MoveCase{2, 1, "EAST\n", 3, 1,
                               "Blok A\nMusisz pokonac reszte przeciwnikow, by zmierzyc sie z tym bosem!!!\n"
                               " >> Twoja pozycja na mapie: X:3Y:1 <<\n"},
                      MoveCase{2, 2, "SOUTH\n", 2, 1, "Glowne wejscie\n >> "},
                      MoveCase{
                          2, 1, "SOUTH\n", 2, 0,
                          "Tam nic nie ma!\nWroc do poprzedniej lokacji!\n >> Twoja pozycja na mapie: X:2Y:0 <<\n"},
                      MoveCase{2, 0, "SOUTH\n", 2, -1, "Tam nic nie ma!\n"},
                      MoveCase{1, 2, "WEST\n", 0, 2, "Tam nic nie ma!\n"},
                      MoveCase{3, 3, "NORTH\n", 3, 4, "Tam nic nie ma!\n"},
                      MoveCase{4, 3, "WEST\n", 3, 3, "Blok B\nZ tym bosem juz wygrales!\n"},
                      MoveCase{2, 3, "WEST\n", 1, 3, "Blok C\n"}),
    NAMED_BY("from_" + std::to_string(p.x) + "_" + std::to_string(p.y) + "_" + p.words));

// Words match whole and in capitals only. REF takes the same path as a mistyped word, message and
// pause included.
TEST(Turn, UnknownWordsRedrawTheSameTurnWithoutMovingOrLevelling) {
    for (const char* word : {"north", "NORTHX", "REF", "N", "EAST,", "\x1b[A"}) {
        Play p = met_everyone(std::string(word) + "\n");
        p.g.st.exp = 100;  // a level would be due if the level check ran
        EXPECT_EQ(p.once(Activity::gra), Activity::gra) << word;
        EXPECT_EQ(p.g.st.x, 2) << word;
        EXPECT_EQ(p.g.st.y, 1) << word;
        EXPECT_EQ(p.g.st.lvl, 1) << word;
        EXPECT_EQ(p.g.st.ruch, word);
        const std::string screen = p.con.screen();
        // 44 is the length of the two last lines with their line ends, 18 for the prompt and 26
        // for the refusal.
        EXPECT_EQ(screen.substr(screen.size() - 44), "Gdzie chcesz isc?\nNie ma takiego polecenia!\n") << word;
        EXPECT_EQ(p.pauses(), std::vector<int>{1500}) << word;
    }
}

// Input is read by word, not by line: EAST stays waiting after NORTH is taken and answers the next
// turn's prompt, giving 2,1 to 2,2 to 3,2.
TEST(Turn, TwoWordsOnOneLineFeedTwoTurns) {
    Play p = met_everyone("NORTH EAST\n");
    p.from(Activity::gra);
    EXPECT_EQ(p.g.st.x, 3);
    EXPECT_EQ(p.g.st.y, 2);
    const std::string t = p.con.transcript();
    EXPECT_NE(t.find("{in NORTH}{clear}Korytarz\nZ tym bosem juz wygrales!\n"), std::string::npos);
    EXPECT_NE(t.find("{in EAST}{clear}Aula\n"), std::string::npos);
}

TEST(Turn, BlokAOpensOnlyWhenEveryBossIsMet) {
    // The entrance flag plays no part in the test.
    for (bool entrance_seen : {false, true}) {
        // With no input scripted, the handover has to come before the turn would ask for a
        // direction.
        Play p = met_everyone("");
        p.g.st.wejsciex = !entrance_seen;
        p.g.st.x = 3;
        EXPECT_EQ(p.once(Activity::gra), Activity::ermold);
        EXPECT_EQ(p.con.transcript(), "{clear}Blok A\n");
    }
    // Each flag is raised alone in turn, so a check that forgot one boss would open Blok A and
    // fail here.
    bool State::*flags[] = {&State::walka1, &State::walka2, &State::walka3, &State::walka4,
                            &State::walka5, &State::walka6, &State::walka7};
    for (auto flag : flags) {
        Play p = met_everyone("NORTH\n");
        p.g.st.x = 3;
        p.g.st.*flag = true;
        EXPECT_EQ(p.once(Activity::gra), Activity::gra);
        EXPECT_EQ(occurrences(p.con.output(), "Gdzie chcesz isc?"), 1u);
        EXPECT_NE(p.con.output().find("Blok A\nMusisz pokonac"), std::string::npos);
    }
}

// The flag falls when the scene hands over, before the duel is decided, so it records a boss met
// rather than a boss beaten.
TEST(Turn, APendingBossPlaysItsSceneAndHandsOverToTheDuel) {
    Play p = met_everyone("");
    p.g.st.walka1 = true;
    p.g.st.y = 2;
    EXPECT_EQ(p.once(Activity::gra), Activity::fight);
    EXPECT_FALSE(p.g.st.walka1);
    EXPECT_EQ(p.con.output().find("Gdzie chcesz isc?"), std::string::npos);
}

// The first field is the experience going in, the others are the state expected after one move.
struct LevelCase {
    float exp;
    int lvl, hp, dmg;
    float exp_after;
};

class LevelCheck : public ::testing::TestWithParam<LevelCase> {};

// The check follows a valid move. From level 1, 30 health and 6 damage, 100 points give level 2,
// 38 and 8 with experience back at 0; 150 gives the same, and the extra 50 are lost.
TEST_P(LevelCheck, AtMostOneLevelAndNoCarryOver) {
    const LevelCase& c = GetParam();
    Play p = met_everyone("NORTH\n");
    p.g.st.exp = c.exp;
    p.once(Activity::gra);
    EXPECT_EQ(p.g.st.lvl, c.lvl);
    EXPECT_EQ(p.g.st.hp, c.hp);
    EXPECT_EQ(p.g.st.dmg, c.dmg);
    EXPECT_EQ(p.g.st.exp, c.exp_after);
    // The status lines of that turn were written before the check.
    EXPECT_NE(p.con.output().find("Poziom: 1 || Doswiadczenie: " + num(c.exp) + "/100"), std::string::npos);
}

// 99.5 shows that nothing is rounded up to the threshold. Its test name is cut to exp_99, which
// still differs from exp_100, as names in a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Table, LevelCheck,
                         ::testing::Values(LevelCase{0, 1, 30, 6, 0}, LevelCase{50, 1, 30, 6, 50},
                                           LevelCase{99.5f, 1, 30, 6, 99.5f}, LevelCase{100, 2, 38, 8, 0},
                                           LevelCase{150, 2, 38, 8, 0}),
                         NAMED_BY("exp_" + std::to_string(static_cast<int>(p.exp))));

}  // namespace
}  // namespace szkolne::test
