// Whole plays in virtual time: every boss on the map, won or lost, and the levels on the way.
#include <gtest/gtest.h>

#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

// The first line written after each clear: the screens the player saw, in order.
std::vector<std::string> screens(const ScriptedConsole& con) {
    std::vector<std::string> out;
    bool collecting = false;
    for (const auto& e : con.events()) {
        if (e.kind == Kind::clear) {
            out.emplace_back();
            collecting = true;
        } else if (e.kind == Kind::write && collecting) {
            const auto nl = e.text.find('\n');
            out.back() += e.text.substr(0, nl);
            collecting = nl == std::string::npos;
        }
    }
    return out;
}

TEST(Route, FromTheMenuThroughAllSevenBossesToTheOpenBlock) {
    Play p(
        "1\n1\n"
        "NORTH\n"              // Korytarz: won
        "WEST\n"               // Blok D: lost, back to the menu
        "1\n1\n"               // a new start at Blok D, its boss already met
        "NORTH\n"              // Blok C: won (second victory: a level after this turn)
        "EAST\n"               // Orlik: won
        "EAST\n"               // Blok B: lost
        "1\n2\n"               // Human this time
        "SOUTH\n"              // Aula: won
        "WEST\nWEST\nSOUTH\n"  // past Korytarz and Blok D to Blok E: won
        "EAST\nEAST\n"         // the entrance, then Blok A, which opens
        "2\n"                  // the green pill
        "2\n");                // and leave at the menu
    rig_duels(p, {"Blok D", "Blok B"});
    p.from();
    EXPECT_EQ(p.status, 0);

    const std::vector<std::string> expected = {
        "Witaj w grze RPG dziejacej sie w naszej szkole!",
        "Wybierz klase postaci! ",
        "Glowne wejscie",
        " >> Twoja pozycja na mapie: X:2Y:1 <<",  // the entrance clears its own text
        "Korytarz",
        "",
        "Korytarz",  // scene, duel, the turn after it
        "Blok D",
        "",
        "Witaj w grze RPG dziejacej sie w naszej szkole!",
        "Wybierz klase postaci! ",
        "Blok D",
        "Blok C",
        "",
        "Blok C",
        "Orlik",
        "",
        "Orlik",
        "Blok B",
        "",
        "Witaj w grze RPG dziejacej sie w naszej szkole!",
        "Wybierz klase postaci! ",
        "Blok B",
        "Aula",
        "",
        "Aula",
        "Korytarz",
        "Blok D",
        "Blok E",
        "",
        "Blok E",
        "Glowne wejscie",
        "Blok A",
        "Postac wyswietlana przez projektor znika... i wlacza sie przerazajaca muzyka.",
        "Witaj w grze RPG dziejacej sie w naszej szkole!"};
    EXPECT_EQ(screens(p.con), expected);

    const State& st = p.g.st;
    EXPECT_TRUE(st.all_met(7));
    EXPECT_FALSE(st.wejsciex);
    EXPECT_EQ(st.x, 3);
    EXPECT_EQ(st.y, 1);
    // Levels after the victories at Blok C and Aula; the last one left 50.
    EXPECT_EQ(st.lvl, 3);
    EXPECT_EQ(st.exp, 50.0f);
    EXPECT_EQ(st.hp, 20 + 8);  // Human, one level since choosing it, no blow taken in wins
    EXPECT_EQ(st.dmg, 5 + 2);
    EXPECT_EQ(st.odpowiedz, 2);

    // Each of the seven scenes typed once; two duels lost.
    EXPECT_EQ(occurrences(p.con.output(), "Rozpoczyna sie pojedynek!"), 7u);
    EXPECT_EQ(occurrences(p.con.output(), "Niestety poleglec w walce :("), 2u);
    EXPECT_EQ(occurrences(p.con.output(), "Gratulacje! Pokonales bosa"), 5u);
}

TEST(Route, TheLevelComesAtTheEndOfTheTurnAfterTheSecondVictory) {
    Play p("1\n1\nNORTH\nWEST\nNORTH\nREF\n");
    rig_duels(p, {});
    p.from();
    const std::string out = p.con.output();
    // After Korytarz: 50/100; after Blok D: 100/100 at level 1, then level 2.
    const auto first = out.find(
        "Korytarz\nZ tym bosem juz wygrales!\n >> Twoja pozycja na mapie: X:2Y:2 <<\n"
        " >> ZDROWIE: 30 || OBRAZENIA: 6 || Poziom: 1 || Doswiadczenie: 50/100 <<\n");
    const auto second = out.find(
        "Blok D\nZ tym bosem juz wygrales!\n >> Twoja pozycja na mapie: X:1Y:2 <<\n"
        " >> ZDROWIE: 30 || OBRAZENIA: 6 || Poziom: 1 || Doswiadczenie: 100/100 <<\n");
    const auto duel = out.find(" >> ZDROWIE GRACZA: 38 || OBRAZENIA: 8 || Poziom: 2 || Doswiadczenie: 0/100 <<\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_NE(duel, std::string::npos);  // Blok C's duel, on the turn after the level
    EXPECT_LT(first, second);
    EXPECT_LT(second, duel);
}

TEST(Route, ALostDuelStillCountsAndANewStartKeepsThePlace) {
    Play p("1\n3\nWEST\n1\n1\nREF\n");
    rig_duels(p, {"Blok E"});
    p.from();
    const State& st = p.g.st;
    EXPECT_FALSE(st.walka2);
    EXPECT_EQ(st.x, 1);
    EXPECT_EQ(st.y, 1);
    EXPECT_EQ(st.hp, 30);  // the new class, full health
    EXPECT_TRUE(
        p.con.output().ends_with("Blok E\nZ tym bosem juz wygrales!\n >> Twoja pozycja na mapie: X:1Y:1 <<\n"
                                 " >> ZDROWIE: 30 || OBRAZENIA: 6 || Poziom: 1 || Doswiadczenie: 0/100 <<\n"
                                 "Gdzie chcesz isc?\n\n"));
    EXPECT_EQ(occurrences(p.con.output(), "Nie ma takiego polecenia!"), 1u);
}

}  // namespace
}  // namespace szkolne::test
