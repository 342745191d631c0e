// The console and the kept game's storage of the platform the game was built for.
#pragma once

#include <memory>

#include "console/console.hpp"
#include "game/settings.hpp"
#include "game/storage.hpp"

namespace szkolne {

// The real terminal, its random sequence seeded once from the clock.
std::unique_ptr<Console> make_terminal();
// Where this platform keeps the game for the player who runs it.
std::unique_ptr<Storage> make_storage();
// Where this platform keeps the player's settings.
std::unique_ptr<SettingsStore> make_settings();

}  // namespace szkolne
