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
        return lose ? static_cast<std::uint32_t>(st.edmg - 1) : 0u;
    });
}

// How often `needle` occurs in `hay`.
inline std::size_t occurrences(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + needle.size())) ++n;
    return n;
}

}  // namespace szkolne::test
