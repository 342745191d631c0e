// The language of what the game says around its story: English or Polish, with or without diacritics.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace szkolne {

enum class Language { english, polish };

// How the help, the errors and the lines about the kept game are said. The
// story is Polish without diacritics whatever this is. Until a platform
// says otherwise: Polish without diacritics, as the game's own texts.
struct Speech {
    Language language = Language::polish;
    bool diacritics = false;  // the output can show ą, ę, ł...
    bool operator==(const Speech&) const = default;
};
void set_speech(Speech speech);
Speech speech();

// `english` in the player's language, each %s replaced by the next of
// `args` in order. Texts with no translation are said in English.
std::string tr(std::string_view english, std::initializer_list<std::string_view> args = {});

// ą -> a, Ł -> L ...: Polish as the game's own texts are written.
std::string without_diacritics(std::string_view utf8);
// For a screen that shows only ASCII: the Polish letters without their
// diacritics and any other character beyond ASCII as '?', each character
// of the text one byte, so typing it keeps its pace.
std::string in_ascii(std::string_view utf8);
// Whether a terminal that shows only ASCII shows all of `utf8`: each
// character ASCII, or a letter that has a plain one (no '?' in in_ascii()).
bool has_ascii_form(std::string_view utf8);

// The speech a POSIX environment asks for. The language: the first of
// LANGUAGE (a list: its first Polish or English entry; ignored, as gettext
// does, when the messages' locale is C or POSIX), LC_ALL, LC_MESSAGES and
// LANG that is set. The diacritics: the character set named by the
// first of LC_ALL, LC_CTYPE and LANG that is set (pl_PL.UTF-8, pl_PL.utf8);
// only a name that says none asks `codeset` (the C library's nl_langinfo).
// Read from the names, since a machine may lack the Polish locale itself.
Speech speech_from_environment(const char* (*get)(const char*), const char* (*codeset)());

// A message and its Polish, as the catalogue (po/pl.po) gives them.
struct Translation {
    const char* english;
    const char* polish;
};
extern const Translation polish[];
extern const std::size_t polish_size;

}  // namespace szkolne
