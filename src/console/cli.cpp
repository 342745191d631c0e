// --help, --version, and a clear refusal of anything else.
#include "console/cli.hpp"

#include "console/dice.hpp"
#include "console/language.hpp"
#include "console/text.hpp"

#ifndef SZKOLNE_VERSION
// Used when the build defines no version of its own. It has to be a string literal, since the
// --version answer joins it to its neighbours at compile time.
#define SZKOLNE_VERSION "0.0.0"
#endif

namespace szkolne {

namespace {

// The limits told here are enforced by separate numbers in command_line (1 to 100000 for --runs, 0
// to 100 for --answers), so a change to one needs the same change in the other.
constexpr std::string_view usage =
    "Usage: szkolne-rpg [--new] [--speed=SPEED] [--whole-lines | --no-whole-lines]\n"
    "                   [--seed=N] [--story FILE]\n"
    "       szkolne-rpg --check FILE\n"
    "       szkolne-rpg --balance FILE [--runs=N] [--seed=N] [--answers=P]\n"
    "       szkolne-rpg --help | --version\n"
    "\n"
    "A small text role-playing game set in a school whose teachers have turned\n"
    "into bosses. Its own story is Polish, written without diacritics; a story\n"
    "of your own (--story) says every word of the game in its own language.\n"
    "\n"
    "How to play:\n"
    "  At the menu type 1 and Enter, then choose a class: 1, 2 or 3.\n"
    "  Walk the 3 x 3 map with NORTH, SOUTH, EAST or WEST (capitals) and Enter.\n"
    "  Duels play themselves. A lost duel leads back to the menu: choose a class\n"
    "  again and play on in the same place, that teacher met, without what the\n"
    "  levels added to health and damage. Once all seven teachers are met, won\n"
    "  or lost, Blok A opens for the finale; after an ending the menu is back.\n"
    "  The game is kept at every step and goes on where it stopped next time.\n"
    "\n"
    "Options:\n"
    "      --new             start a fresh game; it replaces the kept one\n"
    "      --speed=SPEED     how fast the story is typed: normal (50 ms a letter,\n"
    "                        as the game was made), fast (10 ms) or instant;\n"
    "                        pauses between lines stay as they are\n"
    "      --whole-lines     show each line whole when its last letter is due\n"
    "                        (the same rhythm; screen readers speak whole lines)\n"
    "      --no-whole-lines  type letter by letter again\n"
    "      --story FILE      play the story in FILE instead of the game's own;\n"
    "                        each story keeps a game of its own\n"
    "      --check FILE      check the story in FILE and exit: each problem as\n"
    "                        FILE:LINE:COLUMN: message, nothing when it is sound\n"
    "      --balance FILE    print each duel's exact odds and length for every\n"
    "                        class against every teacher, then play the whole\n"
    "                        game --runs times (1000 by default) in virtual time\n"
    "                        with random moves and answers: per class, defeats,\n"
    "                        length and endings, and the lines no one saw\n"
    "      --runs=N          how many games --balance plays, from 1 to 100000;\n"
    "                        only with --balance\n"
    "      --answers=P       --balance's pupil answers a question right P% of the\n"
    "                        time, P from 0 to 100 (by default the question duels\n"
    "                        are weighed at 50, 70 and 90, and the games at 70)\n"
    "      --seed=N          draw the duels' blows from seed N, a whole number from\n"
    "                        0 to 18446744073709551615: the same on every run and\n"
    "                        platform, so with --new the same answers replay the\n"
    "                        same game (szkolne-rpg --new --seed=7 < answers.txt)\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "  --speed and --whole-lines are remembered for the next runs.\n"
    "  --story, --check and --balance: one of them at a time.\n"
    "\n"
    "Files:\n"
    "  The kept games: in $XDG_STATE_HOME/szkolne-rpg/ (by default\n"
    "  ~/.local/state/szkolne-rpg/; on Windows %LOCALAPPDATA%\\szkolne-rpg\\),\n"
    "  zapis.txt for the game's own story and zapis-NAME-HASH.txt for each\n"
    "  story of your own, each with its .lock; a damaged one is set aside\n"
    "  beside it. See szkolne-rpg(6).\n"
    "  The settings: $XDG_CONFIG_HOME/szkolne-rpg/ustawienia.txt (by default\n"
    "  ~/.config/szkolne-rpg/; on Windows %APPDATA%\\szkolne-rpg\\).\n"
    "  How a story file is written: szkolne-rpg(5).\n"
    "\n"
    "Exit status:\n"
    "  0  you left through the menu, or the input ended\n"
    "  1  the output could no longer be written; --check and --balance: the\n"
    "     story has errors\n"
    "  2  a command-line argument the game does not know, or a story refused\n";

// The options that take a file, by the argument that gives one ("--check", "--check=FILE").
std::optional<std::string_view> file_option(std::string_view arg) {
    // An exact match or an '=' right after the name is required: "--check=a" gives "--check",
    // while "--checks" gives nothing. The size is compared before the character is read, so the
    // index stays inside the argument. "--check=" counts as a match too, and the caller refuses
    // its empty file. The returned view points at a literal, so it does not depend on the
    // argument's lifetime.
    for (const std::string_view option : {"--story", "--check", "--balance"})
        if (arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '='))
            return option;
    return std::nullopt;
}

}  // namespace

