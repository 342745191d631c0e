// Encounter scenes: boss numbers, typing pace, the hold, and never twice.
#include <gtest/gtest.h>

#include "param_names.hpp"
#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

struct SceneCase {
    const char* place;
    int x, y;
    bool State::*pending;
    int ehp, edmg;  // 0, 0: the entrance sets none
    int lines;
    int characters;  // all typed characters, an embedded line break counting as one
};

class Scenes : public ::testing::TestWithParam<SceneCase> {};

// A Matfiz game where every place is met except the one under test.
Play at(const SceneCase& c, std::string input = "") {
    Play p(std::move(input));
    State& st = p.g.st;
    st.hp = 30;
    st.dmg = 6;
    st.wejsciex = st.walka1 = st.walka2 = st.walka3 = st.walka4 = st.walka5 = st.walka6 = st.walka7 = false;
    st.*c.pending = true;
    st.x = c.x;
    st.y = c.y;
    // What an earlier duel left behind: the scene must replace it.
    st.ehp = -4;
    st.edmg = 99;
    return p;
}

TEST_P(Scenes, TypeEveryCharacterAtItsPaceThenHoldFiveSeconds) {
    const SceneCase& c = GetParam();
    const bool entrance = c.ehp == 0;
    Play p = at(c, "REF\n");
    const Activity next = p.once(Activity::gra);
    EXPECT_EQ(next, entrance ? Activity::gra : Activity::fight);
    EXPECT_FALSE(p.g.st.*c.pending);
    EXPECT_EQ(p.g.st.ehp, entrance ? -4 : c.ehp);
    EXPECT_EQ(p.g.st.edmg, entrance ? 99 : c.edmg);
    EXPECT_EQ(p.g.st.hp, 30);
    EXPECT_EQ(p.g.st.x, c.x);

    // From the location line on: typed characters, a bare line break after each
    // line, one 5 s hold, and (at the entrance only) a clear. Nothing else.
    const auto& ev = p.con.events();
    ASSERT_GE(ev.size(), 3u);
    ASSERT_EQ(ev[1].kind, Kind::write);
    EXPECT_EQ(ev[1].text, std::string(c.place) + "\n");
    int typed = 0, breaks = 0;
    std::size_t i = 2;
    const std::int64_t start = ev[1].at;
    for (; i < ev.size() && !(ev[i].kind == Kind::pause && ev[i].ms == 5000); ++i) {
        if (ev[i].kind == Kind::pause) {
            ASSERT_EQ(ev[i].ms, 50);
            ASSERT_EQ(ev[i + 1].kind, Kind::write);
            ASSERT_EQ(ev[i + 1].text.size(), 1u);
            ++typed;
            ++i;
        } else {
            ASSERT_EQ(ev[i].kind, Kind::write) << "at event " << i;
            ASSERT_EQ(ev[i].text, "\n") << "at event " << i;
            ++breaks;
        }
    }
    ASSERT_LT(i, ev.size());
    EXPECT_EQ(typed, c.characters);
    EXPECT_EQ(breaks, c.lines);
    EXPECT_EQ(ev[i].at - start, 50 * c.characters);
    EXPECT_EQ(ev[i].at + 5000 - start, 50 * c.characters + 5000);
    if (entrance) {
        EXPECT_EQ(ev[i + 1].kind, Kind::clear);
        EXPECT_EQ(ev[i + 2].text.rfind(" >> Twoja pozycja", 0), 0u);
    } else {
        EXPECT_EQ(i + 1, ev.size());  // the duel writes next, below the text
    }
}

TEST_P(Scenes, PlayOnlyOnceEvenAfterANewStart) {
    const SceneCase& c = GetParam();
    Play p = at(c, "REF\n");
    p.once(Activity::gra);
    // Back through the menu and a class: the same place, its scene already played.
    Play again("1\n2\nREF\n");
    again.g.st = p.g.st;
    again.from(Activity::menu);
    const std::string t = again.con.transcript();
    EXPECT_EQ(t.find("{~"), std::string::npos) << "something was typed again";
    const std::string shown =
        c.ehp != 0 ? std::string(c.place) + "\nZ tym bosem juz wygrales!\n >> " : std::string(c.place) + "\n >> ";
    EXPECT_EQ(occurrences(t, "{clear}" + shown), 2u);  // before and after the unknown word
    EXPECT_EQ(again.g.st.hp, 20);
}

INSTANTIATE_TEST_SUITE_P(Map, Scenes,
                         ::testing::Values(SceneCase{"Glowne wejscie", 2, 1, &State::wejsciex, 0, 0, 5, 431},
                                           SceneCase{"Korytarz", 2, 2, &State::walka1, 15, 3, 5, 407},
                                           SceneCase{"Blok E", 1, 1, &State::walka2, 20, 2, 7, 650},
                                           SceneCase{"Blok B", 3, 3, &State::walka3, 35, 3, 5, 505},
                                           SceneCase{"Blok C", 1, 3, &State::walka4, 40, 2, 5, 558},
                                           SceneCase{"Orlik", 2, 3, &State::walka5, 30, 3, 5, 465},
                                           SceneCase{"Blok D", 1, 2, &State::walka6, 30, 2, 5, 603},
                                           SceneCase{"Aula", 3, 2, &State::walka7, 30, 2, 5, 596}),
                         NAMED_BY(p.place));

// The two lines whose shape is easy to get wrong.
TEST(SceneText, BlokBBreaksItsFourthLineAndKorytarzKeepsItsTrailingBlank) {
    Play b = at(SceneCase{"Blok B", 3, 3, &State::walka3, 35, 3, 5, 505});
    b.once(Activity::gra);
    // Typed like any character: no marks between it and its neighbours.
    EXPECT_NE(b.con.transcript().find("niskiem glosem: \n |Nie ma tu miejsca"), std::string::npos);

    Play k = at(SceneCase{"Korytarz", 2, 2, &State::walka1, 15, 3, 5, 407});
    k.once(Activity::gra);
    // The blank is typed; the line break after it is the typewriter's own.
    EXPECT_NE(k.con.transcript().find("od razu ~}\n{~atakuje Cie pytaniem"), std::string::npos);
    EXPECT_EQ(k.con.transcript().rfind("{clear}Korytarz\n{~Idziesz korytarzem", 0), 0u);
    EXPECT_TRUE(k.con.transcript().ends_with("bronisz sie zaciecie~}\n{pause 5000}"));
}

}  // namespace
}  // namespace szkolne::test
