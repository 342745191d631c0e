// The console and the kept game's storage of the platform the game was built for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/language.hpp"
#include "game/settings.hpp"
#include "game/storage.hpp"

namespace szkolne {

// The command line after the program's name, in UTF-8. Windows hands
// `argv` over in its code page, which may lack a letter of a file's name:
// there the command line is read again as the UTF-16 the system holds.
std::vector<std::string> program_arguments(int argc, char** argv);
// The language the player's system asks for: on POSIX the environment's
// locale names, on Windows the user's UI language.
Speech platform_speech();
// Writes text of the player's language to standard output or errors, in the
// form the platform shows it (a Windows console takes it in wide characters).
// False when it could not all be written.
bool print(std::FILE* stream, std::string_view text);

// The real terminal; its blows come from `seed` (--seed, a replay), or
// without one from a sequence seeded once from the clock.
std::unique_ptr<Console> make_terminal(std::optional<std::uint64_t> seed);
// Where this platform keeps the game of `story` for the player who runs it,
// under the story's name (see keep_name()), taking over a game of the story
// that an earlier version kept under an earlier name (see
// earlier_keep_names()). `path`: the story file it was played from
// (--story), which the command that starts it afresh names.
std::unique_ptr<Storage> make_storage(const Story& story, const std::optional<std::string>& path);
// `word` as this platform's shell reads it back as one word: as it is when
// it holds nothing the shell would read otherwise, else quoted.
std::string shell_word(std::string_view word);
// The command that starts the story played from `path` (none: the game's
// own) afresh, for the line a resumed game begins with.
inline std::string fresh_command(const std::optional<std::string>& path) {
    return path ? "szkolne-rpg --story " + shell_word(*path) + " --new" : "szkolne-rpg --new";
}
// Where this platform keeps the player's settings.
std::unique_ptr<SettingsStore> make_settings();

}  // namespace szkolne
