// One turn on the school map: where you are, how you are, where you go next.
#include "game/game.hpp"
#include "game/scenes.hpp"

namespace szkolne {

namespace {

// One step along a row or a column. Past the last int it comes back at the
// first, as the two's complement machines the game was made on do, but
// without the undefined behaviour of a signed overflow.
int walk(int at, int by) { return static_cast<int>(static_cast<unsigned>(at) + static_cast<unsigned>(by)); }

}  // namespace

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
        con.line("Tam nic nie ma!");
        con.line("Wroc do poprzedniej lokacji!");
        return Activity::gra;
    }
    con.line(here->name);
    switch (here->kind) {
        case Place::Kind::teacher:
            if (!st.walka(here->teacher)) {
                con.line("Z tym bosem juz wygrales!");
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
            con.line("Musisz pokonac reszte przeciwnikow, by zmierzyc sie z tym bosem!!!");
            return Activity::gra;
        case Place::Kind::plain: return Activity::gra;
    }
    return Activity::gra;
}

void stats(Game& g) {
    const State& st = g.st;
    g.con.line(" >> Twoja pozycja na mapie: X:" + num(st.x) + "Y:" + num(st.y) + " <<");
    g.con.line(" >> ZDROWIE: " + num(st.hp) + " || OBRAZENIA: " + num(st.dmg) + " || Poziom: " + num(st.lvl) +
               " || Doswiadczenie: " + num(st.exp) + "/" + num(st.nexp) + " <<");
}

bool input(Game& g) {
    State& st = g.st;
    g.con.line("Gdzie chcesz isc?");
    st.ruch = g.con.read_word();
    if (st.ruch == "NORTH") {
        st.y = walk(st.y, 1);
    } else if (st.ruch == "SOUTH") {
        st.y = walk(st.y, -1);
    } else if (st.ruch == "EAST") {
        st.x = walk(st.x, 1);
    } else if (st.ruch == "WEST") {
        st.x = walk(st.x, -1);
    } else {
        g.con.line("Nie ma takiego polecenia!");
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
        st.hp += 8;
        st.dmg += 2;
    }
}

}  // namespace szkolne
