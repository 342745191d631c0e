// --seed: the portable sequence's first values, the seeds accepted, and the command line that takes one.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "console/cli.hpp"
#include "console/dice.hpp"
#include "console/language.hpp"
#include "param_names.hpp"

namespace szkolne::test {
namespace {

// First values of PCG32 as its definition gives them. Seed 42 on stream 54 is
// the generator's published first example (its author's demo prints these);
// the others were computed apart, by a transcription of the definition into
// arbitrary-precision arithmetic, not by this code.
struct PinnedCase {
    const char* name;
    std::uint64_t seed;
    std::array<std::uint32_t, 4> first;
};

class SeededDice : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(SeededDice, DrawTheDefinitionsFirstValues) {
    const PinnedCase& c = GetParam();
    Dice dice(c.seed, 12345);  // the unseeded source's value must not matter
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(dice.next(), c.first[i]) << c.name << " draw " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeededDice,
    ::testing::Values(PinnedCase{"published_example", 42, {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293}},
                      PinnedCase{"zero", 0, {0x47c28b93, 0xb98f6a27, 0x7d3dcb1e, 0xf0761116}},
                      PinnedCase{"largest", UINT64_MAX, {0x11526277, 0xe6d82672, 0xaf1798ba, 0xd0751021}},
                      PinnedCase{"the_tests_seed", 20261215, {0xab05d2b2, 0x5ed083cc, 0x9b3c5a64, 0x3e8c918e}}),
    NAMED_BY(p.name));

TEST(SeededDice, TheAuthorsExampleGoesOnAsPublished) {
    Pcg32 pcg(42, 54);
    for (const std::uint32_t expected : {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu})
        EXPECT_EQ(pcg.next(), expected);
}

// Without a seed the game keeps the sequence it always had: std::mt19937,
// whose 10000th value from its default seed the C++ standard fixes.
TEST(UnseededDice, AreTheStandardMersenneTwister) {
    Dice dice(std::nullopt, 5489);
    std::uint32_t last = 0;
    for (int i = 0; i < 10000; ++i) last = dice.next();
    EXPECT_EQ(last, 4123659995u);
}

struct SeedTextCase {
    const char* name;
    std::string_view text;
    std::optional<std::uint64_t> seed;
};

class SeedText : public ::testing::TestWithParam<SeedTextCase> {};

TEST_P(SeedText, IsADecimalWholeNumberOf64Bits) {
    const SeedTextCase& c = GetParam();
    EXPECT_EQ(seed_named(c.text), c.seed) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeedText,
    ::testing::Values(SeedTextCase{"zero", "0", 0}, SeedTextCase{"plain", "20261215", 20261215},
                      SeedTextCase{"leading_zeros", "007", 7},
                      SeedTextCase{"largest", "18446744073709551615", UINT64_MAX},
                      SeedTextCase{"one_past_the_largest", "18446744073709551616", std::nullopt},
                      SeedTextCase{"far_past", "99999999999999999999", std::nullopt},
                      SeedTextCase{"empty", "", std::nullopt}, SeedTextCase{"negative", "-1", std::nullopt},
                      SeedTextCase{"plus", "+1", std::nullopt}, SeedTextCase{"blank_before", " 1", std::nullopt},
                      SeedTextCase{"blank_after", "1 ", std::nullopt}, SeedTextCase{"hex", "0x10", std::nullopt},
                      SeedTextCase{"exponent", "1e3", std::nullopt}, SeedTextCase{"fraction", "1.0", std::nullopt}),
    NAMED_BY(p.name));

// Each case of the command line: the seed it asks for, or the reason it is refused.
struct SeedArgsCase {
    const char* name;
    std::vector<std::string_view> args;
    std::optional<std::uint64_t> seed;
    const char* refused = nullptr;  // what the refusal says before the hint, in English
};

// Each test leaves the speech as the game starts with it.
class SeedOption : public ::testing::TestWithParam<SeedArgsCase> {
protected:
    void SetUp() override { set_speech({Language::english, false}); }
    void TearDown() override { set_speech({}); }
};

TEST_P(SeedOption, AsksForAGameWithItOrIsRefusedWithStatus2) {
    const SeedArgsCase& c = GetParam();
    Start start;
    const auto answer = command_line(c.args, start);
    if (c.refused == nullptr) {
        EXPECT_FALSE(answer);
        EXPECT_EQ(start.seed, c.seed);
        return;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 2);
    EXPECT_EQ(answer->out, "");
    EXPECT_EQ(answer->err,
              std::string("szkolne-rpg: ") + c.refused + "\nTry 'szkolne-rpg --help' for more information.\n");
}

constexpr const char* needs_a_value = "option '--seed' needs a value";

INSTANTIATE_TEST_SUITE_P(
    Table, SeedOption,
    ::testing::Values(
        SeedArgsCase{"none", {"--new"}, std::nullopt}, SeedArgsCase{"joined", {"--seed=7"}, 7},
        SeedArgsCase{"apart", {"--seed", "7"}, 7},
        SeedArgsCase{"with_others", {"--new", "--seed", "0", "--speed=fast"}, 0},
        SeedArgsCase{"the_last_one_counts", {"--seed=1", "--seed=18446744073709551615"}, UINT64_MAX},
        SeedArgsCase{"no_value", {"--seed"}, std::nullopt, needs_a_value},
        SeedArgsCase{
            "empty", {"--seed="}, std::nullopt, "not a seed '' (a whole number from 0 to 18446744073709551615)"},
        SeedArgsCase{
            "negative", {"--seed=-1"}, std::nullopt, "not a seed '-1' (a whole number from 0 to 18446744073709551615)"},
        SeedArgsCase{
            "a_word", {"--seed", "x"}, std::nullopt, "not a seed 'x' (a whole number from 0 to 18446744073709551615)"},
        SeedArgsCase{"past_64_bits",
                     {"--seed=18446744073709551616"},
                     std::nullopt,
                     "not a seed '18446744073709551616' (a whole number from 0 to 18446744073709551615)"},
        SeedArgsCase{"an_option_for_a_value",
                     {"--seed", "--new"},
                     std::nullopt,
                     "not a seed '--new' (a whole number from 0 to 18446744073709551615)"}),
    NAMED_BY(p.name));

TEST_F(SeedOption, IsRefusedInThePlayersLanguage) {
    set_speech({Language::polish, true});
    Start start;
    EXPECT_EQ(command_line({"--seed", "abc"}, start)->err,
              "szkolne-rpg: to nie jest ziarno: 'abc' (liczba całkowita od 0 do 18446744073709551615)\n"
              "Więcej informacji: 'szkolne-rpg --help'.\n");
}

}  // namespace
}  // namespace szkolne::test
