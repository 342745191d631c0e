// A story's place at a cell of its map.
#include "story/story.hpp"

namespace szkolne {

const Place* Story::at(int x, int y) const {
    if (x < 1 || x > columns || y < 1 || y > rows) return nullptr;
    const int i = cells[static_cast<std::size_t>((y - 1) * columns + (x - 1))];
    return i < 0 ? nullptr : &places[static_cast<std::size_t>(i)];
}

}  // namespace szkolne
