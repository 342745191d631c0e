// PCG32 and the seed's accepted form.
#include "console/dice.hpp"

namespace szkolne {

// Turns a seed and a stream into a repeatable run of 32-bit numbers, and reads such a seed from
// decimal text.
Pcg32::Pcg32(std::uint64_t initstate, std::uint64_t initseq) : inc_((initseq << 1u) | 1u) {
    next();
    state_ += initstate;
    next();
}

std::uint32_t Pcg32::next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a left shift by 32, undefined when rot is 0, into a shift by 0.
    return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

std::optional<std::uint64_t> seed_named(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t seed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, which could wrap: after 1844674407370955161 a 5 passes, a 6
        // does not.
        if (seed > (UINT64_MAX - digit) / 10) return std::nullopt;  // past 64 bits
        seed = seed * 10 + digit;
    }
    return seed;
}

}  // namespace szkolne
