// Character decoding and cell widths from the C library.
#include "console/text.hpp"

#if !defined(_WIN32)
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

#if defined(_WIN32)

// Windows has no wcwidth; its console reads lines itself, so only word wrap
// asks, and the game's own texts are ASCII.
int cells(char32_t c) {
    if (c >= 0x300 && c <= 0x36F) return 0;  // combining diacritics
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
