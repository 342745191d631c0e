// The hand-over loop: one activity at a time, never one inside another.
#include "game/game.hpp"

#include "console/language.hpp"
#include "game/record.hpp"

namespace szkolne {

Activity step(Game& g, Activity a) {
    switch (a) {
        case Activity::menu: return menu(g);
        case Activity::klasa: return klasa(g);
        case Activity::gra: return g.st.player_code ? Activity::quit : gra(g);
        case Activity::fight: return fight(g);
        case Activity::ermold: return ermold(g);
        case Activity::quit: break;
    }
    return Activity::quit;
}

State fresh_state(const Story& story) {
    State st;
    st.x = story.start_x;
    st.y = story.start_y;
    return st;
}

void tell(Console& con, const std::string& text) {
    con.notice(text);
    con.pause(1500);
}

namespace {

void tell(Game& g, const std::string& text) { tell(g.con, text); }

void stop_keeping(Game& g, const std::string& text) {
    tell(g, text);
    g.storage = nullptr;
}

}  // namespace

Activity begin(Game& g, bool fresh) {
    if (g.storage == nullptr) return Activity::menu;
    std::string why;
    switch (g.storage->claim(why)) {
        case Storage::Claim::ours: break;
        case Storage::Claim::elsewhere:
            stop_keeping(g, tr("The game is already open in another window; here you play without saving."));
            return Activity::menu;
        case Storage::Claim::unavailable:
            stop_keeping(g, tr("Cannot save the game (%s); playing on without saving.", {why}));
            return Activity::menu;
    }
    if (fresh) return Activity::menu;  // the first hand-over replaces the kept game
    const Loaded found = g.storage->load();
    if (found.kind == Loaded::Kind::unreadable) {
        // Not damage: the record stays as it is, and nothing is written over it.
        stop_keeping(g, tr("Cannot read the saved game now (%s); playing without saving, and the save stays untouched.",
                            {found.why}));
        return Activity::menu;
    }
    if (found.kind == Loaded::Kind::none) {
        // Nothing kept: the world as it starts needs no record, so the first
        // one is written at the first change, and the menu is up at once.
        g.kept = to_record(g.st, Activity::menu, g.story, g.storage->story_id);
        return Activity::menu;
    }
    const Parsed parsed = from_record(found.bytes, g.story, g.storage->story_id);
    if (parsed.other_story) {
        // Never set aside nor written over: it is that story's game, not damage.
        stop_keeping(g, tr("The saved game here is another story's; playing without saving."));
        return Activity::menu;
    }
    if (!parsed.kept) {
        const std::string aside = g.storage->set_aside();
        if (parsed.misfit && !g.story.builtin) {
            // A story that changed since its game was kept: that game is no longer playable here.
            if (aside.empty())
                stop_keeping(g, tr("The saved game no longer fits the story (%s); starting afresh without saving.",
                                   {parsed.why}));
            else
                tell(g, tr("The saved game no longer fits the story (%s) and was set aside as %s. Starting afresh.",
                           {parsed.why, aside}));
            return Activity::menu;
        }
        if (aside.empty()) {
            // Left where it is, and never written over.
            stop_keeping(g, tr("The saved game is damaged (%s); starting afresh without saving.", {parsed.why}));
        } else {
            tell(g, tr("The saved game was damaged (%s) and was set aside as %s. Starting afresh.", {parsed.why, aside}));
        }
        return Activity::menu;
    }
    g.st = parsed.kept->st;
    g.kept = found.bytes;
    // The story's own line: the player reads it in the story's language.
    tell(g, say(g, Word::resumed, {{"new_game", g.storage->fresh_hint()}}));
    return parsed.kept->next;
}

void keep(Game& g, Activity next) {
    if (g.storage == nullptr) return;
    std::string record = to_record(g.st, next, g.story, g.storage->story_id);
    if (record == g.kept) return;
    std::string why;
    if (g.storage->store(record, why)) {
        g.kept = std::move(record);
        g.failed_stores = 0;
        return;
    }
    // Tried again at the next hand-over (g.kept is still what is on the
    // disk, so that one stores whatever it holds), said once; only a store
    // that keeps failing ends keeping.
    if (++g.failed_stores >= g.storage->failures_to_give_up()) {
        stop_keeping(g, tr("Cannot save the game (%s); playing on without saving.", {why}));
    } else if (!g.told_retry) {
        g.told_retry = true;
        tell(g, tr("Cannot save the game now (%s); trying again at the next step.", {why}));
    }
}

namespace {

int play_on(Game& g, Activity first) {
    for (Activity a = first; a != Activity::quit;) {
        keep(g, a);
        a = step(g, a);
    }
    keep(g, Activity::menu);  // left through the menu: back at the menu next time
    return g.exit_status;
}

}  // namespace

int run(Game& g, Activity first) {
#if !defined(__cpp_exceptions)
    return play_on(g, first);  // a console that closes stops the program there (SZKOLNE_THROW)
#else
    try {
        return play_on(g, first);
    } catch (const InputEnded&) {
        // Leave the shell prompt a line of its own.
        try {
            g.con.write("\n");
        } catch (const ConsoleClosed&) {
        }
        return 0;
    } catch (const OutputClosed&) {
        return 1;
    }
#endif
}

}  // namespace szkolne
