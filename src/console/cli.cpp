// --help, --version, and a clear refusal of anything else.
#include "console/cli.hpp"

#ifndef SZKOLNE_VERSION
#define SZKOLNE_VERSION "0.0.0"
#endif

namespace szkolne {

namespace {

constexpr std::string_view usage =
    "Usage: szkolne-rpg [--new | --help | --version]\n"
    "\n"
    "A small text role-playing game set in a school whose teachers have turned\n"
    "into bosses. All its texts are Polish, written without diacritics.\n"
    "\n"
    "How to play:\n"
    "  At the menu type 1 and Enter, then choose a class: 1, 2 or 3.\n"
    "  Walk the 3 x 3 map with NORTH, SOUTH, EAST or WEST (capitals) and Enter.\n"
    "  Duels play themselves; beat all seven teachers and Blok A opens.\n"
    "  The game is kept at every step and goes on where it stopped next time.\n"
    "\n"
    "Options:\n"
    "      --new      start a fresh game; it replaces the kept one\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Files:\n"
    "  The kept game: $XDG_STATE_HOME/szkolne-rpg/zapis.txt (by default\n"
    "  ~/.local/state/szkolne-rpg/zapis.txt; on Windows\n"
    "  %LOCALAPPDATA%\\szkolne-rpg\\zapis.txt). See szkolne-rpg(6).\n"
    "\n"
    "Exit status:\n"
    "  0  you left through the menu, or the input ended\n"
    "  1  the output could no longer be written\n"
    "  2  a command-line argument the game does not know\n";

}  // namespace

std::optional<Answer> command_line(const std::vector<std::string_view>& args, Start& start) {
    bool help = false, version = false;
    for (const std::string_view arg : args) {
        if (arg == "--new") {
            start.fresh = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else {
            return Answer{{},
                          "szkolne-rpg: unknown argument '" + std::string(arg) +
                              "'\nTry 'szkolne-rpg --help' for more information.\n",
                          2};
        }
    }
    if (help) return Answer{std::string(usage), {}, 0};
    if (version) return Answer{"szkolne-rpg " SZKOLNE_VERSION "\n", {}, 0};
    return std::nullopt;
}

}  // namespace szkolne
