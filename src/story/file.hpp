// Story files on disk, read within their bound, and the name each story's kept game is filed under.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "story/story.hpp"

namespace szkolne {

// A story file's bytes, or why they could not be read (in the player's
// words). A file larger than max_story_bytes is refused after reading just
// past that bound, never read whole.
struct StoryFile {
    std::optional<std::string> bytes;
    std::string why;
};
// The file `path` names, as the platform opened it (null: it could not be,
// and errno says why), read and closed; `path` is what the messages say.
StoryFile read_story_file(std::FILE* opened, const std::string& path);

// The game's own story keeps its game where it always has: a terminal's in
// files named "zapis", a page's under the localStorage key "szkolne-rpg";
// other stories' names begin with these.
inline constexpr std::string_view builtin_keep_name = "zapis";
inline constexpr std::string_view builtin_page_key = "szkolne-rpg";

// Eight lower-case hex digits (a record's checksum, earlier kept games' names), without printf.
std::string hex32(std::uint32_t v);

// Which story a kept game belongs to: the first 128 bits of the SHA-256 of
// its title and its map (see identity() in file.cpp), as 32 lower-case hex
// digits. No one can make two stories share it. A record carries it, and
// the names its game is filed under end with it.
std::string kept_id(const Story& story);
// The game's own story's: every story that has it (an edited copy of
// stories/szkolne-rpg.story whose title and map are the same) keeps its game
// under the game's own names (builtin_keep_name, builtin_page_key).
inline constexpr std::string_view own_kept_id = "92b40ed758f74b3ffb0e116fad6b992d";

// Where a kept game is filed: a file of a terminal's, a page's localStorage.
enum class KeptIn { file, page };

// The name a story's kept game is filed under, made of its kept_id(), the
// same for the terminal and the page: for a file, "zapis-", the title's plain
// ASCII letters and digits (its first 32) with dashes, and the id; for a page,
// "szkolne-rpg-" and the id. The game's own story's are builtin_keep_name
// and builtin_page_key.
std::string keep_name(const Story& story, KeptIn where = KeptIn::file);
// The names earlier versions filed a story's game under, newest first: the
// 32-bit hash of its title and map, and on a terminal before that of its
// title alone. A record found there is this story's only if it fits it.
std::vector<std::string> earlier_keep_names(const Story& story, KeptIn where = KeptIn::file);

}  // namespace szkolne
