// The player's settings (how story text appears), kept apart from the game.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/cli.hpp"
#include "console/console.hpp"
#include "game/storage.hpp"

namespace szkolne {

// A small text record, one `key=value` a line:
//
//   szkolne-rpg-ustawienia=1
//   speed=normal           normal (50 ms a letter), fast (10 ms) or instant
//   whole_lines=0          1: each line written whole when its last letter is due
//
// Nothing of the game is in it, and nothing of it is in the kept game. Lines
// may end with CR LF, as a Windows editor saves them.
std::string to_settings(const Typing& typing);

struct ParsedSettings {
    std::optional<Typing> typing;
    std::string why;  // in Polish, as the player reads it
};
ParsedSettings from_settings(std::string_view text);

// Where this platform keeps the settings (a file, the page's storage).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual Loaded load() = 0;
    // Whole or not at all, as the kept game is written.
    virtual bool store(std::string_view record, std::string& why) = 0;
};

// The settings to play with: those kept, with what the command line asked
// for on top, which is then kept for the next runs. A bad or unreadable file
// is said in one line and the defaults are used; nothing here is ever fatal.
Typing settle_typing(SettingsStore& store, Console& con, const Start& start);

}  // namespace szkolne
