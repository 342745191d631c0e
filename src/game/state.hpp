// The game state: everything the activities share, in one record.
#pragma once

#include <array>
#include <string>

#include "story/story.hpp"

namespace szkolne {

struct State {
    bool player_code = false;  // the turn cycle runs while this is false
    int command = 0;           // last number typed at the menu or the class selection
    int odpowiedz = 0;         // pill number typed in the final scene

    // A boss location's scene is still to be played (its boss is still to be met).
    bool walka1 = true;    // Korytarz
    bool walka2 = true;    // Blok E
    bool walka3 = true;    // Blok B
    bool walka4 = true;    // Blok C
    bool walka5 = true;    // Orlik
    bool walka6 = true;    // Blok D
    bool walka7 = true;    // Aula
    bool wejsciex = true;  // the entrance scene is still to be played
    // The teachers of a story beyond its seventh, from walka8 on: the first
    // seven keep the names the game and its kept records always gave them.
    std::array<bool, max_teachers - 7> walka_more = all_pending();

    std::string ruch;  // last direction word typed

    int hp = 0;    // player's health
    int dmg = 0;   // player's damage bound (see hardest_blow)
    int fhp = 0;   // player's health when the current duel began
    int fdmg = 0;  // player's last hit
    float exp = 0.0f;
    float nexp = static_cast<float>(level_exp);  // experience for the next level
    int lvl = 1;
    int ehp = 0;    // boss's health
    int edmg = 0;   // boss's damage bound
    int fedmg = 0;  // boss's last hit
    int asking = 0;  // the question a question duel is asking, from 1 in its teacher's list (0: none)
    int x = 2;      // column: 1 west .. 3 east
    int y = 1;      // row: 1 south .. 3 north

    bool operator==(const State&) const = default;

    // The flag of teacher n (from 1), by its place in the story.
    bool& walka(int n) {
        switch (n) {
            case 1: return walka1;
            case 2: return walka2;
            case 3: return walka3;
            case 4: return walka4;
            case 5: return walka5;
            case 6: return walka6;
            case 7: return walka7;
            default: return walka_more[static_cast<std::size_t>(n - 8)];
        }
    }
    bool walka(int n) const { return const_cast<State*>(this)->walka(n); }
    // Whether the first `teachers` teachers have all been met.
    bool all_met(int teachers) const {
        for (int n = 1; n <= teachers; ++n)
            if (walka(n)) return false;
        return true;
    }

private:
    static constexpr std::array<bool, max_teachers - 7> all_pending() {
        std::array<bool, max_teachers - 7> a{};
        for (bool& b : a) b = true;
        return a;
    }
};

}  // namespace szkolne
