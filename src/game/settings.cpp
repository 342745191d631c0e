// Reading and writing the player's settings, and choosing those to play with.
#include "game/settings.hpp"

#include "console/language.hpp"
#include "console/text.hpp"
#include "game/game.hpp"

namespace szkolne {

namespace {

// Compared whole by from_settings(), so a file with another version is refused before any of its
// lines is read.
constexpr std::string_view version_line = "szkolne-rpg-ustawienia=1";

ParsedSettings bad(std::string why) { return ParsedSettings{std::nullopt, std::move(why)}; }

}  // namespace

// Writes both settings each time, in a form from_settings() takes back, so a stored file does not
// depend on the defaults.
std::string to_settings(const Typing& typing) {
    std::string r(version_line);
    r += "\nspeed=";
    r += speed_name(typing.speed);
    r += "\nwhole_lines=";
    r += typing.whole_lines ? '1' : '0';
    r += '\n';
    return r;
}

ParsedSettings from_settings(std::string_view saved) {
    if (saved.size() > 1024) return bad(tr("settings file too large"));
    // Saved by an editor that ends lines with CR LF (Notepad): read as LF.
    std::string lf;
    // Only a CR right before an LF is dropped. A CR elsewhere stays in its line and spoils the key
    // or value there.
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (!(saved[i] == '\r' && i + 1 < saved.size() && saved[i + 1] == '\n')) lf += saved[i];
    const std::string_view text = lf;
    if (!text.starts_with(std::string(version_line) + "\n")) return bad(tr("not settings of this version"));
    // This makes sure the search for a line's end in the loop below always finds one.
    if (text.back() != '\n') return bad(tr("incomplete file"));
    Typing t;
    bool have_speed = false, have_whole = false;
    for (std::size_t pos = version_line.size() + 1; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        // A line without "=" becomes a key with an empty value, so "whole_lines" alone is refused
        // as a bad value.
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        // The lines may come in either order, and one left out keeps its default. A second "speed"
        // fails this test and ends up as a bad line, as does an empty line.
        if (key == "speed" && !have_speed) {
            const auto s = speed_named(value);
            if (!s) return bad(tr("bad value of %s", {"speed"}));
            t.speed = *s;
            have_speed = true;
        } else if (key == "whole_lines" && !have_whole) {
            if (value != "0" && value != "1") return bad(tr("bad value of %s", {"whole_lines"}));
            t.whole_lines = value == "1";
            have_whole = true;
        } else {
            // The line is cut to 32 bytes and passed through visible() before it goes into the
            // message.
            return bad(tr("bad line %s", {visible(first_bytes(line, 32))}));
        }
    }
    return ParsedSettings{t, {}};
}

Typing settle_typing(SettingsStore& store, Console& con, const Start& start) {
    Typing typing;
    const Loaded found = store.load();
    if (found.kind == Loaded::Kind::unreadable) {
        tell(con, tr("Cannot read the settings (%s); the defaults hold.", {found.why}));
    } else if (found.kind == Loaded::Kind::found) {
        const ParsedSettings parsed = from_settings(found.bytes);
        if (parsed.typing) {
            // Taken over only when the whole file was read, so a damaged one changes none of the
            // defaults.
            typing = *parsed.typing;
        } else {
            tell(con, tr("The settings file is damaged (%s); the defaults hold.", {parsed.why}));
        }
    }
    // A choice given at the start wins over the kept one, which wins over the default. Without
    // such a choice nothing is written.
    if (!start.speed && !start.whole_lines) return typing;
    if (start.speed) typing.speed = *start.speed;
    if (start.whole_lines) typing.whole_lines = *start.whole_lines;
    std::string why;
    // A failed write is only told to the player; the chosen settings are returned all the same.
    if (!store.store(to_settings(typing), why))
        tell(con, tr("Cannot remember the settings (%s); they hold for this run only.", {why}));
    return typing;
}

}  // namespace szkolne
