// What earlier versions kept games by, rebuilt for the tests: their 32-bit names, titles that collide in them, and their records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/record.hpp"
#include "story/file.hpp"
#include "story/story.hpp"

namespace szkolne::test {

inline constexpr std::uint32_t fnv_prime = 16777619u;

// FNV-1a of 32 bits, from `h` on.
inline std::uint32_t old_hash(std::string_view bytes, std::uint32_t h = 2166136261u) {
    for (const char ch : bytes) h = (h ^ static_cast<unsigned char>(ch)) * fnv_prime;
    return h;
}

// The hash before `bytes`, given the hash after them (each step is undone:
// the prime is odd, so it has an inverse).
inline std::uint32_t undo_old_hash(std::string_view bytes, std::uint32_t h) {
    std::uint32_t inverse = fnv_prime;
    for (int i = 0; i < 5; ++i) inverse *= 2u - fnv_prime * inverse;
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) h = (h * inverse) ^ static_cast<unsigned char>(*it);
    return h;
}

// What the names before this version hashed besides the title: a line
// break, the map's size and each place by its cell, row by row from the south.
inline std::string old_map_part(const Story& s) {
    std::string m = "\n" + std::to_string(s.columns) + " " + std::to_string(s.rows);
    for (int y = 1; y <= s.rows; ++y)
        for (int x = 1; x <= s.columns; ++x)
            if (const Place* p = s.at(x, y)) m += "\n" + std::to_string(x) + " " + std::to_string(y) + " " + p->name;
    return m;
}

// A title beginning `prefix` which, with the map of `s`, has the old hash
// `target`: six letters or digits found by meeting in the middle (the
// second three are undone from the target back), well under a second.
inline std::optional<std::string> colliding_title(const std::string& prefix, const Story& s, std::uint32_t target) {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::uint32_t from = old_hash(prefix);
    const std::uint32_t to = undo_old_hash(old_map_part(s), target);
    std::unordered_map<std::uint32_t, std::string> forward;
    const auto each = [](auto&& f) {
        std::string w(3, ' ');
        for (const char a : letters)
            for (const char b : letters)
                for (const char c : letters) {
                    w[0] = a, w[1] = b, w[2] = c;
                    f(w);
                }
    };
    each([&](const std::string& w) { forward.emplace(old_hash(w, from), w); });
    std::optional<std::string> found;
    each([&](const std::string& w) {
        if (found) return;
        if (const auto it = forward.find(undo_old_hash(w, to)); it != forward.end()) found = prefix + it->second + w;
    });
    return found;
}

// A record as a version 1 game kept it: no story= nor teachers= line, its
// teachers in the story's order, under a checksum of its own.
inline std::string first_version(std::string record) {
    const auto drop = [&record](std::string_view key) {
        const std::size_t at = record.find("\n" + std::string(key));
        if (at != std::string::npos) record.erase(at + 1, record.find('\n', at + 1) - at);
    };
    drop("story=");
    drop("teachers=");
    drop("checksum=");
    record.replace(0, record.find('\n'), "szkolne-rpg=1");
    return record + "checksum=" + hex32(crc32(record)) + "\n";
}

}  // namespace szkolne::test
