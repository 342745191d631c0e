// One turn on the school map: where you are, how you are, where you go next.
#include "game/game.hpp"
#include "console/language.hpp"
#include "game/scenes.hpp"

namespace szkolne {

namespace {

// One step along a row or a column. Past the last int it comes back at the
// first, as the two's complement machines the game was made on do, but
// without the undefined behaviour of a signed overflow.
int walk(int at, int by) { return static_cast<int>(static_cast<unsigned>(at) + static_cast<unsigned>(by)); }

}  // namespace

std::string player_line(const Game& g, Word w) {
    const State& st = g.st;
    const std::string hp = num(st.hp), dmg = num(st.dmg), level = num(st.lvl), exp = num(st.exp), next = num(st.nexp);
    return say(g, w, {{"hp", hp}, {"dmg", dmg}, {"level", level}, {"exp", exp}, {"next", next}});
}

Activity gra(Game& g) {
    g.con.clear();
    if (const Activity next = map(g); next != Activity::gra) return next;
    stats(g);
    if (!input(g)) return Activity::gra;  // unknown word: the same turn again
    logic(g);
    return Activity::gra;
}

Activity map(Game& g) {
    State& st = g.st;
    Console& con = g.con;
    const Place* here = g.story.at(st.x, st.y);
    if (here == nullptr) {
        const std::string x = num(st.x), y = num(st.y);
        con.line(say(g, Word::nothing_there, {{"x", x}, {"y", y}}));
        con.line(say(g, Word::go_back, {{"x", x}, {"y", y}}));
        return Activity::gra;
    }
    con.line(here->name);
    switch (here->kind) {
        case Place::Kind::teacher:
            if (!st.walka(here->teacher)) {
                con.line(say(g, Word::already_won, {{"place", here->name}, {"teacher", Story::teacher_called(*here)}}));
                return Activity::gra;
            }
            // The teacher's numbers are in place before a letter of the scene.
            st.ehp = here->hp;
            st.edmg = here->dmg;
            play(con, here->scene);
            st.walka(here->teacher) = false;
            return Activity::fight;
        case Place::Kind::entrance:
            if (st.wejsciex) {
                play(con, here->scene);
                st.wejsciex = false;
            }
            return Activity::gra;
        case Place::Kind::locked:
            if (st.all_met(g.story.bounds.teachers)) return Activity::ermold;
            con.line(say(g, Word::locked, {{"place", here->name}}));
            return Activity::gra;
        case Place::Kind::plain: return Activity::gra;
    }
    return Activity::gra;
}

void stats(Game& g) {
    const State& st = g.st;
    const Place* here = g.story.at(st.x, st.y);
    g.con.line(say(g, Word::position, {{"x", num(st.x)}, {"y", num(st.y)}, {"place", here ? here->name : ""}}));
    g.con.line(player_line(g, Word::status));
}

bool input(Game& g) {
    State& st = g.st;
    g.con.line(say(g, Word::where));
    st.ruch = g.con.read_word();
    // Exact, as the word is shown; on a screen that shows only ASCII, also
    // what its player can type there (compass_typed).
    const auto is = [&](Word w) {
        const std::string_view word = g.story.word(w);
        return st.ruch == compass_typed(w, word, false) || (g.con.ascii_only && st.ruch == compass_typed(w, word, true));
    };
    if (is(Word::north)) {
        st.y = walk(st.y, 1);
    } else if (is(Word::south)) {
        st.y = walk(st.y, -1);
    } else if (is(Word::east)) {
        st.x = walk(st.x, 1);
    } else if (is(Word::west)) {
        st.x = walk(st.x, -1);
    } else {
        g.con.line(say(g, Word::no_command));
        g.con.pause(1500);
        return false;
    }
    return true;
}

void logic(Game& g) {
    State& st = g.st;
    if (st.exp >= st.nexp) {
        st.exp = 0;
        ++st.lvl;
        st.hp += level_hp;
        st.dmg += level_dmg;
    }
}

}  // namespace szkolne
