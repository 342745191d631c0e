// The main menu, the about screen and the class selection.
#include <string>

#include "game/game.hpp"

namespace szkolne {

// Makes one pass and returns; a wrong choice hands back Activity::menu, so the loop in run() draws
// the screen again.
Activity menu(Game& g) {
    Console& con = g.con;
    con.clear();
    con.line(g.story.welcome);
    con.empty_line();
    con.line(say(g, Word::menu_start));
    con.line(say(g, Word::menu_quit));
    con.line(say(g, Word::menu_about));
    const auto choice = con.read_number();
    if (choice) g.st.command = *choice;
    // No number read counts as 0, which no case lists, so it ends in the default branch like any
    // unknown option.
    switch (choice.value_or(0)) {
        case 1: return Activity::klasa;
        case 2:
            con.write(say(g, Word::farewell));
            con.pause(1500);
            con.empty_line();  // the shell's prompt gets a line of its own
            g.exit_status = 0;
            return Activity::quit;
        // The about screen is a plain call, not an activity, so no hand-over happens until its key
        // is pressed.
        case 3: about(g); return Activity::menu;
        default:
            con.line(say(g, Word::no_option));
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
    con.write(say(g, Word::about_back));
    con.wait_key();
}

Activity klasa(Game& g) {
    Console& con = g.con;
    con.clear();
    con.line(say(g, Word::choose_class));
    con.empty_line();
    const std::vector<PlayerClass>& classes = g.story.classes;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const PlayerClass& c = classes[i];
        con.line(say(g, Word::class_item,
                     {{"number", num(static_cast<int>(i) + 1)}, {"class", c.name}, {"hp", num(c.hp)}, {"dmg", num(c.dmg)}}));
    }
    const auto choice = con.read_number();
    if (choice) g.st.command = *choice;
    // Checked before the subtraction below: with three classes, 1 to 3 become indexes 0 to 2,
    // while 0 and 4 are refused.
    if (choice && *choice >= 1 && *choice <= static_cast<int>(classes.size())) {
        const PlayerClass& c = classes[static_cast<std::size_t>(*choice - 1)];
        // Only health and damage are replaced; position, experience and the rest of the state
        // carry over, also when a defeat led back through the menu.
        g.st.hp = c.hp;
        g.st.dmg = c.dmg;
        return Activity::gra;
    }
    con.line(say(g, Word::no_class));
    con.pause(1500);
    return Activity::klasa;
}

}  // namespace szkolne
