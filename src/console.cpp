// Helpers shared by every console: whole lines, the typewriter, number text.
#include "console.hpp"

#include <cstdio>

namespace szkolne {

void Console::line(std::string_view text) {
    std::string whole(text);
    whole += '\n';
    write(whole);
}

void typewrite(Console& con, std::string_view text, bool line_break) {
    for (char c : text) {
        con.pause(50);
        con.write(std::string_view(&c, 1));
    }
    if (line_break) con.empty_line();
}

std::string num(int value) { return std::to_string(value); }

std::string num(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return buf;
}

}  // namespace szkolne
