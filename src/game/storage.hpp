// Where a kept game lives (a file, the page's storage): the platform's side of keeping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace szkolne {

class Storage {
public:
    enum class Claim { ours, elsewhere, unavailable };

    virtual ~Storage() = default;

    // Claims the kept game for this process, for its whole life (a lock), so
    // a second game at once finds out. `why` says what failed.
    virtual Claim claim(std::string& why) = 0;
    // The record kept, or nothing when there is none (or it cannot be read).
    virtual std::optional<std::string> load() = 0;
    // Puts `record` in place of the old one, whole or not at all: a crash at
    // any instant leaves one of the two. False, with `why`, when it failed.
    virtual bool store(std::string_view record, std::string& why) = 0;
    // Moves an unreadable record aside, never deleting or overwriting one;
    // the name it has now, or "" when it could not be moved.
    virtual std::string set_aside() = 0;
    // How the player starts afresh here ("szkolne-rpg --new").
    virtual std::string fresh_hint() const = 0;
};

}  // namespace szkolne
