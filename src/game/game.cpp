// The hand-over loop: one activity at a time, never one inside another.
#include "game/game.hpp"

namespace szkolne {

Activity step(Game& g, Activity a) {
    switch (a) {
        case Activity::menu: return menu(g);
        case Activity::klasa: return klasa(g);
        case Activity::gra: return g.st.player_code ? Activity::quit : gra(g);
        case Activity::fight: return fight(g);
        case Activity::ermold: return ermold(g);
        case Activity::quit: break;
    }
    return Activity::quit;
}

int run(Game& g, Activity first) {
    try {
        for (Activity a = first; a != Activity::quit;) a = step(g, a);
        return g.exit_status;
    } catch (const InputEnded&) {
        // Leave the shell prompt a line of its own.
        try {
            g.con.write("\n");
        } catch (const ConsoleClosed&) {
        }
        return 0;
    } catch (const OutputClosed&) {
        return 1;
    }
}

}  // namespace szkolne
