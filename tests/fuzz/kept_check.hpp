// What the fuzz targets ask of every game they keep: each record stored reads
// back as itself, and a game goes on from the last one.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "game/game.hpp"
#include "memory_storage.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {

inline void check_read_back(const MemoryStorage& storage, const Story& story = builtin_story()) {
    for (const std::string& r : storage.stored)
        if (!read_back_fault(r, story).empty()) std::abort();
}

// Stops at the first fault: abort() is how a fuzz target reports one.
inline void check_kept(const MemoryStorage& storage) {
    check_read_back(storage);
    if (storage.stored.empty()) return;
    MemoryStorage next;
    next.record = storage.stored.back();
    ScriptedConsole con("1\n1\nNORTH\nWEST\nEAST\n1\n", {7, 3, 1});
    con.keep_events(false);
    con.set_budget(200000);
    Game g{{}, con};
    g.storage = &next;
    const Activity at = begin(g, false);
    if (!next.aside.empty() || g.storage == nullptr) std::abort();  // refused, or not kept any more
    try {
        run(g, at);
    } catch (const OutOfBudget&) {
        std::abort();
    }
    check_read_back(next);
}

}  // namespace szkolne::test
