// The school map as a table, north row first as it is drawn.
#include "game/school_map.hpp"

#include <array>

#include "game/scenes.hpp"

namespace szkolne {

namespace {

using K = Location::Kind;

// rows[0] is row 3 (north); columns run west to east.
const std::array<std::array<Location, 3>, 3> rows = {{
    {{{"Blok C", K::boss, &State::walka4, orteza},
      {"Orlik", K::boss, &State::walka5, wardek},
      {"Blok B", K::boss, &State::walka3, pernik}}},
    {{{"Blok D", K::boss, &State::walka6, pyrtek},
      {"Korytarz", K::boss, &State::walka1, zelwer},
      {"Aula", K::boss, &State::walka7, ksiadz}}},
    {{{"Blok E", K::boss, &State::walka2, rilko},
      {"Glowne wejscie", K::entrance, &State::wejsciex, wejscie},
      {"Blok A", K::final_block, nullptr, nullptr}}},
}};

}  // namespace

const Location* location_at(int x, int y) {
    if (x < 1 || x > 3 || y < 1 || y > 3) return nullptr;
    return &rows[static_cast<std::size_t>(3 - y)][static_cast<std::size_t>(x - 1)];
}

}  // namespace szkolne
