// The command line, answered as a packaged program answers it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace szkolne {

// What the command line asks for instead of a game.
struct Answer {
    std::string out;  // for standard output
    std::string err;  // for standard error
    int status = 0;
};

// Nothing when the arguments (after the program's name) ask for a game;
// otherwise what to write and the exit status. Decided before the terminal is touched.
std::optional<Answer> command_line(const std::vector<std::string_view>& args);

}  // namespace szkolne
