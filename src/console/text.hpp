// UTF-8 characters and the screen cells they take, shared by word wrap, echo and the line editor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace szkolne {

// A byte that continues a UTF-8 character rather than starting one.
constexpr bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The character that starts at text[i] (U+FFFD for a broken one); i moves past it.
char32_t next_char(std::string_view text, std::size_t& i);

// The character at text[i] if it is well-formed UTF-8 (no overlong form, no
// surrogate, nothing beyond U+10FFFF); i moves past what it read.
bool next_scalar(std::string_view text, std::size_t& i, char32_t& c);
// c written in UTF-8 at the end of out.
void append_utf8(char32_t c, std::string& out);

// How many characters the text holds, counted as next_char() steps through them.
std::size_t characters(std::string_view text);

// The length of the text up to its last whole character: a character cut
// short at the end (its other bytes still to come) is left out.
std::size_t whole_characters(std::string_view text);

// Screen cells a character takes, as the C library's wcwidth counts them in a
// UTF-8 locale: 2 for wide ones (CJK, most emoji), 0 for combining marks, 1
// otherwise (also for control and unassigned characters, which the game never shows).
int cells(char32_t c);

// The cells a whole text takes, as cells() counts each character.
int cells_of(std::string_view text);
// A report's column: cut to `width` cells (a cut shown by "~"), then blanks
// up to it, on the right, or on the left (`right`) for numbers.
std::string fit_cells(std::string_view text, int width, bool right = false);

}  // namespace szkolne
