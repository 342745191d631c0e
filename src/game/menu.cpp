// The main menu, the about screen and the class selection.
#include <array>
#include <string_view>

#include "game/game.hpp"

namespace szkolne {

namespace {

constexpr std::array<std::string_view, 6> about_lines = {
    "Gra odbywa sie w realiach szkolnych, jednak z nieco fantastyczna fabula ",
    "Mapa gry jest 3 x 3, czyli jest 9 roznych lokacji do odwiedzenia ",
    "Gra powstala w celach humorystycznych, mam nadzieje ze sie spodoba!",
    "Wpisz NORTH - aby pojsc w gore SOUTH - w dol, EAST - w prawo i WEST - w lewo!",
    "Po zakonczonych pojedynkach, kiedy zmienisz lokacje wpisz REF aby odswiezyc gre i klikij enter.",
    "Gra napisana przez Tobrena Brzelmowskiego, z gory przepraszam za istniejace bledy :)",
};

struct PlayerClass {
    std::string_view name;
    int hp;
    int dmg;
};

constexpr std::array<PlayerClass, 3> classes = {{
    {"Matfiz", 30, 6},
    {"Human", 20, 5},
    {"Biolchem", 25, 5},
}};

}  // namespace

Activity menu(Game& g) {
    Console& con = g.con;
    con.clear();
    con.line("Witaj w grze RPG dziejacej sie w naszej szkole!");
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
    for (std::string_view text : about_lines) {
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
    for (std::size_t i = 0; i < classes.size(); ++i)
        con.line(std::to_string(i + 1) + ". " + std::string(classes[i].name));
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