// Gives an Answer when the run ends here (help or version text with status 0, a refusal with
// status 2) and nothing when the program should go on with what was put into start. start is
// filled as the arguments are read, so after a refusal it may hold the settings that came before
// the bad one.
std::optional<Answer> command_line(const std::vector<std::string_view>& args, Start& start) {
    // These are only noted during the loop, so that later arguments are still examined: "--help
    // --bogus" is refused with status 2 instead of showing the help.
    bool help = false, version = false, runs = false;
    // An argument is quoted with its control characters made visible.
    const auto refuse = [](const std::string& what) {
        return Answer{{}, tr("szkolne-rpg: %s\nTry 'szkolne-rpg --help' for more information.\n", {visible(what)}), 2};
    };
    std::optional<std::string_view> file_given;  // the first of --story, --check and --balance
    // The body moves i on as well when a value stands in an argument of its own. That argument is
    // taken as it is, even if it looks like an option: "--story --new" names a file called
    // "--new".
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--new") {
            start.fresh = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--whole-lines" || arg == "--no-whole-lines") {
            // Both spellings set the same field, so the later one on the line wins.
            start.whole_lines = arg == "--whole-lines";
        } else if (const auto option = file_option(arg)) {
            // This has to come before the ++i below, which would otherwise read past the end of
            // args.
            if (arg == *option && i + 1 == args.size())
                return refuse(tr("option '%s' needs a file", {*option}));
            // The extra 1 skips the '=': for "--check=a.story" the name has 7 characters and the
            // file starts at index 8.
            const std::string_view file = arg == *option ? args[++i] : arg.substr(option->size() + 1);
            // Reached with an empty file from both "--story=" and a separate empty argument.
            if (file.empty()) return refuse(tr("option '%s' needs a file", {*option}));
            // Each asks for something else to be done with a file: one at a time.
            if (file_given && *file_given != *option)
                return refuse(tr("options '%s' and '%s' cannot be used together", {*file_given, *option}));
            // The same option may be repeated, and its last file then replaces the earlier one. In
            // the choice below --balance is what remains after the other two, so a further name in
            // file_option would need a branch here.
            file_given = *option;
            (*option == "--check" ? start.check : *option == "--story" ? start.story : start.balance) = std::string(file);
        } else if (arg == "--runs" || arg.starts_with("--runs=")) {
            if (arg == "--runs" && i + 1 == args.size()) return refuse(tr("option '--runs' needs a value"));
            // 7 is the length of "--runs=".
            const std::string_view value = arg == "--runs" ? args[++i] : arg.substr(7);
            const auto n = seed_named(value);
            // The missing value is tested first, since *n may be read only when there is one. The
            // upper bound also makes the narrowing to int below lossless.
            if (!n || *n < 1 || *n > 100000)
                return refuse(tr("not a number of games '%s' (a whole number from 1 to 100000)", {value}));
            start.runs = static_cast<int>(*n);
            runs = true;
        } else if (arg == "--answers" || arg.starts_with("--answers=")) {
            if (arg == "--answers" && i + 1 == args.size()) return refuse(tr("option '--answers' needs a value"));
            const std::string_view value = arg == "--answers" ? args[++i] : arg.substr(10);
            const auto n = seed_named(value);
            // Unlike --runs, 0 is accepted here: it stands for a pupil who gets no question right.
            if (!n || *n > 100)
                return refuse(tr("not a share of right answers '%s' (a whole number from 0 to 100)", {value}));
            start.answers = static_cast<int>(*n);
        } else if (arg == "--speed" || arg.starts_with("--speed=")) {
            if (arg == "--speed" && i + 1 == args.size()) return refuse(tr("option '--speed' needs a value"));
            const std::string_view value = arg == "--speed" ? args[++i] : arg.substr(8);
            start.speed = speed_named(value);
            // An unrecognised name leaves start.speed empty, and that is what tells it from a
            // known one.
            if (!start.speed) return refuse(tr("unknown speed '%s' (normal, fast or instant)", {value}));
        } else if (arg == "--seed" || arg.starts_with("--seed=")) {
            if (arg == "--seed" && i + 1 == args.size()) return refuse(tr("option '--seed' needs a value"));
            const std::string_view value = arg == "--seed" ? args[++i] : arg.substr(7);
            start.seed = seed_named(value);
            if (!start.seed) return refuse(tr(not_a_seed, {value}));
        } else {
            // A bare file name ends up here as well, because a story is taken only through an
            // option.
            return refuse(tr("unknown argument '%s'", {arg}));
        }
    }
    // Help goes before version when both are given, and both go before the --runs rule, so "--help
    // --runs=5" shows the help.
    if (help) return Answer{tr(usage), {}, 0};
    if (version) return Answer{"szkolne-rpg " SZKOLNE_VERSION "\n", {}, 0};
    // Checked after the loop because the options may come in either order: "--runs=5 --balance
    // FILE" is fine.
    if (runs && !start.balance) return refuse(tr("option '--runs' goes with '--balance' only"));
    return std::nullopt;
}

}  // namespace szkolne
