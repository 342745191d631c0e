// The duel on a scripted random sequence: who wins, how long, what is shown.
#include <gtest/gtest.h>

#include "param_names.hpp"
#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

// One scripted duel: the starting health and damage bounds, the draws to feed it, and the state
// expected when it hands over. The expected exchange count also fixes how many draws and pauses
// the test demands.
struct DuelCase {
    const char* name;
    // dmg and edmg are exclusive bounds: a blow is draw % bound, so 6 gives 0 to 5. edmg must not
    // be 0, because the test divides by it too.
    int hp, dmg, ehp, edmg;
    std::vector<std::uint32_t> randoms;  // player's draw first, in a cycle
    Activity next;
    int exchanges;
    // May be negative, since health is not clamped at zero.
    int hp_after, ehp_after;
};

class Duel : public ::testing::TestWithParam<DuelCase> {};

// Runs a single fight, then checks the final state, the draws used, the pauses and the health
// lines against the row of the table.
TEST_P(Duel, RunsToItsEndAndHandsOver) {
    const DuelCase& c = GetParam();
    Play p("", c.randoms);
    State& st = p.g.st;
    st.hp = c.hp;
    st.dmg = c.dmg;
    st.ehp = c.ehp;
    st.edmg = c.edmg;
    st.exp = 50;
    EXPECT_EQ(p.once(Activity::fight), c.next) << c.name;
    EXPECT_EQ(st.hp, c.hp_after) << c.name;
    EXPECT_EQ(st.ehp, c.ehp_after) << c.name;
    // fhp must still hold the health the duel began with, whatever the blows took from hp.
    EXPECT_EQ(st.fhp, c.hp) << c.name;
    EXPECT_EQ(st.exp, c.next == Activity::gra ? 100.0f : 50.0f) << c.name;
    // Two draws per exchange, even in the one that fells the boss: his answering blow is still
    // drawn and still counts.
    EXPECT_EQ(p.con.randoms_drawn(), static_cast<std::size_t>(2 * c.exchanges)) << c.name;

    // Pauses: the opening 1.5 s, two per exchange, then the outcome's own.
    std::vector<int> pauses{1500};
    for (int i = 0; i < c.exchanges; ++i) pauses.insert(pauses.end(), {1500, 1500});
    if (c.next == Activity::gra)
        pauses.insert(pauses.end(), {1000, 1000, 5000});
    else
        pauses.insert(pauses.end(), {1500, 1500});
    EXPECT_EQ(p.pauses(), pauses) << c.name;
    EXPECT_EQ(p.count(Kind::clear), 1u) << c.name;

    // Each exchange shows the health as it stood before its blows.
    const std::string out = p.con.output();
    // The expected health is worked out again here from the scripted draws, so the lines shown are
    // not checked against the game's own arithmetic.
    int hp = c.hp;
    std::size_t pos = 0;
    for (int i = 0; i < c.exchanges; ++i) {
        const std::string line = "\n >> ZDROWIE GRACZA: " + std::to_string(hp) +
                                 " || OBRAZENIA: " + std::to_string(c.dmg) +
                                 " || Poziom: 1 || Doswiadczenie: 50/100 <<\n";
        pos = out.find(line, pos);
        ASSERT_NE(pos, std::string::npos) << c.name << " exchange " << i;
        // The boss takes the odd draws, wrapping round the script: with {7, 4} and a bound of 3,
        // index 2i+1 always lands on 4, a blow of 1.
        const auto boss_hit =
            static_cast<int>(c.randoms[(2 * i + 1) % c.randoms.size()] % static_cast<unsigned>(c.edmg));
        hp -= boss_hit;
        // Steps past this match, so that an identical line, as after a blow of 0, has to be found
        // as a further occurrence.
        ++pos;
    }
}

