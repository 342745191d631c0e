// The story a page plays: each wasm reads it in its own way (the players' from the pack the page carries, the studio's from a story file).
#pragma once

#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "story/story.hpp"

// A function the page gives the game (web/page/game.js).
#define SZKOLNE_FROM_PAGE(name) __attribute__((import_module("page"), import_name(#name)))

extern "C" {
// The story the page carries, as data beside the game: its bytes (size at `size`).
SZKOLNE_FROM_PAGE(story) char* page_story(int* size);
}

namespace szkolne {

// What szkolne_play plays: none until the page's story has been read, or when it cannot be played.
extern std::optional<Story> played_story;

// A copy of `s` for the page, which frees it.
char* page_string(const std::string& s);

// A text as a JSON string: the story's texts are UTF-8 (a control
// character, which none of them needs, is sent as a blank).
inline std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Reads the page's story with `read` (its bytes in, the story out, or none
// when it cannot be played) and keeps it for play. Returns its title, or
// null when there is nothing to play.
template <class Read>
char* keep_page_story(Read read) {
    int size = 0;
    char* bytes = page_story(&size);
    played_story = read(std::string_view(bytes, static_cast<std::size_t>(size)));
    std::free(bytes);
    if (!played_story) return nullptr;
    return page_string(played_story->title);
}

}  // namespace szkolne
