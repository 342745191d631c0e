// Saying things in the player's language, from the catalogue built into the program.
#include "console/language.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/text.hpp"

namespace szkolne {

namespace {

// Settles which language the player reads and whether the screen can show Polish letters, then
// words the messages to match. speech_from_environment() only works the choice out from the locale
// variables; it takes effect once set_speech() stores it in this shared value, which tr() reads on
// each call. tr() finds the English text in the catalogue, strips the diacritics if they cannot be
// shown, and fills in the arguments. The conversions to plain letters depend on their input alone.
Speech current{};

// The Polish letters and what they are without diacritics.
struct Plain {
    std::string_view letter;
    char plain;
};
constexpr Plain plain_letters[] = {
    {"ą", 'a'}, {"ć", 'c'}, {"ę", 'e'}, {"ł", 'l'}, {"ń", 'n'}, {"ó", 'o'}, {"ś", 's'}, {"ź", 'z'}, {"ż", 'z'},
    {"Ą", 'A'}, {"Ć", 'C'}, {"Ę", 'E'}, {"Ł", 'L'}, {"Ń", 'N'}, {"Ó", 'O'}, {"Ś", 'S'}, {"Ź", 'Z'}, {"Ż", 'Z'},
};

// The Polish letter at utf8[i] without its diacritic, i moved past it; 0 when there is none.
char plain_letter(std::string_view utf8, std::size_t& i) {
    for (const Plain& p : plain_letters) {
        if (utf8.substr(i).starts_with(p.letter)) {
            i += p.letter.size();
            return p.plain;
        }
    }
    // Here i has not moved, so the caller must step past the character itself or its loop would
    // never end.
    return '\0';
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "pl", "pl_PL", "pl_PL.UTF-8@euro"...: the language part is "pl".
bool names_polish(std::string_view name) {
    return name.starts_with("pl") && (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

// What the locale's name says of its character set: UTF-8, another one, or nothing.
enum class Charset { utf8, other, unsaid };
Charset charset_named(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name == "C" || name == "POSIX" ? Charset::other : Charset::unsaid;
    std::string set = lower(name.substr(dot + 1));
    // A modifier after the set is cut off: "pl_PL.UTF-8@euro" leaves "utf-8".
    set = set.substr(0, set.find('@'));
    return set == "utf-8" || set == "utf8" ? Charset::utf8 : Charset::other;
}

const char* first_set(const char* (*get)(const char*), std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const char* v = get(n);
        // A variable set to an empty string counts as unset, and the next name is tried.
        if (v != nullptr && *v != '\0') return v;
    }
    return nullptr;
}

}  // namespace

void set_speech(Speech speech) { current = speech; }
Speech speech() { return current; }

std::string without_diacritics(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (const char p = plain_letter(utf8, i)) {
            out += p;
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

std::string in_ascii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
        } else if (const char p = plain_letter(utf8, i)) {
            out += p;
        } else {
            // The whole character is stepped over at once, so a three-byte "€" gives one '?' and
            // not three.
            const char32_t c = next_char(utf8, i);
            out += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    return out;
}

// Makes the same tests as in_ascii(), so the two must change together: false means that some
// character would be shown there as '?'.
bool has_ascii_form(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
        else if (!plain_letter(utf8, i) && next_char(utf8, i) >= 0x80) return false;
    }
    return true;
}

// A text the catalogue does not hold stays in English. The lookup compares the whole text, so the
// wording passed in must match its entry exactly, "%s" included.
std::string tr(std::string_view english, std::initializer_list<std::string_view> args) {
    std::string text(english);
    if (current.language == Language::polish) {
        for (std::size_t i = 0; i < polish_size; ++i) {
            if (english == polish[i].english) {
                text = current.diacritics ? polish[i].polish : without_diacritics(polish[i].polish);
                break;
            }
        }
    }
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Arguments go in from left to right and are not scanned themselves, so a "%s" inside one
        // stays as it is. When they run out, any "%s" left is copied as plain text.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

Speech speech_from_environment(const char* (*get)(const char*), const char* (*codeset)()) {
    Speech s;
    s.language = Language::english;
    bool decided = false;
    // As gettext does: LANGUAGE counts only when the messages' locale is not
    // C (or POSIX, or none at all), so LC_ALL=C gives English whatever it says.
    const char* messages = first_set(get, {"LC_ALL", "LC_MESSAGES", "LANG"});
    const bool plain_c = messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0;
    if (const char* list = get("LANGUAGE"); list != nullptr && !plain_c) {
        std::string_view rest(list);
        while (!rest.empty() && !decided) {
            const std::string_view entry = rest.substr(0, rest.find(':'));
            // The last entry has no ':' after it, so the length is capped at what is left;
            // removing more than that is undefined.
            rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
            if (names_polish(entry)) {
                s.language = Language::polish;
                decided = true;
            } else if (entry.starts_with("en") || entry == "C") {
                decided = true;
            }
        }
    }
    // With LANGUAGE "de:en" the first entry decides nothing and the second settles on English,
    // even if the locale is "pl_PL". With "de" alone the locale still has its say here.
    if (!decided && messages != nullptr && names_polish(messages)) s.language = Language::polish;
    // The character set is looked up apart from the language, through LC_CTYPE in place of
    // LC_MESSAGES. With none of the three set, the diacritics are off.
    const char* ctype = first_set(get, {"LC_ALL", "LC_CTYPE", "LANG"});
    switch (ctype != nullptr ? charset_named(ctype) : Charset::other) {
        case Charset::utf8: s.diacritics = true; break;
        case Charset::other: s.diacritics = false; break;
        case Charset::unsaid: {
            // A name such as "pl_PL" does not tell the set, so codeset() is asked; without an
            // answer the letters go plain.
            const char* set = codeset != nullptr ? codeset() : nullptr;
            s.diacritics = set != nullptr && (lower(set) == "utf-8" || lower(set) == "utf8");
            break;
        }
    }
    return s;
}

}  // namespace szkolne
