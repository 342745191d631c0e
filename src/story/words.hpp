// The story's words: every line the engine says on its own, by name, with the game's own text as its default.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace szkolne {

// In the order of the table in words.cpp (and of the manual's list).
enum class Word : unsigned char {
    menu_start,
    menu_quit,
    menu_about,
    no_option,
    farewell,
    about_back,
    choose_class,
    class_item,
    no_class,
    nothing_there,
    go_back,
    already_won,
    locked,
    position,
    status,
    where,
    north,
    south,
    east,
    west,
    no_command,
    duel_begins,
    duel_player,
    duel_teacher,
    player_blow,
    teacher_blow,
    defeat,
    try_again,
    victory_frame,
    victory,
};
inline constexpr std::size_t word_count = static_cast<std::size_t>(Word::victory) + 1;

// A word's name in a story's `*words`, its default (the game's own text,
// byte for byte) and the placeholders its text may hold, blank-separated.
struct WordInfo {
    std::string_view name;
    std::string_view text;
    std::string_view placeholders;
};
const WordInfo& word_info(Word w);
std::optional<Word> word_named(std::string_view name);
// Whether `placeholder` (without its braces) may stand in word `w`'s text.
bool takes_placeholder(Word w, std::string_view placeholder);

// A value for a placeholder: its name and what it stands for.
using Filler = std::pair<std::string_view, std::string_view>;

// `text` with each {name} replaced by its value, {{ and }} by one brace. A
// name with no value stays as it was written (the reader refuses those).
std::string fill(std::string_view text, std::initializer_list<Filler> values = {});

}  // namespace szkolne
