// Helpers shared by every console: word wrap, the echo of typed lines, whole lines, the typewriter, number text.
#include "console/console.hpp"

#include <cmath>

#include "console/language.hpp"
#include "console/text.hpp"

namespace szkolne {

namespace {

// Where a character leaves the cursor on a screen `width` wide (0: endless).
// At the edge a terminal holds the cursor on the last cell and wraps only
// when the next character comes, so `width` itself stands for "at the edge".
void advance(int& column, char32_t c, int width) {
    if (c == '\n' || c == '\r') {
        column = 0;
    } else if (c == '\b') {
        if (column > 0) --column;
        if (width > 0 && column >= width) column = width - 1;
    } else if (c >= 0x20 && c != 0x7F) {
        const int w = cells(c);
        // A character that does not fit in the cells left goes to the next line whole.
        column = (width > 0 && w > 0 && column + w > width) ? w : column + w;
    }
}

// Cells taken by the word that starts at `from`, up to a blank or the end.
int word_cells(std::string_view text, std::size_t from) {
    int n = 0;
    for (std::size_t i = from; i < text.size() && text[i] != ' ' && text[i] != '\n';) n += cells(next_char(text, i));
    return n;
}

// wrap() with a NUL in place of each blank it leaves out, so that the text
// keeps its characters (the typewriter pauses once for every one).
std::string lay_out(std::string_view text, int width, int& column) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size();) {
        if (is_continuation(static_cast<unsigned char>(out[i]))) {
            ++i;  // the rest of a character written a byte at a time
            continue;
        }
        if (out[i] == ' ' && width > 0 && column > 0) {
            const bool at_line_end = i + 1 == out.size() || out[i + 1] == '\n';
            if (column >= width && at_line_end) {
                out[i++] = '\0';  // it would only wrap the cursor onto a line of its own
                continue;
            }
            const int next = word_cells(text, i + 1);
            if (next > 0 && column + 1 + next > width) out[i] = '\n';
        }
        advance(column, next_char(out, i), width);
    }
    return out;
}

void drop_nuls(std::string& s) { std::erase(s, '\0'); }

}  // namespace

// With no edge nothing wraps: only the column moves (a quick pass, since
// every line of the game goes through here).
void advance_all(std::string_view text, int& column) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            ++column;
        } else if (c >= 0x80 && !is_continuation(c)) {
            advance(column, next_char(text, i), 0);
            --i;  // next_char moved past it; the loop steps on
        } else if (c < 0x80) {
            advance(column, c, 0);
        }
    }
}

std::string wrap(std::string_view text, int width, int& column) {
    if (width <= 0) {
        advance_all(text, column);
        return std::string(text);
    }
    std::string out = lay_out(text, width, column);
    drop_nuls(out);
    return out;
}

std::string EchoLine::render(std::string_view echo, int width, int& column) {
    std::string out;
    for (std::size_t i = 0; i < echo.size();) {
        const std::size_t from = i;
        const char32_t c = next_char(echo, i);
        if (c == static_cast<unsigned char>(erase)) {
            if (starts_.empty()) continue;
            const Start s = starts_.back();
            starts_.pop_back();
            if (width <= 0) {
                // No edge, so no wrap: step back over its cells.
                const int n = column - s.column;
                out.append(static_cast<std::size_t>(n), '\b');
                out.append(static_cast<std::size_t>(n), ' ');
                out.append(static_cast<std::size_t>(n), '\b');
            } else {
                // Up to its row, to its first cell, and clear from there on.
                if (row_ > s.row) out += "\x1b[" + std::to_string(row_ - s.row) + "A";
                out += s.column == 0 ? std::string("\r") : "\x1b[" + std::to_string(s.column + 1) + "G";
                out += "\x1b[K";
            }
            row_ = s.row;
            column = s.column;
            continue;
        }
        if (c == '\n' || c == '\r') {
            starts_.clear();
            row_ = 0;
            column = 0;
            out += echo.substr(from, i - from);
            continue;
        }
        const int w = cells(c);
        if (w > 0) {
            if (width > 0 && column + w > width) {
                ++row_;
                column = 0;
            }
            starts_.push_back({row_, column});
            column += w;
        }
        out += echo.substr(from, i - from);
    }
    return out;
}

void Console::write(std::string_view text) {
    int column = column_;
    std::string shown = ascii_only ? wrap(in_ascii(text), width(), column) : wrap(text, width(), column);
    if (!shown.empty()) put(shown);
    column_ = column;
}

void Console::write_fitted(std::string_view shown) {
    int column = column_;
    std::string out;
    for (std::size_t i = 0; i < shown.size();) {
        const std::size_t from = i;
        next_char(shown, i);
        out += wrap(shown.substr(from, i - from), width(), column);
    }
    if (!out.empty()) put(out);
    column_ = column;
}

void Console::clear() {
    wipe();
    column_ = 0;
}

