// The console of the platform the game was built for.
#pragma once

#include <memory>

#include "console/console.hpp"

namespace szkolne {

// The real terminal, its random sequence seeded once from the clock.
std::unique_ptr<Console> make_terminal();

}  // namespace szkolne
