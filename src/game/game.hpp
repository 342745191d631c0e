// The activities of the game and the loop that hands control from one to the next.
#pragma once

#include <string>

#include "console/console.hpp"
#include "game/state.hpp"
#include "game/storage.hpp"
#include "story/story.hpp"

namespace szkolne {

// What runs next. An activity never calls another one: it returns the next,
// and the loop in run() starts it, so play of any length keeps one stack frame.
enum class Activity { menu, klasa, gra, fight, ermold, quit };

// Told of each step of the finale as the game plays it, before its actions:
// what follows a game through its finale (the balance's playthroughs) reads
// the steps from the game itself.
class FinaleWatch {
public:
    virtual void step_played(std::size_t step) = 0;

protected:
    ~FinaleWatch() = default;
};

struct Game {
    State st;
    Console& con;
    int exit_status = 0;          // set when an activity returns Activity::quit
    Storage* storage = nullptr;  // where the game is kept; none: nothing is
    std::string kept{};           // the record stored last
    const Story& story = builtin_story();  // what is played
    int failed_stores = 0;        // hand-overs in a row whose store failed
    bool told_retry = false;      // the player has heard that a store is tried again
    FinaleWatch* finale_watch = nullptr;
};

// Word `w` as the story says it, its placeholders filled with `values`.
inline std::string say(const Game& g, Word w, std::initializer_list<Filler> values = {}) {
    return fill(g.story.word(w), values);
}

// The world as a story begins it: at its start, every teacher still to be met.
State fresh_state(const Story& story);

// Plays from `first` until the game ends, keeping the game at every
// hand-over; returns the process exit status.
int run(Game& g, Activity first = Activity::menu);
// A line about the kept game or the settings, outside the story, held long
// enough to read before the next screen clears it.
void tell(Console& con, const std::string& text);
// Where play begins: the kept game, restored (unless `fresh`), or the main
// menu. Says in a line, before the first screen, what happened to a kept game.
Activity begin(Game& g, bool fresh);
// Keeps the game as it stands before `next` begins (once a record is
// stored, only a change stores again).
void keep(Game& g, Activity next);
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
// A line of the player's numbers (the turn's status, the duel's): health, damage, level, experience.
std::string player_line(const Game& g, Word w);
bool input(Game& g);  // false on an unknown word
void logic(Game& g);

// The duel after a boss scene.
Activity fight(Game& g);

// Asks a question (its number said first, unless 0) and reads lines until
// one is an answer; says whether it was right, and the question's lines
// after it. Whether the answer was right.
bool ask(Game& g, const Question& q, int number, std::string_view teacher);

// The finale in the locked place.
Activity ermold(Game& g);

}  // namespace szkolne
