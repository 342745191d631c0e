// The school map: what stands where, in the game's own story.
#pragma once

#include "story/story.hpp"

namespace szkolne {

// The place at column x, row y of the game's own story; nullptr where nothing is.
inline const Place* location_at(int x, int y) { return builtin_story().at(x, y); }

}  // namespace szkolne
