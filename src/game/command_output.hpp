// What a command of the terminal tool (`--check`, `--balance`) prints, and the status it exits with.
#pragma once

#include <string>

namespace szkolne {

struct CommandOutput {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = 0;
};

}  // namespace szkolne
