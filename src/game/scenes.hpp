// The encounter scenes: the entrance and the seven teacher-bosses.
#pragma once

#include "game/game.hpp"

namespace szkolne {

// Each plays its lines and marks its place as met; a boss scene also sets the
// boss's numbers for the duel that follows. A scene does not test its own flag.
void wejscie(Game& g);
void zelwer(Game& g);
void rilko(Game& g);
void pernik(Game& g);
void orteza(Game& g);
void wardek(Game& g);
void pyrtek(Game& g);
void ksiadz(Game& g);

}  // namespace szkolne
