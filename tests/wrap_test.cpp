// Word wrap at the screen's width: breaks fall between words, the typewriter keeps its pace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "param_names.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {
namespace {

struct WrapCase {
    const char* name;
    std::string text;
    int width;
    int column;  // where the cursor stands before
    std::string shown;
    int column_after;
};

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, BreaksAtTheLastSpaceThatFits) {
    const WrapCase& c = GetParam();
    int column = c.column;
    EXPECT_EQ(wrap(c.text, c.width, column), c.shown) << c.name;
    EXPECT_EQ(column, c.column_after) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Wrapping,
    ::testing::Values(WrapCase{"unknown_width", "ala ma kota i psa", 0, 0, "ala ma kota i psa", 17},
                      WrapCase{"fits", "ala ma kota", 11, 0, "ala ma kota", 11},
                      WrapCase{"one_break", "ala ma kota", 10, 0, "ala ma\nkota", 4},
                      WrapCase{"several", "aa bb cc dd ee", 5, 0, "aa bb\ncc dd\nee", 2},
                      WrapCase{"ends_at_the_edge", "abcd efgh\n", 4, 0, "abcd\nefgh\n", 0},
                      WrapCase{"from_a_column", "kota", 10, 7, "kota", 1},
                      WrapCase{"from_a_column_with_space", " kota", 10, 7, "\nkota", 4},
                      // The terminal cuts the word at the edge by itself; "b" still fits after its last piece.
                      WrapCase{"long_word_is_cut_by_the_screen", "a abcdefghijk b", 5, 0, "a\nabcdefghijk b", 3},
                      WrapCase{"trailing_blank_stays", "ala ma \nkot", 7, 0, "ala ma \nkot", 3},
                      // A blank past the edge would only wrap the cursor onto an empty line.
                      WrapCase{"blank_past_the_edge_is_left_out", "1. Start gry! \n2.", 13, 0, "1. Start gry!\n2.", 2},
                      WrapCase{"blank_past_the_edge_at_the_end", "1. Start gry! ", 13, 0, "1. Start gry!", 13},
                      WrapCase{"wide_characters_take_two_cells", "\xe4\xb8\xad\xe4\xb8\xad \xe4\xb8\xad", 5, 0,
                               "\xe4\xb8\xad\xe4\xb8\xad\n\xe4\xb8\xad", 2},
                      WrapCase{"combining_marks_take_none", "e\xcc\x81" "e\xcc\x81 ab", 5, 0, "e\xcc\x81" "e\xcc\x81 ab", 5},
                      WrapCase{"blank_at_line_start_stays", " 1. Czerwona \n 2. Zielona", 8, 0,
                               " 1.\nCzerwona\n 2.\nZielona", 7},
                      WrapCase{"utf8_counts_letters", "\xc5\xbc\xc5\xbc\xc5\xbc \xc5\xbc\xc5\xbc", 6, 0,
                               "\xc5\xbc\xc5\xbc\xc5\xbc \xc5\xbc\xc5\xbc", 6},
                      WrapCase{"polish_letters_one_cell_each", "Zażółć gęślą jaźń", 10, 0, "Zażółć\ngęślą jaźń", 10},
                      WrapCase{"polish_then_wide", "łóżko \xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", 10, 0,
                               "łóżko\n\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", 6},
                      WrapCase{"echo_controls", "ab\b \bc\r", 10, 0, "ab\b \bc\r", 0}),
    NAMED_BY(p.name));

struct TypedWrapCase {
    const char* name;
    std::string text;
    std::string shown;  // on 12 columns
    std::int64_t letters;
};

class TypedWrap : public ::testing::TestWithParam<TypedWrapCase> {};

