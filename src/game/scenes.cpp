// A scene as the story gives it: typed lines, pauses, clears, each in turn.
#include "game/scenes.hpp"

namespace szkolne {

void play(Console& con, const std::vector<Action>& actions) {
    for (const Action& a : actions) {
        switch (a.kind) {
            case Action::Kind::type: typewrite(con, a.text, a.line_break); break;
            case Action::Kind::write: con.write(a.text); break;
            case Action::Kind::pause: con.pause(a.ms); break;
            case Action::Kind::empty: con.empty_line(); break;
            case Action::Kind::clear: con.clear(); break;
        }
    }
}

}  // namespace szkolne
