// The game's output as the Windows console takes it: wide characters, a letter never cut in two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_names.hpp"
#include "platform/wide_text.hpp"

namespace szkolne::test {
namespace {

struct WideCase {
    const char* name;
    std::vector<std::string> pieces;  // as the game writes them, one after another
    std::wstring shown;               // all the console is given
    std::vector<std::size_t> given;   // wide characters given at each piece
};

class ToTheConsole : public ::testing::TestWithParam<WideCase> {};

TEST_P(ToTheConsole, GetsEveryCharacterWholeInWideCharacters) {
    const WideCase& c = GetParam();
    WideText wide;
    std::wstring all;
    std::vector<std::size_t> given;
    for (const std::string& piece : c.pieces) {
        const std::wstring w = wide.next(piece);
        given.push_back(w.size());
        all += w;
    }
    EXPECT_EQ(all, c.shown);
    EXPECT_EQ(given, c.given);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToTheConsole,
    ::testing::Values(
        WideCase{"ascii", {"NORTH\n"}, L"NORTH\n", {6}},
        WideCase{"polish_letters",
                 {"Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ"},
                 L"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 "
                 L"\u0104\u0106\u0118\u0141\u0143\u00d3\u015a\u0179\u017b",
                 {27}},
        // A letter at a time, as the typewriter writes.
        WideCase{"typed_letter_by_letter", {"\xc5\x82", "\xc3\xb3", "d", "\xc5\xba"}, L"\u0142\u00f3d\u017a", {1, 1, 1, 1}},
        WideCase{"wide_character", {"\xe4\xb8\xad"}, L"\u4e2d", {1}},
        // Beyond the first 65536 characters: a pair of surrogates.
        WideCase{"emoji", {"\xf0\x9f\x98\x80!"}, L"\xd83d\xde00!", {3}},
        // Cut between two writes: nothing until it is whole, then the letter.
        WideCase{"letter_cut_in_two", {"a\xc5", "\x82" "b"}, L"a\u0142b", {1, 2}},
        WideCase{"emoji_cut_in_three", {"\xf0\x9f", "\x98", "\x80"}, L"\xd83d\xde00", {0, 0, 2}},
        WideCase{"clear_sequence", {"\x1b[H\x1b[2J\x1b[3J"}, L"\x1b[H\x1b[2J\x1b[3J", {11}},
        // Bytes that are no UTF-8 show as one replacement each, and nothing is held back for them.
        WideCase{"broken_then_ascii", {"\xc5", "x"}, L"\xfffdx", {0, 2}},
        WideCase{"stray_continuation", {"\x80" "a"}, L"\xfffd" L"a", {2}}),
    NAMED_BY(p.name));

}  // namespace
}  // namespace szkolne::test
