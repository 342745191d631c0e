// The finale's graph as its checks see it, and the checks: that it always ends and never goes round unasked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "story/problems.hpp"
#include "story/story.hpp"

namespace szkolne {

// Where a step goes when the name it gives is no step's: nowhere, so that
// the finale's checks take no path the writer never wrote.
constexpr std::uint32_t no_node = UINT32_MAX;

// A step of the finale as its checks see it: a few numbers, and its name as
// a place in the file's bytes, so that a finale of a few hundred thousand
// steps fits in a few megabytes. The steps' texts are kept apart, and only
// when the story is.
struct Node {
    std::uint32_t name_at = 0, name_size = 0;  // name_size 0: unnamed
    int line = 0;                              // where it begins
    int exit_line = 0;                         // where its exit was given (0: none)
    Step::Exit exit = Step::Exit::next;
    std::uint32_t target = no_node, otherwise = no_node;  // go; choose
    std::uint32_t options_from = 0, options_to = 0;       // its options, in one list for all

    std::string_view name(std::string_view bytes) const { return bytes.substr(name_at, name_size); }
};
struct NodeOption {
    int number = 0;
    std::uint32_t target = no_node;
};

// Whether a step follows another's exit without a *step of its own, so
// that nothing can lead to it.
inline bool follows_an_exit(const std::vector<Node>& steps, std::size_t step) {
    return step > 0 && steps[step].name_size == 0 && steps[step - 1].exit_line != 0;
}

// Checks the finale's `steps` (at least one; their names in `bytes`, their
// options in `options`, the last line of the finale `last_line`), saying
// every fault in `problems`.
void check_finale(const std::vector<Node>& steps, const std::vector<NodeOption>& options, std::string_view bytes,
                  int last_line, Problems& problems);

}  // namespace szkolne
