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

// Bytes from outside the game (a file's, a file's name, an argument) as the
// game quotes them: every character that would act on the terminal instead
// of showing, or turn the line around, is written as its code. C0 controls,
// DEL and a byte that is no UTF-8 become \xNN (ESC is \x1b); the C1 controls
// U+0080 to U+009F, the bidirectional embeddings, overrides and isolates
// (U+202A to U+202E, U+2066 to U+2069) and the line and paragraph separators
// (U+2028, U+2029) become \uNNNN. All else stays as it is.
std::string visible(std::string_view bytes);

// The first `limit` bytes of `text` or fewer, ending between whole characters.
std::string_view first_bytes(std::string_view text, std::size_t limit);

}  // namespace szkolne