// In "overkill" the player's 5 % 6 = 5 takes the boss from 3 to -2, yet his 2 % 3 = 2 still lands,
// leaving 28. "exact zero" pins that health of exactly 0 counts as fallen.
INSTANTIATE_TEST_SUITE_P(
    Table, Duel,
    ::testing::Values(DuelCase{"quick win", 30, 6, 5, 3, {5, 0}, Activity::gra, 1, 30, 0},
                      // 7 % 6 = 1 for the player, 4 % 3 = 1 for the boss: fifteen exchanges.
                      DuelCase{"long win", 30, 6, 15, 3, {7, 4}, Activity::gra, 15, 15, 0},
                      DuelCase{"overkill", 30, 6, 3, 3, {5, 2}, Activity::gra, 1, 28, -2},
                      DuelCase{"loss", 5, 6, 15, 3, {0, 2}, Activity::menu, 3, -1, 15},
                      // Both fall in the same exchange: the defeat test comes first.
                      DuelCase{"double knock-out", 1, 6, 1, 3, {1, 2}, Activity::menu, 1, -1, 0},
                      DuelCase{"exact zero", 2, 6, 2, 3, {2, 2}, Activity::menu, 1, 0, 0},
                      // Blows of 0 on both sides for a while, then the boss lands one.
                      DuelCase{"zero blows", 1, 6, 15, 2, {0, 0, 0, 0, 0, 0, 0, 1}, Activity::menu, 4, 0, 15}),
    NAMED_BY(p.name));

TEST(Duel, OneExchangeAsItAppears) {
    Play p("", {11, 7});  // 11 % 6 = 5, 7 % 3 = 1
    State& st = p.g.st;
    st.hp = 30;
    st.dmg = 6;
    st.ehp = 5;
    st.edmg = 3;
    p.con.line("a ty nie bedac gorszy, bronisz sie zaciecie");
    p.once(Activity::fight);
    const std::string slashes(65, '/');
    EXPECT_EQ(p.con.transcript(),
              "a ty nie bedac gorszy, bronisz sie zaciecie\n"
              "Rozpoczyna sie pojedynek!\n{pause 1500}{clear}"
              "\n >> ZDROWIE GRACZA: 30 || OBRAZENIA: 6 || Poziom: 1 || Doswiadczenie: 0/100 <<\n"
              " >> ZDROWIE PRZECIWNIKA: 5 || OBRAZENIA: 3 << \n\n"
              "\nGracz zadaje: 5\n{pause 1500}"
              "\nPrzeciwnik zadaje: 1\n{pause 1500}" +
                  slashes +
                  "\n{pause 1000}Gratulacje! Pokonales bosa, zostaniesz terez przeniesiony do gry\n{pause 1000}" +
                  slashes + "\n{pause 5000}");
    // fdmg and fedmg keep the last blows of the player and the boss.
    EXPECT_EQ(st.hp, 29);
    EXPECT_EQ(st.fdmg, 5);
    EXPECT_EQ(st.fedmg, 1);
}

TEST(Duel, DefeatShowsItsTwoLinesThenTheMenu) {
    Play p("", {0, 2});
    State& st = p.g.st;
    st.hp = 1;
    st.dmg = 5;
    st.ehp = 20;
    st.edmg = 3;
    EXPECT_EQ(p.once(Activity::fight), Activity::menu);
    const std::string t = p.con.transcript();
    EXPECT_TRUE(
        t.ends_with("Przeciwnik zadaje: 2\n{pause 1500}Niestety poleglec w walce :(\n{pause 1500}"
                    "Sprobuj jeszcze raz od nowa!\n{pause 1500}"));
}

// Read as a signed int, 4294967295 would be -1, and -1 % 6 is -1; as unsigned it gives 3.
TEST(Duel, EveryHitStaysBelowItsBound) {
    // The raw draws are large; hits must still land in 0 .. bound-1.
    Play p("", {4294967295u, 4294967294u, 1000003u, 65537u});
    State& st = p.g.st;
    // High health on both sides keeps the duel going through many turns of the four draws.
    st.hp = 1000;
    st.dmg = 6;
    st.ehp = 1000;
    st.edmg = 2;
    p.once(Activity::fight);
    const std::string out = p.con.output();
    for (std::size_t pos = out.find("zadaje: "); pos != std::string::npos; pos = out.find("zadaje: ", pos + 1)) {
        const int hit = std::stoi(out.substr(pos + 8));
        // The six characters before the match tell the striker: "Gracz " for the player, the tail
        // of a longer word for the boss.
        const bool player = out.compare(pos - 6, 6, "Gracz ") == 0;
        EXPECT_GE(hit, 0);
        EXPECT_LT(hit, player ? 6 : 2);
    }
}

}  // namespace
}  // namespace szkolne::test
