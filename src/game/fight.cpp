// The duel: random blows exchanged until the player or the boss falls.
#include <string>

#include "game/game.hpp"

namespace szkolne {

namespace {

// The teacher of the duel under way, as its lines name it.
std::string_view teacher(const Game& g) {
    const Place* here = g.story.at(g.st.x, g.st.y);
    return here ? Story::teacher_called(*here) : std::string_view{};
}

Activity defeat(Game& g) {
    g.con.line(say(g, Word::defeat, {{"teacher", teacher(g)}}));
    g.con.pause(1500);
    g.con.line(say(g, Word::try_again));
    g.con.pause(1500);
    return Activity::menu;
}

Activity victory(Game& g) {
    const std::string frame = say(g, Word::victory_frame);
    const Place* here = g.story.at(g.st.x, g.st.y);
    g.con.line(frame);
    g.con.pause(1000);
    g.con.line(say(g, Word::victory, {{"teacher", teacher(g)}, {"place", here ? std::string_view(here->name) : ""}}));
    g.con.pause(1000);
    g.con.line(frame);
    g.con.pause(5000);
    g.st.exp += victory_exp;
    return Activity::gra;  // a new turn at the place of the duel
}

// A hit from 0 to the hardest the bound allows. Bounds are at least 1 in every duel the game can reach.
int blow(Console& con, int bound) { return static_cast<int>(con.random() % static_cast<unsigned>(hardest_blow(bound) + 1)); }

}  // namespace

Activity fight(Game& g) {
    State& st = g.st;
    Console& con = g.con;
    const std::string_view who = teacher(g);
    const Place* here = g.story.at(st.x, st.y);
    con.line(say(g, Word::duel_begins, {{"place", here ? std::string_view(here->name) : ""}, {"teacher", who},
                                         {"teacher_hp", num(st.ehp)}, {"teacher_dmg", num(st.edmg)}}));
    con.pause(1500);
    st.fhp = st.hp;
    con.clear();
    // Both blows land in every exchange; only then is the outcome decided,
    // and a double knock-out counts as a defeat.
    for (;;) {
        con.empty_line();
        con.line(player_line(g, Word::duel_player));
        con.line(say(g, Word::duel_teacher, {{"teacher", who}, {"teacher_hp", num(st.ehp)}, {"teacher_dmg", num(st.edmg)}}));
        con.empty_line();

        st.fdmg = blow(con, st.dmg);
        con.empty_line();
        con.line(say(g, Word::player_blow, {{"blow", num(st.fdmg)}, {"teacher", who}}));
        st.ehp -= st.fdmg;
        con.pause(1500);

        st.fedmg = blow(con, st.edmg);
        con.empty_line();
        con.line(say(g, Word::teacher_blow, {{"blow", num(st.fedmg)}, {"teacher", who}}));
        st.hp -= st.fedmg;
        con.pause(1500);

        if (st.hp <= 0) return defeat(g);
        if (st.ehp <= 0) return victory(g);
    }
}

}  // namespace szkolne
