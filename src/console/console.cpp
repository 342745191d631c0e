// Helpers shared by every console: word wrap, whole lines, the typewriter, number text.
#include "console/console.hpp"

#include <cstdio>

namespace szkolne {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Where one byte leaves the cursor on a screen `width` wide.
void advance(int& column, unsigned char c, int width) {
    if (c == '\n' || c == '\r') {
        column = 0;
    } else if (c == '\b') {
        if (column > 0) --column;
    } else if (!is_continuation(c)) {
        // At the right edge the terminal moves on to the next line by itself.
        column = (width > 0 && column >= width) ? 1 : column + 1;
    }
}

// Columns taken by the word that starts at `from`, up to a blank or the end.
int word_columns(std::string_view text, std::size_t from) {
    int n = 0;
    for (std::size_t i = from; i < text.size() && text[i] != ' ' && text[i] != '\n'; ++i)
        n += !is_continuation(static_cast<unsigned char>(text[i]));
    return n;
}

}  // namespace

std::string wrap(std::string_view text, int width, int& column) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c == ' ' && width > 0 && column > 0) {
            const int next = word_columns(text, i + 1);
            if (next > 0 && column + 1 + next > width) out[i] = '\n';
        }
        advance(column, static_cast<unsigned char>(out[i]), width);
    }
    return out;
}

void Console::write(std::string_view text) {
    int column = column_;
    const std::string shown = wrap(text, width(), column);
    put(shown);
    column_ = column;
}

void Console::clear() {
    wipe();
    column_ = 0;
}

void Console::put_unwrapped(std::string_view text) {
    put(text);
    const int w = width();
    for (char c : text) advance(column_, static_cast<unsigned char>(c), w);
}

std::string Console::fit(std::string_view text) const {
    int column = column_;
    return wrap(text, width(), column);
}

void Console::line(std::string_view text) {
    std::string whole(text);
    whole += '\n';
    write(whole);
}

void typewrite(Console& con, std::string_view text, bool line_break) {
    // Laid out whole first: a single space written alone cannot see the word after it.
    const std::string shown = con.fit(text);
    for (char c : shown) {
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
