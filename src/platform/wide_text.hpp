// The game's UTF-8 and the UTF-16 of Windows: the console's wide-character output, the command line, file names.
#pragma once

#include <string>
#include <string_view>

namespace szkolne {

// Whole texts one way or the other (a file's name, an argument); what is
// not UTF-8 or not UTF-16 comes out as U+FFFD.
std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// UTF-16 for the console, piece by piece as the game writes. A character
// cut between two pieces waits for its rest, so it never shows as two
// broken halves; bytes that are no UTF-8 show as U+FFFD.
class WideText {
public:
    std::wstring next(std::string_view utf8);

private:
    std::string held_;  // the start of a character whose rest is still to come
};

}  // namespace szkolne
