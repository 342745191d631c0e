// Character decoding and cell widths from the C library.
#include "console/text.hpp"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <clocale>
#include <cwchar>
#include <locale.h>
#endif

namespace szkolne {

char32_t next_char(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int need = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (need < 0 || c > 0xF4) return U'\uFFFD';
    char32_t cp = c & (0x3F >> need);
    for (; need > 0; --need) {
        if (i >= s.size() || !is_continuation(static_cast<unsigned char>(s[i]))) return U'\uFFFD';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

bool next_scalar(std::string_view text, std::size_t& i, char32_t& out) {
    const auto c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80) {
        out = c;
        return true;
    }
    int need;
    char32_t least;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1, least = 0x80, out = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2, least = 0x800, out = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3, least = 0x10000, out = c & 0x07;
    } else {
        return false;
    }
    for (; need > 0; --need) {
        if (i >= text.size()) return false;
        const auto d = static_cast<unsigned char>(text[i]);
        if ((d & 0xC0) != 0x80) return false;
        out = (out << 6) | (d & 0x3F);
        ++i;
    }
    return out >= least && out <= 0x10FFFF && (out < 0xD800 || out > 0xDFFF);
}

void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) next_char(text, i);
    return n;
}

std::size_t whole_characters(std::string_view text) {
    // Back over at most three continuation bytes to the byte that starts the last character.
    std::size_t lead = text.size();
    for (int back = 0; back < 4 && lead > 0; ++back) {
        const auto c = static_cast<unsigned char>(text[--lead]);
        if (is_continuation(c)) continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return text.size() - lead < length ? lead : text.size();
    }
    return text.size();
}

namespace {

bool acts_on_the_line(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
           c == 0x2029;
}

void code(std::string& out, char prefix, unsigned value, int digits) {
    out += '\\';
    out += prefix;
    for (int d = digits - 1; d >= 0; --d) out += "0123456789abcdef"[(value >> (4 * d)) & 15];
}

}  // namespace

std::string visible(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t from = i;
        char32_t c = 0;
        if (!next_scalar(bytes, i, c) || c < 0x20 || c == 0x7F) {
            // A byte of no character (or a C0 control) alone: what follows is read afresh.
            code(out, 'x', static_cast<unsigned char>(bytes[from]), 2);
            i = from + 1;
        } else if (acts_on_the_line(c)) {
            code(out, 'u', static_cast<unsigned>(c), 4);
        } else {
            out.append(bytes.substr(from, i - from));
        }
    }
    return out;
}

std::string_view first_bytes(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    text = text.substr(0, limit);
    return text.substr(0, whole_characters(text));
}

#if defined(__EMSCRIPTEN__)

// The page wraps its own lines and edits the input line itself, so nothing
// in the browser asks; one cell each keeps the C library's tables out of it.
int cells(char32_t) { return 1; }

#elif defined(_WIN32)

// Windows has no wcwidth: the ranges it gives that matter on a console, the
// wide East Asian blocks and emoji, and the common combining marks.
int cells(char32_t c) {
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range none[] = {{0x300, 0x36F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
                                     {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};
    static constexpr Range wide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
                                     {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
                                     {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                     {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
    for (const Range& r : none)
        if (c >= r.lo && c <= r.hi) return 0;
    for (const Range& r : wide)
        if (c >= r.lo && c <= r.hi) return 2;
    return 1;
}

#else

namespace {

// wcwidth answers by the current locale, and the game never sets one (the
// "C" locale knows no wide characters): ask a UTF-8 locale of its own, for
// this call only, leaving the process's locale alone.
locale_t utf8_locale() {
    static const locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "UTF-8"})
            if (const locale_t l = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
        return static_cast<locale_t>(nullptr);
    }();
    return loc;
}

}  // namespace

int cells(char32_t c) {
    if (c < 0x80) return 1;
    const locale_t loc = utf8_locale();
    if (loc == static_cast<locale_t>(nullptr)) return 1;
    const locale_t old = ::uselocale(loc);
    const int w = ::wcwidth(static_cast<wchar_t>(c));
    ::uselocale(old);
    return w < 0 ? 1 : w;
}

#endif

}  // namespace szkolne
