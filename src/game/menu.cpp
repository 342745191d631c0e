// The main menu, the about screen and the class selection.
#include <string>

#include "game/game.hpp"

namespace szkolne {

Activity menu(Game& g) {
    Console& con = g.con;
    con.clear();
    con.line(g.story.welcome);
    con.empty_line();
    con.line("1. Start gry! ");
    con.line("2. Wyjscie z gry! ");
    con.line("3. O grze ");
    const auto choice = con.read_number();
    if (choice) g.st.command = *choice;
    switch (choice.value_or(0)) {
        case 1: return Activity::klasa;
        case 2:
            con.write("Gra zostanie wylaczona! ");
            con.pause(1500);
            con.empty_line();  // the shell's prompt gets a line of its own
            g.exit_status = 0;
            return Activity::quit;
        case 3: about(g); return Activity::menu;
        default:
            con.line("Nie ma takiej opcji!");
            con.pause(1500);
            return Activity::menu;
    }
}

void about(Game& g) {
    Console& con = g.con;
    con.clear();
    for (const std::string& text : g.story.about) {
        con.line(text);
        con.pause(1500);
    }
    con.write("Kliknij enter, by wrocic do menu: ");
    con.wait_key();
}

Activity klasa(Game& g) {
    Console& con = g.con;
    con.clear();
    con.line("Wybierz klase postaci! ");
    con.empty_line();
    const std::vector<PlayerClass>& classes = g.story.classes;
    for (std::size_t i = 0; i < classes.size(); ++i) con.line(std::to_string(i + 1) + ". " + classes[i].name);
    const auto choice = con.read_number();
    if (choice) g.st.command = *choice;
    if (choice && *choice >= 1 && *choice <= static_cast<int>(classes.size())) {
        const PlayerClass& c = classes[static_cast<std::size_t>(*choice - 1)];
        g.st.hp = c.hp;
        g.st.dmg = c.dmg;
        return Activity::gra;
    }
    con.line("Nie ma takiej klasy");
    con.pause(1500);
    return Activity::klasa;
}

}  // namespace szkolne
