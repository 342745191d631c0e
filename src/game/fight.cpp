// The duel: random blows exchanged until the player or the boss falls.
#include <string>

#include "game/game.hpp"

namespace szkolne {

namespace {

const std::string slashes(65, '/');

Activity defeat(Game& g) {
    g.con.line("Niestety poleglec w walce :(");
    g.con.pause(1500);
    g.con.line("Sprobuj jeszcze raz od nowa!");
    g.con.pause(1500);
    return Activity::menu;
}

Activity victory(Game& g) {
    g.con.line(slashes);
    g.con.pause(1000);
    g.con.line("Gratulacje! Pokonales bosa, zostaniesz terez przeniesiony do gry");
    g.con.pause(1000);
    g.con.line(slashes);
    g.con.pause(5000);
    g.st.exp += 50;
    return Activity::gra;  // a new turn at the place of the duel
}

// A hit from 0 to the hardest the bound allows. Bounds are at least 1 in every duel the game can reach.
int blow(Console& con, int bound) { return static_cast<int>(con.random() % static_cast<unsigned>(hardest_blow(bound) + 1)); }

}  // namespace

Activity fight(Game& g) {
    State& st = g.st;
    Console& con = g.con;
    con.line("Rozpoczyna sie pojedynek!");
    con.pause(1500);
    st.fhp = st.hp;
    con.clear();
    // Both blows land in every exchange; only then is the outcome decided,
    // and a double knock-out counts as a defeat.
    for (;;) {
        con.empty_line();
        con.line(" >> ZDROWIE GRACZA: " + num(st.hp) + " || OBRAZENIA: " + num(st.dmg) + " || Poziom: " + num(st.lvl) +
                 " || Doswiadczenie: " + num(st.exp) + "/" + num(st.nexp) + " <<");
        con.line(" >> ZDROWIE PRZECIWNIKA: " + num(st.ehp) + " || OBRAZENIA: " + num(st.edmg) + " << ");
        con.empty_line();

        st.fdmg = blow(con, st.dmg);
        con.empty_line();
        con.line("Gracz zadaje: " + num(st.fdmg));
        st.ehp -= st.fdmg;
        con.pause(1500);

        st.fedmg = blow(con, st.edmg);
        con.empty_line();
        con.line("Przeciwnik zadaje: " + num(st.fedmg));
        st.hp -= st.fedmg;
        con.pause(1500);

        if (st.hp <= 0) return defeat(g);
        if (st.ehp <= 0) return victory(g);
    }
}

}  // namespace szkolne
