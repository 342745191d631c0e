// Reading a story file within its bound, the check's report, and each story's own kept game.
#include "game/story_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/language.hpp"
#include "game/storage.hpp"

namespace szkolne {

StoryFile read_story_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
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
    const Reading r = read_story(*file.bytes, Keep::problems);
    const bool refused = std::any_of(r.problems.begin(), r.problems.end(), [](const Problem& p) { return !p.warning; });
    return {describe(path, r.problems), {}, refused ? 1 : 0};
}

std::string keep_name(const Story& story) {
    if (story.builtin) return std::string(builtin_keep_name);
    std::string slug;
    for (const char c : without_diacritics(story.title)) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const bool plain = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
        if (plain) slug += lower;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
        if (slug.size() == 32) break;
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // FNV-1a over the title's bytes.
    std::uint32_t h = 2166136261u;
    for (const char c : story.title) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", h);
    return std::string(builtin_keep_name) + "-" + (slug.empty() ? "" : slug + "-") + hash;
}

}  // namespace szkolne
