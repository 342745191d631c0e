// The kept game on Linux and macOS: a file in the player's state folder.
#pragma once

#include <string>
#include <vector>

#include "game/settings.hpp"
#include "game/storage.hpp"

namespace szkolne {

// $XDG_STATE_HOME/szkolne-rpg/zapis.txt (by default under
// ~/.local/state), the folder 0700 and the file 0600. A lock on
// zapis.lock, held while the game runs, keeps a second game off it.
class PosixStorage final : public Storage {
public:
    // The folder from the environment as the XDG rules give it.
    static std::string default_folder();

    // `name`: the files' name before .txt and .lock (see keep_name());
    // `earlier`: the names earlier versions gave it (see earlier_keep_names()),
    // whose record load() takes over, never over one of `name`'s, when it `fits`.
    explicit PosixStorage(std::string folder, std::string name = std::string(builtin_keep_name), std::vector<std::string> earlier = {},
                          FitsStory fits = {})
        : folder_(std::move(folder)), name_(std::move(name)), earlier_(std::move(earlier)), fits_(std::move(fits)) {
        story_id = std::string(own_kept_id);
    }
    ~PosixStorage() override;
    PosixStorage(const PosixStorage&) = delete;
    PosixStorage& operator=(const PosixStorage&) = delete;

    Claim claim(std::string& why) override;
    Loaded load() override;
    bool store(std::string_view record, std::string& why) override;
    std::string set_aside() override;

private:
    std::string folder_;
    std::string name_;
    std::vector<std::string> earlier_;
    FitsStory fits_;
    int dir_ = -1;   // the folder, opened once: every file is reached through it
    int lock_ = -1;  // zapis.lock, locked for the life of the game
};

// $XDG_CONFIG_HOME/szkolne-rpg/ustawienia.txt (by default under ~/.config).
class PosixSettings final : public SettingsStore {
public:
    static std::string default_folder();
    explicit PosixSettings(std::string folder) : folder_(std::move(folder)) {}
    Loaded load() override;
    bool store(std::string_view record, std::string& why) override;

private:
    std::string folder_;
};

}  // namespace szkolne
