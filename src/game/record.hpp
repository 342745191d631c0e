// The kept game: where play stands, as a small text record a person can read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "story/file.hpp"

namespace szkolne {

// One `key=value` line each, the format's version first and a checksum of
// everything before it last:
//
//   szkolne-rpg=2
//   story=0123...cdef       whose game it is: the story's kept_id()
//   activity=gra            menu, klasa, gra, fight or ermold: what begins next
//   teachers=2,2 1,1 ...    the cell of the teacher of walka1, walka2, ...
//   player_code=0 ... y=1   every field of State, by its own name
//   checksum=1a2b3c4d       CRC-32 (as zlib and gzip count it) of the lines above, in hex
//
// A record is accepted only if every field holds a value play can produce
// and play from it can never produce one the reader refuses (see the table
// and its ties in record.cpp), with the story's numbers; the position is any
// 32-bit number. A story keeps one walka flag for each of its teachers.
// A record of version 1 (without story= and teachers=, its flags the
// teachers in the story's order) is read as well.
struct Kept {
    State st;
    Activity next = Activity::menu;
};

// `id`: whose game it is, the story's kept_id() (which the storage knows,
// so that a page need not compute it).
std::string to_record(const State& st, Activity next, const Story& story, std::string_view id);
inline std::string to_record(const State& st, Activity next, const Story& story = builtin_story()) {
    return to_record(st, next, story, kept_id(story));
}

// The record's State and activity, or why it cannot be one (in Polish, as
// the player reads it: "zla suma kontrolna", "pole hp poza zakresem", ...).
struct Parsed {
    std::optional<Kept> kept;
    std::string why;
    bool misfit = false;  // a sound record whose values this story cannot give
    bool other_story = false;  // a sound record of another story's game (no `why`): left as it is
};
Parsed from_record(std::string_view text, const Story& story, std::string_view id);
inline Parsed from_record(std::string_view text, const Story& story = builtin_story()) {
    return from_record(text, story, kept_id(story));
}

// Records larger than this are not read: no real one comes near it.
inline constexpr std::size_t max_record = 4096;

std::uint32_t crc32(std::string_view bytes);

}  // namespace szkolne
