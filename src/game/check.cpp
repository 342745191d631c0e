// `--check FILE`: the reader's problems and the duels' warnings, as a writer reads them.
#include "game/check.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

#include "game/balance.hpp"

namespace szkolne {

// Past listed_problems, one last line says how many more there are.
void add_balance_warnings(std::vector<Problem>& problems, const Reading& clean, const DuelTable& table) {
    const auto earlier = [](const Problem& a, const Problem& b) { return std::tie(a.line, a.column) < std::tie(b.line, b.column); };
    // A list cut already: its last line's count goes on, from where it stood
    // or from the first warning that no longer fits, whichever comes first.
    std::optional<Problem> cut;
    if (!problems.empty() && problems.back().more > 0) {
        cut = std::move(problems.back());
        problems.pop_back();
    }
    for (Problem& p : balance_warnings(*clean.story, clean.sources, table)) problems.push_back(std::move(p));
    std::stable_sort(problems.begin(), problems.end(), earlier);
    if (problems.size() <= listed_problems && !cut) return;
    std::size_t more = cut ? cut->more : 0;
    Problem first_left_out = cut ? *cut : Problem{};
    if (problems.size() > listed_problems) {
        more += problems.size() - listed_problems;
        if (!cut || earlier(problems[listed_problems], *cut)) first_left_out = problems[listed_problems];
        problems.resize(listed_problems);
    }
    // The story reads clean: what is left out is warnings alone.
    problems.push_back(more_problems(first_left_out, more, false));
}

CommandOutput check_story(std::string_view path, const StoryFile& file) {
    if (!file.bytes) return {{}, "szkolne-rpg: " + file.why + "\n", 1};
    Reading r = read_story(*file.bytes, Keep::problems);
    const bool refused = std::any_of(r.problems.begin(), r.problems.end(), [](const Problem& p) { return !p.warning; });
    // Only a story that plays has duels to weigh.
    if (r.story) add_balance_warnings(r.problems, r, duel_table(*r.story));
    return {describe(path, r.problems), {}, refused ? 1 : 0};
}

}  // namespace szkolne