void Console::show_echo(std::string_view echo) { put(echo_line_.render(echo, width(), column_)); }

std::string Console::fit(std::string_view text) const {
    // Laid out as it will be shown: a character the screen cannot show takes one cell as its '?'.
    std::string shown = ascii_only ? in_ascii(text) : std::string(text);
    int column = column_;
    const int w = width();
    if (w <= 0) return shown;
    return lay_out(shown, w, column);
}

void Console::line(std::string_view text) {
    std::string whole(text);
    whole += '\n';
    write(whole);
}

int letter_gap_ms(TextSpeed speed) {
    switch (speed) {
        case TextSpeed::normal: return 50;
        case TextSpeed::fast: return 10;
        case TextSpeed::at_once: return 0;
    }
    return 50;
}

namespace {

// Every name of each speed, here alone: the command line's and the
// settings' word, and the number the page's "Tempo tekstu" control sends.
struct SpeedName {
    TextSpeed speed;
    std::string_view name;
    int page_number;
};
constexpr SpeedName speed_names[] = {
    {TextSpeed::normal, "normal", 0},
    {TextSpeed::fast, "fast", 1},
    {TextSpeed::at_once, "instant", 2},
};

}  // namespace

std::string_view speed_name(TextSpeed speed) {
    for (const auto& s : speed_names)
        if (s.speed == speed) return s.name;
    return "normal";
}

std::optional<TextSpeed> speed_named(std::string_view name) {
    for (const auto& s : speed_names)
        if (s.name == name) return s.speed;
    return std::nullopt;
}

std::optional<TextSpeed> speed_numbered(int page_number) {
    for (const auto& s : speed_names)
        if (s.page_number == page_number) return s.speed;
    return std::nullopt;
}

void typewrite(Console& con, std::string_view text, bool line_break) {
    // Laid out whole first: a single space written alone cannot see the word after it.
    std::string shown = con.fit(text);
    con.refresh_typing();
    const int gap = letter_gap_ms(con.typing.speed);
    if (gap > 0 && !con.typing.whole_lines) {
        // A letter of two or more bytes is one letter: one pause, one write.
        const std::string_view letters(shown);
        for (std::size_t i = 0; i < letters.size();) {
            const std::size_t from = i;
            next_char(letters, i);
            con.pause(gap);
            con.write(letters.substr(from, i - from));
        }
        if (line_break) con.empty_line();
        return;
    }
    // The whole line in one write, its break with it, when its last letter is due.
    if (gap > 0) con.pause(gap * static_cast<int>(characters(shown)));
    if (line_break) shown += '\n';
    con.write_fitted(shown);
}

std::string num(int value) { return std::to_string(value); }

namespace {

// 10 to the power `k` (k >= 0), by steps: exact up to 10^22, and beyond
// that far nearer than a float's six digits need. The C library's pow and
// log10 would be a twentieth of the browser build's code.
double ten_to(int k) {
    double p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

}  // namespace

// The stream's default form (printf's %g: six significant digits, no
// trailing zeros), written out here rather than through printf, whose
// floating-point formatting would be most of the browser build's code.
std::string num(float value) {
    const double v = value;
    if (v != v) return "nan";
    std::string out = std::signbit(v) ? "-" : "";
    const double a = std::fabs(v);
    if (a == 0) return out + "0";
    if (std::isinf(a)) return out + "inf";
    // Six significant digits: m is a whole number of 6 digits, a ~ m * 10^(x-5),
    // where 10^x <= a < 10^(x+1). No float lies so near a power of ten that
    // the steps' rounding could put it on the wrong side.
    int x = 0;
    for (double p = 1; a >= p * 10; p *= 10) ++x;
    for (double p = 1; a < p; p /= 10) --x;
    const auto digits_at = [&](int at) { return std::nearbyint(at >= 5 ? a / ten_to(at - 5) : a * ten_to(5 - at)); };
    double m = digits_at(x);
    if (m >= 1e6) {
        ++x;
        m = digits_at(x);
    }
    std::string digits = std::to_string(static_cast<long>(m));
    const auto strip = [](std::string& d) {
        while (d.size() > 1 && d.back() == '0') d.pop_back();
    };
    if (x < -4 || x >= 6) {
        strip(digits);
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        const int e = x < 0 ? -x : x;
        return out + (x < 0 ? "e-" : "e+") + (e < 10 ? "0" : "") + std::to_string(e);
    }
    if (x >= 0) {
        std::string whole = digits.substr(0, static_cast<std::size_t>(x) + 1);
        std::string frac = digits.substr(static_cast<std::size_t>(x) + 1);
        strip(frac);
        if (frac == "0") frac.clear();
        return out + whole + (frac.empty() ? "" : "." + frac);
    }
    std::string frac = std::string(static_cast<std::size_t>(-x - 1), '0') + digits;
    strip(frac);
    return out + "0." + frac;
}

}  // namespace szkolne
