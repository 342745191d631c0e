// The game state: everything the activities share, in one record.
#pragma once

#include <string>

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

    std::string ruch;  // last direction word typed

    int hp = 0;    // player's health
    int dmg = 0;   // player's damage bound: a hit is 0 .. dmg-1
    int fhp = 0;   // player's health when the current duel began
    int fdmg = 0;  // player's last hit
    float exp = 0.0f;
    float nexp = 100.0f;  // experience for the next level
    int lvl = 1;
    int ehp = 0;    // boss's health
    int edmg = 0;   // boss's damage bound
    int fedmg = 0;  // boss's last hit
    int x = 2;      // column: 1 west .. 3 east
    int y = 1;      // row: 1 south .. 3 north

    bool operator==(const State&) const = default;

    bool all_bosses_met() const { return !walka1 && !walka2 && !walka3 && !walka4 && !walka5 && !walka6 && !walka7; }
};

}  // namespace szkolne
