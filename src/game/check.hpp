// `--check FILE`: the reader's problems and the duels' warnings, as a writer reads them.
#pragma once

#include <string>
#include <string_view>

#include "story/file.hpp"

namespace szkolne {

// What `--check FILE` says and its exit status: every problem as
// FILE:LINE:COLUMN: message on standard output; 1 when any is an error.
struct CheckResult {
    std::string out;
    std::string err;
    int status = 0;
};
CheckResult check_story(std::string_view path, const StoryFile& file);

}  // namespace szkolne
