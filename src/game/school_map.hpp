// The 3 x 3 school map: what stands where.
#pragma once

#include <string_view>

#include "game/game.hpp"

namespace szkolne {

struct Location {
    enum class Kind { boss, entrance, final_block };
    std::string_view name;
    Kind kind;
    bool State::*pending;  // the scene is still to be played (not for the final block)
    void (*scene)(Game&);  // played while pending (not for the final block)
};

// The location at column x, row y; nullptr off the map.
const Location* location_at(int x, int y);

}  // namespace szkolne
