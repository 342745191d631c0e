// The packed story: a story's tables as the page carries them, read back without the story reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "story/story.hpp"

namespace szkolne {

// A story read and checked once (by read_story), in a form that reads back
// with a few lines of code: the players' page carries this instead of the
// story file, so it needs no reader of its own.
std::string pack(const Story& story);

// The story again, or none when the bytes are not a pack of this game's
// version or would send the engine out of its tables (a place off the map,
// a step that is not there, a blow that cannot be drawn). It trusts the
// rest: a pack is only ever made by pack() from a checked story.
// `what`: all of it, or what playing needs (the players' page's game, which
// never says a page word: they stand in the page itself, and it is smaller
// without reading them).
enum class Unpack { whole, for_play };
std::optional<Story> unpack(std::string_view packed, Unpack what = Unpack::whole);

}  // namespace szkolne
