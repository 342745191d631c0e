// A fresh game on a scripted console, for tests.
#pragma once

#include <string>
#include <vector>

#include "game.hpp"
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

// How often `needle` occurs in `hay`.
inline std::size_t occurrences(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + needle.size())) ++n;
    return n;
}

}  // namespace szkolne::test
