// Program start: the command line first, then the kept game (or a fresh one) on the real terminal.
#include <cstdio>

#include "console/cli.hpp"
#include "game/game.hpp"
#include "platform/terminal.hpp"

int main(int argc, char** argv) {
    szkolne::set_speech(szkolne::platform_speech());
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    szkolne::Start start;
    if (const auto answer = szkolne::command_line(args, start)) {
        szkolne::print(stdout, answer->out);
        szkolne::print(stderr, answer->err);
        return std::fflush(stdout) == 0 ? answer->status : 1;
    }
    const auto console = szkolne::make_terminal(start.seed);
    console->typing = szkolne::settle_typing(*szkolne::make_settings(), *console, start);
    const auto storage = szkolne::make_storage();
    szkolne::Game game{{}, *console, 0, storage.get()};
    const szkolne::Activity first = szkolne::begin(game, start.fresh);
    return szkolne::run(game, first);
}
