// The command line, answered as a packaged program answers it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace szkolne {

// What the command line asks for instead of a game.
struct Answer {
    std::string out;  // for standard output
    std::string err;  // for standard error
    int status = 0;
};

// How the game is to start when the command line asks for one.
struct Start {
    bool fresh = false;  // --new: the initial state, replacing the kept game
    // --speed=..., --whole-lines, --no-whole-lines: kept for the next runs too.
    std::optional<TextSpeed> speed;
    std::optional<bool> whole_lines;
    std::optional<std::string> story;  // --story FILE: play this story file
    std::optional<std::string> check;  // --check FILE: check it, and play nothing
    std::optional<std::string> balance;  // --balance FILE: weigh its numbers, and play nothing
    int runs = 1000;                     // --runs N: the playthroughs --balance plays
    std::optional<int> answers;          // --answers P: --balance's pupil answers right P% of the time
    // --seed=N: the blows drawn from this seed, the same on every platform (a replay).
    std::optional<std::uint64_t> seed;
};

// Nothing when the arguments (after the program's name) ask for a game (and
// `start` says how); otherwise what to write and the exit status. Decided
// before the terminal is touched.
std::optional<Answer> command_line(const std::vector<std::string_view>& args, Start& start);

}  // namespace szkolne
