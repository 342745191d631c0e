// The story a page plays: each wasm reads it in its own way (the players' from the pack the page carries, the studio's from a story file).
#pragma once

#include <emscripten.h>

#include <optional>
#include <string>

#include "game/story.hpp"

// A function the page gives the game (web/game.js).
#define SZKOLNE_FROM_PAGE(name) __attribute__((import_module("page"), import_name(#name)))

extern "C" {
// The story the page carries, as data beside the game: its bytes (size at
// `size`), and whether it is the game's own story (1), whose game is kept as
// it always was.
SZKOLNE_FROM_PAGE(story) char* page_story(int* size, int* own);
}

namespace szkolne {

// What szkolne_play plays: none until the page's story has been read, or when it cannot be played.
extern std::optional<Story> played_story;

// A copy of `s` for the page, which frees it.
char* page_string(const std::string& s);

}  // namespace szkolne
