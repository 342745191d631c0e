// The activities of the game and the loop that hands control from one to the next.
#pragma once

#include "console/console.hpp"
#include "game/state.hpp"

namespace szkolne {

// What runs next. An activity never calls another one: it returns the next,
// and the loop in run() starts it, so play of any length keeps one stack frame.
enum class Activity { menu, klasa, gra, fight, ermold, quit };

struct Game {
    State st;
    Console& con;
    int exit_status = 0;  // set when an activity returns Activity::quit
};

// Plays from `first` until the game ends; returns the process exit status.
int run(Game& g, Activity first = Activity::menu);
// Runs one activity and returns the one it hands over to.
Activity step(Game& g, Activity a);

// Start-up, main menu and class selection.
Activity menu(Game& g);
void about(Game& g);
Activity klasa(Game& g);

// One turn on the school map and its four steps.
Activity gra(Game& g);
Activity map(Game& g);  // Activity::gra when the turn goes on
void stats(Game& g);
bool input(Game& g);  // false on an unknown word
void logic(Game& g);

// The duel after a boss scene.
Activity fight(Game& g);

// The final scene in Blok A.
Activity ermold(Game& g);

}  // namespace szkolne
