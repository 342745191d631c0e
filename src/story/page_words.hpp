// The players' page's own words as a story's page says them: the story's own text, or the default for its language.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/language.hpp"
#include "story/story.hpp"

namespace szkolne {

// Whether `tag` is a language tag a story may give: a language's code of 2
// or 3 letters (pl, pol), then parts of 1 to 8 letters or digits, each after
// one '-' (pt-BR, sr-Latn), 35 characters at most.
bool is_language_tag(std::string_view tag);
// The language the page and its notices speak for a story in `tag`: Polish
// for Polish (pl, pol, pl-PL...), English for any other, which the game does
// not speak (a story in that language gives the page its own words instead).
Language page_language(std::string_view tag);

// Page word `index` (into page_word_table()) as the story's page says it, its
// placeholders left as written.
std::string_view page_word(const Story& story, std::size_t index);

}  // namespace szkolne
