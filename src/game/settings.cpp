// Reading and writing the player's settings, and choosing those to play with.
#include "game/settings.hpp"

namespace szkolne {

namespace {

constexpr std::string_view version_line = "szkolne-rpg-ustawienia=1";

ParsedSettings bad(std::string why) { return ParsedSettings{std::nullopt, std::move(why)}; }

}  // namespace

std::string to_settings(const Typing& typing) {
    std::string r(version_line);
    r += "\nspeed=";
    r += speed_name(typing.speed);
    r += "\nwhole_lines=";
    r += typing.whole_lines ? '1' : '0';
    r += '\n';
    return r;
}

ParsedSettings from_settings(std::string_view text) {
    if (text.size() > 1024) return bad("za duzy plik");
    if (!text.starts_with(std::string(version_line) + "\n")) return bad("to nie sa ustawienia tej wersji");
    if (text.back() != '\n') return bad("niepelny plik");
    Typing t;
    bool have_speed = false, have_whole = false;
    for (std::size_t pos = version_line.size() + 1; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t eq = line.find('=');
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        if (key == "speed" && !have_speed) {
            const auto s = speed_named(value);
            if (!s) return bad("zla wartosc speed");
            t.speed = *s;
            have_speed = true;
        } else if (key == "whole_lines" && !have_whole) {
            if (value != "0" && value != "1") return bad("zla wartosc whole_lines");
            t.whole_lines = value == "1";
            have_whole = true;
        } else {
            return bad("zla linia " + std::string(line.substr(0, 32)));
        }
    }
    return ParsedSettings{t, {}};
}

namespace {

// As the kept game's lines: held long enough to read before the menu clears it.
void tell(Console& con, const std::string& text) {
    con.notice(text);
    con.pause(1500);
}

}  // namespace

Typing settle_typing(SettingsStore& store, Console& con, const Start& start) {
    Typing typing;
    const Loaded found = store.load();
    if (found.kind == Loaded::Kind::unreadable) {
        tell(con, "Nie mozna odczytac ustawien (" + found.why + "); obowiazuja domyslne.");
    } else if (found.kind == Loaded::Kind::found) {
        const ParsedSettings parsed = from_settings(found.bytes);
        if (parsed.typing) {
            typing = *parsed.typing;
        } else {
            tell(con, "Plik ustawien jest uszkodzony (" + parsed.why + "); obowiazuja domyslne.");
        }
    }
    if (!start.speed && !start.whole_lines) return typing;
    if (start.speed) typing.speed = *start.speed;
    if (start.whole_lines) typing.whole_lines = *start.whole_lines;
    std::string why;
    if (!store.store(to_settings(typing), why))
        tell(con, "Nie mozna zapamietac ustawien (" + why + "); obowiazuja tylko teraz.");
    return typing;
}

}  // namespace szkolne
