// The problems a reading finds, listed as a compiler lists them, and how their messages quote the story.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/language.hpp"
#include "console/text.hpp"
#include "story/story.hpp"

namespace szkolne {

// A text from the story as a message quotes it: at most 40 characters, cut
// between whole characters, and made visible (a story's text may turn a
// message's line around, see visible()).
inline std::string quoted(std::string_view s) {
    std::size_t end = 0;
    for (int n = 0; n < 40 && end < s.size(); ++n) next_char(s, end);
    return end < s.size() ? visible(s.substr(0, end)) + "..." : visible(s);
}

using Args = std::initializer_list<std::string_view>;

// The problems found, listed as a compiler lists them: the first
// listed_problems in the order of the file, then a line saying how many more
// there are. Those past the first are only counted and their messages never
// made, so a file of nothing but faults costs no more than a sound one.
class Problems {
public:
    void add(int line, int column, bool warning, std::string_view english, Args args = {}) {
        errors_ = errors_ || !warning;
        const Key key{line, column, count_++};
        if (heap_.size() == listed_problems) {
            if (!(key < heap_.front().key)) return unlisted(key, warning);
            std::pop_heap(heap_.begin(), heap_.end(), later);
            unlisted(heap_.back().key, heap_.back().problem.warning);
            heap_.pop_back();
        }
        heap_.push_back({key, {line, column, tr(english, args), warning}});
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    bool any_error() const { return errors_; }
    std::vector<Problem> take() {
        std::sort(heap_.begin(), heap_.end(), later);
        std::vector<Problem> out;
        out.reserve(heap_.size() + 1);
        for (Entry& e : heap_) out.push_back(std::move(e.problem));
        if (more_ > 0)
            out.push_back(
                more_problems({first_unlisted_.line, first_unlisted_.column, {}, false}, more_, more_errors_));
        return out;
    }

private:
    // In the order of the file; the same place in the order found.
    struct Key {
        int line, column;
        std::size_t order;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        Key key;
        Problem problem;
    };
    static bool later(const Entry& a, const Entry& b) { return a.key < b.key; }
    void unlisted(const Key& key, bool warning) {
        if (more_++ == 0 || key < first_unlisted_) first_unlisted_ = key;
        more_errors_ = more_errors_ || !warning;
    }

    std::vector<Entry> heap_;  // the first ones so far, the last of them on top
    std::size_t count_ = 0, more_ = 0;
    Key first_unlisted_{};
    bool errors_ = false, more_errors_ = false;
};

}  // namespace szkolne
