// Reading a story file within its bound, the check's report, and each story's own kept game.
#include "game/story_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "console/language.hpp"
#include "game/balance.hpp"
#include "game/record.hpp"
#include "game/storage.hpp"

namespace szkolne {

namespace {

// The duels' warnings of a story that reads clean, among the reader's own
// problems in the order of the file, listed as the reader lists them: past
// listed_problems, one last line says how many more there are.
void add_balance_warnings(std::vector<Problem>& problems, const Reading& clean) {
    const auto earlier = [](const Problem& a, const Problem& b) { return std::tie(a.line, a.column) < std::tie(b.line, b.column); };
    // A list cut already: its last line's count goes on, from where it stood
    // or from the first warning that no longer fits, whichever comes first.
    std::optional<Problem> cut;
    if (!problems.empty() && problems.back().more > 0) {
        cut = std::move(problems.back());
        problems.pop_back();
    }
    for (Problem& p : balance_warnings(*clean.story, clean.sources, duel_table(*clean.story))) problems.push_back(std::move(p));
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

}  // namespace

StoryFile read_story_file(std::FILE* f, const std::string& path) {
    if (f == nullptr) return {std::nullopt, tr("cannot open %s: %s", {path, std::strerror(errno)})};
    std::string bytes;
    char buffer[65536];
    std::size_t n = 0;
    // One byte past the bound is enough to know the file is too large.
    while (bytes.size() <= max_story_bytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) return {std::nullopt, tr("cannot read %s: %s", {path, std::strerror(err)})};
    return {std::move(bytes), {}};
}

CheckResult check_story(std::string_view path, const StoryFile& file) {
    if (!file.bytes) return {{}, "szkolne-rpg: " + file.why + "\n", 1};
    Reading r = read_story(*file.bytes, Keep::problems);
    const bool refused = std::any_of(r.problems.begin(), r.problems.end(), [](const Problem& p) { return !p.warning; });
    // Only a story that plays has duels to weigh.
    if (r.story) add_balance_warnings(r.problems, r);
    return {describe(path, r.problems), {}, refused ? 1 : 0};
}

namespace {

// FNV-1a, 32 bits.
std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// What tells a story apart for its kept game: its title and its map (the
// size, and each place's cell and name, row by row from the south). Neither
// the order of the file nor anything else a writer tunes while games are
// played (texts, scenes, numbers, classes, what kind each place is, the
// finale) is in it.
std::string identity(const Story& story) {
    std::string id = story.title + "\n" + std::to_string(story.columns) + " " + std::to_string(story.rows);
    for (int y = 1; y <= story.rows; ++y)
        for (int x = 1; x <= story.columns; ++x)
            if (const Place* p = story.at(x, y)) id += "\n" + std::to_string(x) + " " + std::to_string(y) + " " + p->name;
    return id;
}

// A file name (the title's plain letters, then the hash) or a page's key (the hash).
std::string named(const Story& story, KeptIn where, std::uint32_t hash) {
    const std::string hex = hex32(hash);
    if (where == KeptIn::page) return std::string(builtin_page_key) + "-" + hex;
    std::string slug;
    for (const char c : without_diacritics(story.title)) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const bool plain = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
        if (plain) slug += lower;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
        if (slug.size() == 32) break;
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return std::string(builtin_keep_name) + "-" + (slug.empty() ? "" : slug + "-") + hex;
}

}  // namespace

std::string keep_name(const Story& story, KeptIn where) {
    if (story.builtin) return std::string(where == KeptIn::page ? builtin_page_key : builtin_keep_name);
    return named(story, where, fnv1a(identity(story)));
}

std::string earlier_keep_name(const Story& story, KeptIn where) {
    if (story.builtin) return {};
    return named(story, where, fnv1a(story.title));
}

}  // namespace szkolne
