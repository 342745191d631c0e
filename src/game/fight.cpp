// The duel: random blows exchanged until the player or the boss falls.
#include <string>
#include <utility>
#include <vector>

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

// A hit within its range. Damage bounds are at least 1 in every duel the game can reach.
int blow(Console& con, Blows b) {
    return b.least + static_cast<int>(con.random() % static_cast<unsigned>(b.most - b.least + 1));
}

void status(Game& g, std::string_view who) {
    const State& st = g.st;
    g.con.empty_line();
    g.con.line(player_line(g, Word::duel_player));
    g.con.line(say(g, Word::duel_teacher, {{"teacher", who}, {"teacher_hp", num(st.ehp)}, {"teacher_dmg", num(st.edmg)}}));
    g.con.empty_line();
}

// The teacher's questions in an order drawn from the dice: each once before any comes back.
void draw_order(Console& con, std::vector<int>& order, std::size_t count) {
    order.resize(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i) + 1;
    for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[con.random() % i]);
}

// The question duel: a question an exchange, and only the answer's blow
// lands.
Activity question_duel(Game& g, const Place& here, std::string_view who) {
    State& st = g.st;
    Console& con = g.con;
    std::vector<int> order;
    std::size_t next = 0;
    for (int n = 1;; ++n) {
        status(g, who);
        if (next == order.size()) {
            draw_order(con, order, here.questions.size());
            next = 0;
        }
        st.asking = order[next++];
        const bool right = ask(g, here.questions[static_cast<std::size_t>(st.asking - 1)], n, who);
        st.asking = 0;
        const int hit = blow(con, question_blows(right ? st.dmg : st.edmg));
        con.empty_line();
        if (right) {
            st.fdmg = hit;
            con.line(say(g, Word::player_blow, {{"blow", num(hit)}, {"teacher", who}}));
            st.ehp -= hit;
        } else {
            st.fedmg = hit;
            con.line(say(g, Word::teacher_blow, {{"blow", num(hit)}, {"teacher", who}}));
            st.hp -= hit;
        }
        con.pause(1500);
        if (st.hp <= 0) return defeat(g);
        if (st.ehp <= 0) return victory(g);
    }
}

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
    if (here && !here->questions.empty()) return question_duel(g, *here, who);
    // Both blows land in every exchange; only then is the outcome decided,
    // and a double knock-out counts as a defeat.
    for (;;) {
        status(g, who);

        st.fdmg = blow(con, dice_blows(st.dmg));
        con.empty_line();
        con.line(say(g, Word::player_blow, {{"blow", num(st.fdmg)}, {"teacher", who}}));
        st.ehp -= st.fdmg;
        con.pause(1500);

        st.fedmg = blow(con, dice_blows(st.edmg));
        con.empty_line();
        con.line(say(g, Word::teacher_blow, {{"blow", num(st.fedmg)}, {"teacher", who}}));
        st.hp -= st.fedmg;
        con.pause(1500);

        if (st.hp <= 0) return defeat(g);
        if (st.ehp <= 0) return victory(g);
    }
}

}  // namespace szkolne
