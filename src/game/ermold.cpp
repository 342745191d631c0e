// The finale in the locked place: the story's steps, its questions and its endings.
#include "game/game.hpp"
#include "game/scenes.hpp"

namespace szkolne {

// Plays from the first step. Going back to the first step starts the finale
// again as a hand-over, so the game is kept there as at any other; every
// other step follows within this one activity.
Activity ermold(Game& g) {
    const std::vector<Step>& steps = g.story.finale;
    bool asked = false;
    for (std::size_t i = 0;;) {
        const Step& st = steps[i];
        if (g.finale_watch) g.finale_watch->step_played(i);
        play(g.con, st.actions);
        switch (st.exit) {
            case Step::Exit::next: ++i; continue;
            case Step::Exit::end: return Activity::menu;
            case Step::Exit::go: i = st.target; break;
            case Step::Exit::ask: i = ask(g, st.question.front(), 0, {}) ? st.target : st.otherwise; break;
            case Step::Exit::choose: {
                const auto answer = g.con.read_number();
                // The first answer of a playing is the one kept (the pill, in the game's own story).
                if (answer && !asked) g.st.odpowiedz = *answer;
                asked = true;
                i = st.otherwise;
                for (const auto& o : st.options)
                    if (answer && o.number == *answer) i = o.target;
                break;
            }
        }
        if (i == 0) return Activity::ermold;
    }
}

}  // namespace szkolne
