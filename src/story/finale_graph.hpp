// The finale's step names, found by name as the reader reads the steps that give and use them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "story/finale_check.hpp"

namespace szkolne {

// The finale's step names, each to its step, in a table of open addressing
// (a few bytes a step, however many thousand there are); the names
// themselves are in the file, compared only when their hashes match.
class StepNames {
public:
    StepNames(const std::vector<Node>& steps, std::string_view bytes) : steps_(steps), bytes_(bytes) {}
    // The step of that name, if there is one.
    std::optional<std::size_t> find(std::string_view name) const {
        if (slots_.empty()) return std::nullopt;
        const std::uint32_t h = hash(name);
        for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.step == 0) return std::nullopt;
            if (s.hash == h && steps_[s.step - 1].name(bytes_) == name) return s.step - 1;
        }
    }
    // Room for `names` names at once, so that a finale of a few hundred
    // thousand steps never holds the table twice while it grows.
    void reserve(std::size_t names) {
        std::size_t size = 64;
        while (full(names, size)) size *= 2;
        if (size > slots_.size() && count_ == 0) slots_.assign(size, Slot{});
    }
    // Files the step under its name, which no other step has.
    void add(std::size_t step) {
        if (full(count_ + 1, slots_.size())) {
            std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
            old.swap(slots_);
            for (const Slot& s : old)
                if (s.step != 0) place(s);
        }
        place({static_cast<std::uint32_t>(step + 1), hash(steps_[step].name(bytes_))});
        ++count_;
    }
    // Lets the table go once every name is found.
    void clear() { std::vector<Slot>().swap(slots_); }

private:
    struct Slot {
        std::uint32_t step = 0;  // the step's index + 1; 0 for none
        std::uint32_t hash = 0;  // its name's, whose low bits say where it goes
    };
    // Whether `names` names would fill `size` slots past three in four.
    static bool full(std::size_t names, std::size_t size) { return 4 * names > 3 * size; }
    static std::uint32_t hash(std::string_view s) {
        std::uint64_t h = 14695981039346656037u;  // FNV-1a, then mixed so that the low bits count
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9u;
        return static_cast<std::uint32_t>(h >> 32);
    }
    void place(const Slot& slot) {
        std::size_t i = slot.hash & (slots_.size() - 1);
        while (slots_[i].step != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }

    const std::vector<Node>& steps_;
    std::string_view bytes_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace szkolne