TEST_P(TypedWrap, TheTypewriterBreaksBetweenWordsAndKeepsItsPace) {
    const TypedWrapCase& c = GetParam();
    ScriptedConsole con("");
    con.set_width(12);
    typewrite(con, c.text);
    EXPECT_EQ(con.output(), c.shown);
    // One 50 ms pause per character of the text: a break costs what its space did.
    EXPECT_EQ(con.now(), c.letters * 50);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedWrap,
    ::testing::Values(TypedWrapCase{"ascii", "Idziesz dalej, by sprawdzic o co chodzi.",
                                    "Idziesz\ndalej, by\nsprawdzic o\nco chodzi.\n", 40},
                      // 31 letters in 47 bytes, each letter one cell.
                      TypedWrapCase{"polish_letters", "Zażółć gęślą jaźń, źdźbło żółw.",
                                    "Zażółć gęślą\njaźń, źdźbło\nżółw.\n", 31}),
    NAMED_BY(p.name));

// The column after typed text counts the cells it took on the screen: two
// for a wide character, one for each '?' on a screen that shows only ASCII.
struct TypedColumnCase {
    const char* name;
    Typing typing;
    bool ascii_only;
    std::string shown;  // "中中中中" typed, then " abc" written, on 10 columns
};

class TypedColumn : public ::testing::TestWithParam<TypedColumnCase> {};

TEST_P(TypedColumn, CountsTheCellsOfWhatWasShown) {
    const TypedColumnCase& c = GetParam();
    ScriptedConsole con("");
    con.set_width(10);
    con.typing = c.typing;
    con.ascii_only = c.ascii_only;
    typewrite(con, "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", false);
    con.write(" abc");
    EXPECT_EQ(con.output(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedColumn,
    ::testing::Values(
        TypedColumnCase{"letters", {}, false, "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\nabc"},
        TypedColumnCase{"whole_lines", {TextSpeed::normal, true}, false,
                        "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\nabc"},
        TypedColumnCase{"ascii_letters", {}, true, "???? abc"},
        TypedColumnCase{"ascii_whole_lines", {TextSpeed::normal, true}, true, "???? abc"}),
    NAMED_BY(p.name));

// Everything the game writes reaches a screen that shows only ASCII without
// diacritics: the status lines' place names as much as the typed story.
TEST(Wrapping, AnAsciiScreenGetsEveryWriteWithoutDiacritics) {
    ScriptedConsole con("");
    con.ascii_only = true;
    con.line("Lokacja: Łódź, Źródło");
    con.write("€ ż");
    EXPECT_EQ(con.output(), "Lokacja: Lodz, Zrodlo\n? z");
}

TEST(Wrapping, TheColumnCarriesAcrossWritesAndAClearResetsIt) {
    ScriptedConsole con("");
    con.set_width(10);
    con.write("Gdzie chcesz");
    con.write(" isc? tak");  // starts where "chcesz" ended, at column 6
    con.clear();
    con.write("krotko tu");  // from the top left again
    EXPECT_EQ(con.output(),
              "Gdzie\nchcesz\nisc? tak"
              "krotko tu");
}

}  // namespace
}  // namespace szkolne::test

namespace szkolne::test {
namespace {

// Reals are written in printf's short form (%g) without printf: the same
// text for the game's values and for any other.
TEST(Numbers, RealsAreWrittenAsPrintfsShortFormWrites) {
    std::vector<float> values = {0.0f,  -0.0f, 50.0f,   100.0f,  150.0f,    12.5f, 0.1f,     1e-4f,      1.5e-5f,
                                 1e6f,  999999, 1234567, -3.25f, 3.14159265f, 99999.95f, 1e38f, 1e-38f, 123456.5f};
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::ldexp(std::uniform_real_distribution<float>(1, 2)(rng), static_cast<int>(rng() % 140) - 70) *
                         (i % 3 == 0 ? -1.0f : 1.0f));
    for (float v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", static_cast<double>(v));
        ASSERT_EQ(num(v), expected) << "for " << expected;
    }
}

}  // namespace
}  // namespace szkolne::test
