// Program start: the command line first, then a fresh game on the real terminal at the main menu.
#include <cstdio>

#include "console/cli.hpp"
#include "game/game.hpp"
#include "platform/terminal.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto answer = szkolne::command_line(args)) {
        std::fputs(answer->out.c_str(), stdout);
        std::fputs(answer->err.c_str(), stderr);
        return std::fflush(stdout) == 0 ? answer->status : 1;
    }
    const auto console = szkolne::make_terminal();
    szkolne::Game game{{}, *console};
    return szkolne::run(game, szkolne::Activity::menu);
}
