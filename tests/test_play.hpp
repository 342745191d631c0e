// A fresh game on a scripted console, for tests.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game/school_map.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {

struct Play {
    ScriptedConsole con;
    Game g{{}, con};
    int status = -1;

    explicit Play(std::string input, std::vector<std::uint32_t> randoms = {0})
        : con(std::move(input), std::move(randoms)) {}

    // Runs until the game ends (here usually because the scripted input ran out).
    Play& from(Activity a = Activity::menu) {
        status = run(g, a);
        return *this;
    }
    // Runs a single activity and says where it hands over.
    Activity once(Activity a) { return step(g, a); }

    // The pauses made, in order.
    std::vector<int> pauses() const {
        std::vector<int> out;
        for (const auto& e : con.events())
            if (e.kind == ScriptedConsole::Kind::pause) out.push_back(e.ms);
        return out;
    }
    std::size_t count(ScriptedConsole::Kind kind) const {
        std::size_t n = 0;
        for (const auto& e : con.events()) n += e.kind == kind;
        return n;
    }
};

// Decides each duel by where it is fought: the winner always lands its
// strongest blow, the loser none. Draws alternate, the player's first.
inline void rig_duels(Play& p, std::set<std::string> lost_at) {
    auto draws = std::make_shared<std::uint64_t>(0);
    p.con.set_random([&st = p.g.st, lost_at = std::move(lost_at), draws]() -> std::uint32_t {
        const bool players = (*draws)++ % 2 == 0;
        const bool lose = lost_at.count(std::string(location_at(st.x, st.y)->name)) > 0;
        if (players) return lose ? 0u : static_cast<std::uint32_t>(st.dmg - 1);
        return lose ? static_cast<std::uint32_t>(hardest_blow(st.edmg)) : 0u;
    });
}

// A whole game through every activity, every ending and a lost duel (with
// rig_duels(p, {"Blok B"})); the golden transcript is of this game.
inline const char* const whole_game_input =
    "3\n"                  // the about screen first
    "1\n1\n"               // Matfiz; the entrance scene
    "SOUTH\nNORTH\n"       // off the map and back
    "NORTH\n"              // Korytarz: won
    "REF\n"                // redraws the place
    "WEST\n"               // Blok D: won, a level after the next move
    "NORTH\n"              // Blok C: won
    "EAST\n"               // Orlik: won
    "EAST\n"               // Blok B: lost
    "1\n2\n"               // Human
    "SOUTH\n"              // Aula: won
    "WEST\nWEST\nSOUTH\n"  // Blok E: won
    "EAST\nEAST\n"         // Blok A opens
    "0\n"                  // a wrong pill: the scene again
    "2\n"                  // green
    "1\n3\n"
    "3\n"  // Biolchem, back in Blok A: blue
    "1\n1\n"
    "1\n4\n"  // red, then a wrong mask: the scene again
    "1\n1\n"  // red, mask 1A
    "1\n1\n"
    "1\n2\n"  // red, mask 2C
    "1\n1\n"
    "1\n3\n"  // red, mask 1B
    "2\n";    // leave

// How often `needle` occurs in `hay`.
inline std::size_t occurrences(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + needle.size())) ++n;
    return n;
}

}  // namespace szkolne::test
