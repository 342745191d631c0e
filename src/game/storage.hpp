// Where a kept game lives (a file, the page's storage): the platform's side of keeping.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "story/file.hpp"

namespace szkolne {

// The files of a kept game, in its folder, on every platform that has files:
// the game's own story's, and each other story's under a name of its own
// (see keep_name()), with ".txt", ".txt.new" (the next record, until it takes
// its place) and ".lock" after it.
inline constexpr std::string_view record_file = "zapis.txt";
inline constexpr std::string_view temp_file = "zapis.txt.new";
inline constexpr std::string_view lock_file = "zapis.lock";
// The player's settings, in a folder of their own (see settings.hpp).
inline constexpr std::string_view settings_file = "ustawienia.txt";

// The name a bad record is set aside under: the record's, ".bad-" and the
// local time; from the second attempt on (that name taken) a number follows.
inline std::string aside_name(std::time_t now, int attempt, std::string_view record = record_file) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string name = std::string(record) + ".bad-" + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name;
}

// Whether a record the version before kept under a story's earlier name
// (see earlier_keep_names()) is a game of this story, to be taken over.
using FitsStory = std::function<bool(std::string_view record)>;

// What a load found: no record, a record's bytes (sound or not: the reader
// judges them), or a record that is there but cannot be read now, which is
// never taken for a damaged one.
struct Loaded {
    enum class Kind { none, found, unreadable };
    Kind kind = Kind::none;
    std::string bytes;  // found: the record as it is
    std::string why;    // unreadable: why, in the player's words

    static Loaded nothing() { return {}; }
    static Loaded record(std::string b) { return {Kind::found, std::move(b), {}}; }
    static Loaded cannot_read(std::string w) { return {Kind::unreadable, {}, std::move(w)}; }
};

class Storage {
public:
    enum class Claim { ours, elsewhere, unavailable };

    virtual ~Storage() = default;

    // Claims the kept game for this process, for its whole life (a lock), so
    // a second game at once finds out. `why` says what failed.
    virtual Claim claim(std::string& why) = 0;
    // The record kept, if there is one.
    virtual Loaded load() = 0;
    // Puts `record` in place of the old one, whole or not at all: a crash at
    // any instant leaves one of the two. False, with `why`, when it failed.
    virtual bool store(std::string_view record, std::string& why) = 0;
    // Moves an unreadable record aside, never deleting or overwriting one;
    // the name it has now, or "" when it could not be moved.
    virtual std::string set_aside() = 0;
    // How many hand-overs in a row a store may fail before keeping stops. A
    // file may be held for a while by another program (a virus scanner), so
    // a failed store is tried again at the next hand-over.
    virtual int failures_to_give_up() const { return 3; }
    // How the player starts afresh here: on a terminal, the command line
    // (fresh_command, which whoever makes a terminal's storage sets for the
    // story played).
    virtual std::string fresh_hint() const { return fresh_command; }
    std::string fresh_command = "szkolne-rpg --new";
    // Whose game is kept here: the kept_id() of the story played, which
    // every record it keeps says. A terminal's storage starts as the game's
    // own story's (own_kept_id); whoever makes one for another story, or a
    // page's, says whose.
    std::string story_id;
};

}  // namespace szkolne
