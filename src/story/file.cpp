// Reading a story file within its bound, and the name each story's kept game is filed under.
#include "story/file.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/language.hpp"
#include "story/digest.hpp"

namespace szkolne {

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

namespace {

// FNV-1a, 32 bits: what earlier versions named kept games by.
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

// A file name (the title's plain letters, then `hash`) or a page's key (`hash`).
std::string named(const Story& story, KeptIn where, std::string_view hash) {
    if (where == KeptIn::page) return std::string(builtin_page_key) + "-" + std::string(hash);
    std::string slug;
    for (const char c : without_diacritics(story.title)) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const bool plain = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
        if (plain) slug += lower;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
        if (slug.size() == 32) break;
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return std::string(builtin_keep_name) + "-" + (slug.empty() ? "" : slug + "-") + std::string(hash);
}

}  // namespace

std::string hex32(std::uint32_t v) {
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = "0123456789abcdef"[v & 15];
    return out;
}

std::string kept_id(const Story& story) {
    const std::array<std::uint8_t, 32> digest = sha256(identity(story));
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        out += "0123456789abcdef"[digest[i] >> 4];
        out += "0123456789abcdef"[digest[i] & 15];
    }
    return out;
}

std::string keep_name(const Story& story, KeptIn where) {
    const std::string id = kept_id(story);
    if (id == own_kept_id) return std::string(where == KeptIn::page ? builtin_page_key : builtin_keep_name);
    return named(story, where, id);
}

std::vector<std::string> earlier_keep_names(const Story& story, KeptIn where) {
    std::vector<std::string> names{named(story, where, hex32(fnv1a(identity(story))))};
    if (where == KeptIn::file) names.push_back(named(story, where, hex32(fnv1a(story.title))));
    return names;
}

}  // namespace szkolne
