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
    resumed,
};
inline constexpr std::size_t word_count = static_cast<std::size_t>(Word::resumed) + 1;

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
inline constexpr std::size_t page_word_count = 21;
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

// The placeholder syntax, read here alone: fill(), the reader's check and
// the compass words all go by it. A text is a row of pieces.
struct TextPiece {
    enum class Kind {
        plain,        // shown as it is
        brace,        // {{ or }}: one brace, which `text` is
        placeholder,  // {name}: `text` is the name
        unclosed,     // a { that no } closes: `text` is the rest, shown as it is
    };
    Kind kind = Kind::plain;
    std::string_view text;
    std::size_t at = 0;  // where the piece begins in the text (a placeholder's at its '{')
};
// Calls `take(piece)` for each piece of `text`, in order, in one pass.
template <class Take>
void each_piece(std::string_view text, Take take) {
    std::size_t i = 0, plain_from = 0;
    const auto plain_to = [&](std::size_t end) {
        if (end > plain_from) take(TextPiece{TextPiece::Kind::plain, text.substr(plain_from, end - plain_from), plain_from});
    };
    for (std::size_t at = text.find_first_of("{}"); at != std::string_view::npos; at = text.find_first_of("{}", i)) {
        const char c = text[at];
        i = at + 1;
        if (i < text.size() && text[i] == c) {
            plain_to(at);
            take(TextPiece{TextPiece::Kind::brace, text.substr(at, 1), at});
            plain_from = ++i;
            continue;
        }
        if (c == '}') continue;  // a } alone is itself
        const std::size_t close = text.find('}', i);
        plain_to(at);
        if (close == std::string_view::npos) {
            take(TextPiece{TextPiece::Kind::unclosed, text.substr(at), at});
            return;
        }
        take(TextPiece{TextPiece::Kind::placeholder, text.substr(i, close - i), at});
        plain_from = i = close + 1;
    }
    plain_to(text.size());
}

// A value for a placeholder: its name and what it stands for.
using Filler = std::pair<std::string_view, std::string_view>;

// `text` with each {name} replaced by its value, {{ and }} by one brace. A
// name with no value stays as it was written (the reader refuses those).
std::string fill(std::string_view text, std::initializer_list<Filler> values = {});

// What the player types to walk by compass word `w`, whose text is `text`:
// the word as the game shows it (its braces single). On a terminal that
// shows only ASCII (`ascii_only`), what that terminal shows of it; or, when
// it cannot show the whole word (北, СЕВЕР), the game's own compass word,
// which any keyboard types.
std::string compass_typed(Word w, std::string_view text, bool ascii_only);

}  // namespace szkolne
