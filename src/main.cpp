// Program start: a fresh game on the real terminal, beginning at the main menu.
#include "game.hpp"
#include "platform/terminal.hpp"

int main() {
    const auto console = szkolne::make_terminal();
    szkolne::Game game{{}, *console};
    return szkolne::run(game, szkolne::Activity::menu);
}
