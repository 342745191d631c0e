// The game's UTF-8 as a Windows console takes it: UTF-16, for its wide-character output.
#pragma once

#include <string>
#include <string_view>

namespace szkolne {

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
