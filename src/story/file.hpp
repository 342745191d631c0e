// Story files on disk, read within their bound, and the name each story's kept game is filed under.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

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

// Eight lower-case hex digits (the kept game's names', a record's checksum), without printf.
std::string hex32(std::uint32_t v);

// Where a kept game is filed: a file of a terminal's, a page's localStorage.
enum class KeptIn { file, page };

// The name a story's kept game is filed under, made of its title and its map
// (see identity() in file.cpp), the same for the terminal and the page:
// for a file, the title's plain ASCII letters and digits, dashes, and a hash
// of both; for a page, "szkolne-rpg-" and that hash. The game's own story
// keeps its game where it always has (builtin_keep_name, builtin_page_key).
std::string keep_name(const Story& story, KeptIn where = KeptIn::file);
// The name the version before filed a story's game under, the hash of its
// title alone; none for the game's own story.
std::string earlier_keep_name(const Story& story, KeptIn where = KeptIn::file);

}  // namespace szkolne
