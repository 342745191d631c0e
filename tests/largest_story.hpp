// The balance report's worst cases: the largest story the format allows (9 classes, 80 teachers, health 999), and finales of the worst shapes a file can hold.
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

// A small school whose locked place opens on `finale`.
inline std::string school_with_finale(const std::string& finale) {
    return "*title T\n*welcome W\n*about\nA\n*class K\n*health 30\n*damage 6\n*map 3 1\n*start 1 1\n"
           "*place 1 1 E\n*entrance\nIn.\n*place 2 1 T\n*teacher\n*health 5\n*damage 2\nT.\n*place 3 1 L\n*locked\n" +
           finale;
}

// One question of `options` options, every other one to each of two endings.
inline std::string widest_choice(int options = 240'000) {
    std::string s = "Pick.\n*choice\n";
    for (int n = 1; n <= options; ++n) s += "*option " + std::to_string(n) + (n % 2 ? " a\n" : " b\n");
    return school_with_finale(s + "*otherwise a\n*step a\nA.\n*end\n*step b\nB.\n*end\n");
}

// An ending, then `steps` steps that nothing leads to, a line of text each.
inline std::string unreached_steps(int steps = 200'000) {
    std::string s = "End.\n*end\n";
    for (int n = 0; n < steps; ++n) s += "*step " + std::to_string(n) + "\nU\n*end\n";
    return school_with_finale(s);
}

// Steps each going on into the next, a line of text each, as many as `bytes` hold.
inline std::string chain_of_steps(std::size_t bytes = 4u << 20) {
    std::string s = school_with_finale("");
    for (int n = 0;; ++n) {
        const std::string step = "*step " + std::to_string(n) + "\nC\n";
        if (s.size() + step.size() + 5 > bytes) break;
        s += step;
    }
    return s + "*end\n";
}

}  // namespace szkolne::test
