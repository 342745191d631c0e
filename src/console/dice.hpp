// The game's random numbers: the platform's own from the clock, or a portable sequence from a chosen seed.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace szkolne {

// PCG32 (the "XSH RR" output of a 64-bit linear congruential state), as its
// author defines it: the same numbers from the same seed on every compiler,
// library and platform, which the C++ library's distributions and engines
// other than the fixed ones do not promise across versions.
class Pcg32 {
public:
    // The author's seeding: a starting state and a stream (any values).
    Pcg32(std::uint64_t initstate, std::uint64_t initseq);
    std::uint32_t next();

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_;
};

// The stream a seeded game draws from; with it, seed 42 is the generator's
// published first example.
inline constexpr std::uint64_t seed_stream = 54;

// A seed as the command line and the page give it: a decimal whole number
// from 0 to 18446744073709551615, digits only. Nothing for anything else.
std::optional<std::uint64_t> seed_named(std::string_view text);
// What is said of anything else (through tr(), the text given as %s).
inline constexpr std::string_view not_a_seed = "not a seed '%s' (a whole number from 0 to 18446744073709551615)";

// The sequence a game draws its blows from: with a seed, PCG32 on it (a
// replay); without one, the sequence the game always had, std::mt19937 from
// the value the platform gives (its clock, the page's random number).
class Dice {
public:
    Dice(std::optional<std::uint64_t> seed, std::uint32_t unseeded)
        : seeded_(seed.has_value()), pcg_(seed.value_or(0), seed_stream), mt_(unseeded) {}
    std::uint32_t next() { return seeded_ ? pcg_.next() : static_cast<std::uint32_t>(mt_()); }

private:
    bool seeded_;
    Pcg32 pcg_;
    std::mt19937 mt_;
};

}  // namespace szkolne
