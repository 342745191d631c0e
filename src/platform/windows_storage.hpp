// The kept game on Windows: a file in the player's local application data.
#pragma once

#include <string>
#include <vector>

#include "game/settings.hpp"
#include "game/storage.hpp"

namespace szkolne {

// %LOCALAPPDATA%\szkolne-rpg\zapis.txt; a lock on zapis.lock, held while
// the game runs, keeps a second game off it.
class WindowsStorage final : public Storage {
public:
    static std::wstring default_folder();

    // `name`: the files' name before .txt and .lock (see keep_name());
    // `earlier`: the names earlier versions gave it (see earlier_keep_names()),
    // whose record load() takes over, never over one of `name`'s, when it `fits`.
    explicit WindowsStorage(std::wstring folder, std::string name = std::string(builtin_keep_name), std::vector<std::string> earlier = {},
                            FitsStory fits = {})
        : folder_(std::move(folder)), name_(std::move(name)), earlier_(std::move(earlier)), fits_(std::move(fits)) {
        story_id = std::string(own_kept_id);
    }
    ~WindowsStorage() override;
    WindowsStorage(const WindowsStorage&) = delete;
    WindowsStorage& operator=(const WindowsStorage&) = delete;

    Claim claim(std::string& why) override;
    Loaded load() override;
    bool store(std::string_view record, std::string& why) override;
    std::string set_aside() override;

private:
    std::wstring path(const std::wstring& name) const { return folder_ + L"\\" + name; }

    std::wstring folder_;
    std::string name_;
    std::vector<std::string> earlier_;
    FitsStory fits_;
    void* lock_ = nullptr;  // the lock file's handle, locked for the life of the game
};

// %APPDATA%\szkolne-rpg\ustawienia.txt: settings roam with the player.
class WindowsSettings final : public SettingsStore {
public:
    static std::wstring default_folder();
    explicit WindowsSettings(std::wstring folder) : folder_(std::move(folder)) {}
    Loaded load() override;
    bool store(std::string_view record, std::string& why) override;

private:
    std::wstring folder_;
};

}  // namespace szkolne
