// What the tests look for in the game's output: a character that would act on the terminal instead of showing.
#pragma once

#include <string>
#include <string_view>

namespace szkolne::test {

// The first character of `screen` that acts instead of showing, once every
// `own` (the game's own escape, say its clear) is taken out: a C0 control
// but CR and LF, DEL, a C1 control (in UTF-8 or as a raw byte), a byte of no
// UTF-8 character, a direction control or a line separator. Said with where
// it stands; empty when there is none.
inline std::string acting_character(std::string screen, std::string_view own = {}) {
    if (!own.empty())
        for (std::size_t at; (at = screen.find(own)) != std::string::npos;) screen.erase(at, own.size());
    for (std::size_t i = 0; i < screen.size();) {
        const auto c = static_cast<unsigned char>(screen[i]);
        const std::string where = " at " + std::to_string(i) + ": ..." + screen.substr(i < 20 ? 0 : i - 20, 40);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7f) return "byte " + std::to_string(c) + where;
            ++i;
            continue;
        }
        const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > screen.size()) return "a byte of no character" + where;
        char32_t cp = c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(screen[i + k]);
            if ((b & 0xC0) != 0x80) return "a byte of no character" + where;
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
            cp == 0x2028 || cp == 0x2029)
            return "U+" + std::to_string(static_cast<unsigned long>(cp)) + where;
        i += n;
    }
    return {};
}

}  // namespace szkolne::test
