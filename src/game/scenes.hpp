// The scenes of a story's places and its finale: what they do, played in order.
#pragma once

#include <vector>

#include "console/console.hpp"
#include "story/story.hpp"

namespace szkolne {

// Types, writes, pauses and clears as the story says, one action after another.
void play(Console& con, const std::vector<Action>& actions);

}  // namespace szkolne
