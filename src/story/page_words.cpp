// The players' page's own words (its controls), which a story's `*words` may give like the engine's.
#include <array>

#include "story/words.hpp"

namespace szkolne {

namespace {

// Names begin with `page_`; none yet: the page's controls are added here.
constexpr std::array<PageWordInfo, 0> page_table{};

}  // namespace

std::span<const PageWordInfo> page_word_table() { return page_table; }

}  // namespace szkolne
