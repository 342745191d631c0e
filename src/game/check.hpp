// `--check FILE`: the reader's problems and the duels' warnings, as a writer reads them.
#pragma once

#include <string_view>

#include "game/command_output.hpp"
#include "story/file.hpp"

namespace szkolne {

// What `--check FILE` says and its exit status: every problem as
// FILE:LINE:COLUMN: message on standard output; 1 when any is an error.
CommandOutput check_story(std::string_view path, const StoryFile& file);

}  // namespace szkolne
