// The story's words: every line the engine says on its own, by name, with the game's own text as its default.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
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
    question_number,
    option_item,
    answer_right,
    answer_wrong,
    right_answer,
};
inline constexpr std::size_t word_count = static_cast<std::size_t>(Word::right_answer) + 1;

// A word's name in a story's `*words`, its default (the game's own text,
// byte for byte) and the placeholders its text may hold, blank-separated.
struct WordInfo {
    std::string_view name;
    std::string_view text;
    std::string_view placeholders;
};
const WordInfo& word_info(Word w);
// Word `w`'s default alone (word_info(w).text).
std::string_view word_default(Word w);
std::optional<Word> word_named(std::string_view name);

// The players' page's own words (its controls), named `page_...`: a table
// of their own, defined beside the page's needs in page_words.cpp. Each has
// two defaults, by the story's language: Polish for `pl`, English otherwise.
struct PageWordInfo {
    std::string_view name;
    std::string_view polish;
    std::string_view english;
    std::string_view placeholders;  // blank-separated, as for the engine's words
};
std::span<const PageWordInfo> page_word_table();
// How many page words there are: a number known while compiling, so that
// what only counts them (the pack) does not take the whole table along.
inline constexpr std::size_t page_word_count = 20;
// The index in page_word_table() of the page word of that name.
std::optional<std::size_t> page_word_named(std::string_view name);

// Any word a story's `*words` may give: an engine word, or (for a name that
// begins `page_`) a page word, by its index. The reader's one lookup.
struct WordRef {
    bool page = false;
    std::size_t index = 0;  // a Word's value, or into page_word_table()

    bool operator==(const WordRef&) const = default;
};
std::optional<WordRef> any_word_named(std::string_view name);
// The placeholders the word's text may hold, blank-separated.
std::string_view placeholders_of(WordRef w);
// Whether `placeholder` is one of the blank-separated `list`.
bool in_placeholders(std::string_view list, std::string_view placeholder);

// A value for a placeholder: its name and what it stands for.
using Filler = std::pair<std::string_view, std::string_view>;

// `text` with each {name} replaced by its value, {{ and }} by one brace. A
// name with no value stays as it was written (the reader refuses those).
std::string fill(std::string_view text, std::initializer_list<Filler> values = {});

}  // namespace szkolne
