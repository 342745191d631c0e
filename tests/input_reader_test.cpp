// Reading numbers and words: what is taken, what is left for the next read.
#include <gtest/gtest.h>

#include <climits>

#include "param_names.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {
namespace {

struct NumberCase {
    const char* input;
    // Empty when the read refuses the input: no digits, a sign on its own, or a value that does
    // not fit an int.
    std::optional<int> first;
    std::optional<int> second;  // the read after it, if the input has one
};

class NumberReads : public ::testing::TestWithParam<NumberCase> {};

// A refused number takes the rest of its line with it: in "abc 7" the 7 goes too, so the next read
// gives 5.
TEST_P(NumberReads, TakeOnlyTheNumberOrDropTheLine) {
    const NumberCase& c = GetParam();
    // Feeding one byte at a time puts every buffer boundary somewhere inside.
    for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}}) {
        // A fresh console for each chunk size, so the second pass reads the same input from its
        // start.
        ScriptedConsole con(c.input);
        con.feed_in_chunks_of(chunk);
        EXPECT_EQ(con.read_number(), c.first) << "input: " << c.input;
        if (c.second) {
            EXPECT_EQ(con.read_number(), c.second) << "input: " << c.input;
        }
    }
}

// The bounds are exact: 2147483647 and -2147483648 are read, while one step past either is
// refused. For "2147483648 1" the 1 is dropped with its line and the next read gives 5.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberReads,
    ::testing::Values(NumberCase{"1\n", 1, {}}, NumberCase{"  \n\n\t 3\n", 3, {}}, NumberCase{"-1\n2\n", -1, 2},
                      NumberCase{"+4\n", 4, {}}, NumberCase{"007\n", 7, {}},
                      // "2 abc": 2 now, "abc" then fails and its line goes.
                      NumberCase{"2 abc\n5\n", 2, std::nullopt}, NumberCase{"2abc\n5\n", 2, std::nullopt},
                      NumberCase{"abc 7\n5\n", std::nullopt, 5}, NumberCase{"-\n5\n", std::nullopt, 5},
                      NumberCase{"- 3\n5\n", std::nullopt, 5}, NumberCase{"2147483647\n", INT_MAX, {}},
                      NumberCase{"-2147483648\n", INT_MIN, {}}, NumberCase{"2147483648 1\n5\n", std::nullopt, 5},
                      NumberCase{"-2147483649\n5\n", std::nullopt, 5},
                      NumberCase{"99999999999999999999999999999999\n5\n", std::nullopt, 5},
                      NumberCase{"\x80\xff\x01\n5\n", std::nullopt, 5}, NumberCase{"3\n\n\n4", 3, 4}),
    NAMED_BY(p.input));

TEST(NumberReads, TheRestOfALineAfterANumberWaitsForTheNextRead) {
    ScriptedConsole con("12 NORTH\n");
    EXPECT_EQ(con.read_number(), 12);
    EXPECT_EQ(con.read_word(), "NORTH");
}

// Case is kept as typed. NORTHX has no blank after it, so the end of input finishes it, and only
// the read after that throws.
TEST(WordReads, StopAtBlanksAndLeaveTheRest) {
    ScriptedConsole con("  NORTH EAST\n\tWEST\nnorth NORTHX");
    for (const char* expected : {"NORTH", "EAST", "WEST", "north", "NORTHX"}) EXPECT_EQ(con.read_word(), expected);
    EXPECT_THROW(con.read_word(), InputEnded);
}

TEST(WordReads, AnOverlongWordComesBackCutAndDoesNotSwallowTheNext) {
    std::string input(1 << 20, 'N');
    input += " EAST\n";
    ScriptedConsole con(input);
    con.feed_in_chunks_of(1000);
    // The bytes past max_word must still be consumed, or the next read would return more of the
    // N's instead of EAST.
    const std::string word = con.read_word();
    EXPECT_EQ(word.size(), InputReader::max_word);
    EXPECT_EQ(con.read_word(), "EAST");
}

TEST(WordReads, ControlBytesAreJustPartOfAWord) {
    // The explicit length carries the input past its NUL; built from a plain C string it would
    // stop at "NO".
    ScriptedConsole con(std::string("NO\0RTH \x1b[A\n", 12));
    EXPECT_EQ(con.read_word(), std::string("NO\0RTH", 6));
    EXPECT_EQ(con.read_word(), "\x1b[A");
}

TEST(EndOfInput, EndsEveryKindOfRead) {
    for (const char* input : {"", "   \n\n ", "\t"}) {
        // Two consoles, because the first read uses up the blanks.
        ScriptedConsole a(input), b(input);
        EXPECT_THROW(a.read_number(), InputEnded) << '"' << input << '"';
        EXPECT_THROW(b.read_word(), InputEnded) << '"' << input << '"';
    }
    // Input that ends while a bad line is being dropped still counts as a refused number;
    // InputEnded comes only once nothing is left.
    ScriptedConsole c("abc");  // a line with no number and no line break, then the end
    EXPECT_EQ(c.read_number(), std::nullopt);
    EXPECT_THROW(c.read_number(), InputEnded);
}

}  // namespace
}  // namespace szkolne::test
