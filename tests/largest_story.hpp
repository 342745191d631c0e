// The largest story the format allows, for the balance report's worst case: 9 classes, 80 teachers, health 999.
#pragma once

#include <string>

namespace szkolne::test {

// Every damage different, so that no two duels share their table; with
// `questions`, every teacher asks three (one of each kind), so every duel is
// a question duel.
inline std::string largest_story(bool questions = false) {
    std::string s = "*title Najwieksza\n*welcome Witaj\n*about\nO grze.\n";
    for (int c = 0; c < 9; ++c) s += "*class K" + std::to_string(c) + "\n*health 999\n*damage " + std::to_string(2 + c) + "\n";
    s += "*map 9 9\n*start 1 1\n";
    int teacher = 0;
    for (int y = 1; y <= 9; ++y) {
        for (int x = 1; x <= 9; ++x) {
            s += "*place " + std::to_string(x) + " " + std::to_string(y) + " P" + std::to_string(x) + std::to_string(y) + "\n";
            if (x == 9 && y == 9) {
                s += "*locked\nFinal.\n*end\n";
            } else {
                s += "*teacher\n*health 999\n*damage " + std::to_string(2 + teacher++) + "\nScena.\n";
                if (questions)
                    s += "*question\nRzeka?\n*answer Wisla\n*right\nTak.\n*question\nPi?\n*number 3.14 within 0.01\n"
                         "*question\nKtora?\n*offer A\n*offer B\n*pick 2\n*wrong\nB.\n";
            }
        }
    }
    return s;
}

}  // namespace szkolne::test
