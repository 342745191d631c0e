// Writing and reading the kept game's record, with the range of every field.
#include "game/record.hpp"

#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <utility>

#include "console/language.hpp"
#include "console/input_reader.hpp"
#include "console/text.hpp"
#include "story/file.hpp"

namespace szkolne {

namespace {

// Version 2 says whose the record is (story=) and where each teacher stands
// (teachers=); a version 1 record (1.0.0 on) has neither, and its teachers
// are the story's in their order.
constexpr std::string_view version_line = "szkolne-rpg=2\n";
constexpr std::string_view first_version_line = "szkolne-rpg=1\n";
constexpr std::string_view version_key = "szkolne-rpg=";
constexpr std::string_view checksum_key = "checksum=";
constexpr std::string_view walka_key = "walka";

// Every field of State, in its order, with the values play can give it.
//
// A record is judged by what the step it hands over to will read, so that a
// game that can go on, goes on, also after its story changed. Its flag
// walkaN is the teacher at the N-th cell of teachers=, wherever that
// teacher's block now stands in the file; a cell where the story has no
// teacher any more is a game this story cannot go on with.
//   - the flags, level and experience are read by every step that follows,
//     and always held to their ranges and to tie T below;
//   - health and damage are read by a turn, a duel and the finale (gra,
//     fight, ermold); the menu and the class selection never read them (a
//     class chosen sets both), so there they are whatever the last game left
//     (a lost duel leaves health at 0 or below) and may be any 32-bit number;
//     in play a duel needs health of 1 or more and a damage bound of 1 or
//     more, and 2 or more where a teacher only ever strikes 0 (else that duel
//     never ends); how the classes start no longer matters once one is chosen;
//   - the teacher's health and damage are read only by a duel under way,
//     which must be the one its scene began: the teacher where the player
//     stands, met, with its numbers as the story gives them now;
//   - fhp, fdmg and fedmg are written by the duel before it reads them, so
//     any 32-bit number will do.
// From the rules, with the story's numbers (the game's own story's in brackets):
//   - a class starts at its health and damage (20..30 and 5..6); a level-up
//     adds 8 and 2, resets experience to 0 and needs 100 of it; a victory adds 50;
//   - a teacher is met once, when the scene before the duel clears its flag,
//     so there are at most b victories (b: the teachers met, the walka flags
//     that are 0), and one fewer while that duel is still to come (activity=fight);
//   - hence   100 * (lvl - 1) + exp + (50 if activity=fight) <= 50 * b   (tie T)
//     and every step keeps it: a scene adds 50 to both sides, a victory moves
//     the duel's 50 into exp, a level-up takes 100 or more from exp for its 100;
//   - with b at most the story's teachers (7): lvl <= 1 + 50 * teachers / 100 (4)
//     and exp <= 50 * teachers (350); in play, health never exceeds the
//     strongest class's + 8 * (lvl - 1), damage the strongest class's
//     + 2 * (lvl - 1) (ties H and D: a class sets both at or below them, a
//     level-up raises them and the bounds alike, a blow only lowers health),
//     so health <= 54 and damage <= 12;
//   - every duel ends, as the reader refuses a story where both sides' hardest
//     blow is 0 (see hardest_blow), and the duel's bounds are a teacher's and a
//     class's, 1 or more.
// A story whose teachers grew keeps the new ones' flags out of an older record:
// they are still to be met (1), which changes neither b nor any tie. A record
// with flags past the story's teachers belongs to a story that had more, and
// the finale needs them all met. The position is any 32-bit number: a step
// past either end wraps around to the other (see input()), so every position
// is safe to walk from.
// What a field's upper bound is, where the story sets it (see fields_of()).
enum class Cap { given, hp, dmg, exp, level };

struct Field {
    std::string_view name;
    bool State::*flag = nullptr;
    int State::*number = nullptr;
    float State::*real = nullptr;
    std::string State::*word = nullptr;
    std::int64_t lo = 0, hi = 0;  // numbers: the range; flags: 0..hi
    int walka = 0;                // a teacher's flag, from 1
    bool in_play = false;         // held to the range only before a turn, a duel or the finale
    Cap cap = Cap::given;         // hi, unless the story's
};

constexpr std::int64_t int_min = INT32_MIN, int_max = INT32_MAX;

// The names of the teachers' flags, walka1 on.
const std::array<std::string, max_teachers>& walka_names() {
    static const std::array<std::string, max_teachers> names = [] {
        std::array<std::string, max_teachers> n;
        for (int i = 0; i < max_teachers; ++i) n[static_cast<std::size_t>(i)] = "walka" + std::to_string(i + 1);
        return n;
    }();
    return names;
}

// The fields of a story's record, without a heap allocation: the game keeps
// one at every hand-over.
struct Fields {
    std::array<Field, 17 + max_teachers> list;
    std::size_t size = 0;
    const Field* begin() const { return list.data(); }
    const Field* end() const { return list.data() + size; }
};

// The fields before the teachers' flags and after them, as tables copied
// whole (each field written out by code would be a twentieth of the page's
// code to read a record).
constexpr Field before_flags[] = {
    {"player_code", &State::player_code, nullptr, nullptr, nullptr, 0, 0},  // nothing ever sets it
    {"command", nullptr, &State::command, nullptr, nullptr, int_min, int_max},
    {"odpowiedz", nullptr, &State::odpowiedz, nullptr, nullptr, int_min, int_max},
};
constexpr Field after_flags[] = {
    {"wejsciex", &State::wejsciex, nullptr, nullptr, nullptr, 0, 1},
    {"ruch", nullptr, nullptr, nullptr, &State::ruch, 0, 0},
    {"hp", nullptr, &State::hp, nullptr, nullptr, 0, 0, 0, true, Cap::hp},
    {"dmg", nullptr, &State::dmg, nullptr, nullptr, 0, 0, 0, true, Cap::dmg},
    {"fhp", nullptr, &State::fhp, nullptr, nullptr, int_min, int_max},
    {"fdmg", nullptr, &State::fdmg, nullptr, nullptr, int_min, int_max},
    {"exp", nullptr, nullptr, &State::exp, nullptr, 0, 0, 0, false, Cap::exp},
    {"nexp", nullptr, nullptr, &State::nexp, nullptr, level_exp, level_exp},
    {"lvl", nullptr, &State::lvl, nullptr, nullptr, 1, 0, 0, false, Cap::level},
    {"ehp", nullptr, &State::ehp, nullptr, nullptr, int_min, int_max},  // a duel's: see from_record()
    {"edmg", nullptr, &State::edmg, nullptr, nullptr, int_min, int_max},
    {"fedmg", nullptr, &State::fedmg, nullptr, nullptr, int_min, int_max},
    {"x", nullptr, &State::x, nullptr, nullptr, int_min, int_max},
    {"y", nullptr, &State::y, nullptr, nullptr, int_min, int_max},
};

// The story's bound `c`: the highest health and damage a player can reach
// in the story, the experience of every teacher beaten, the highest level.
std::int64_t story_cap(Cap c, const Bounds& b) {
    switch (c) {
        case Cap::hp: return b.class_hp_max + level_hp * (b.max_level - 1);
        case Cap::dmg: return b.class_dmg_max + level_dmg * (b.max_level - 1);
        case Cap::exp: return victory_exp * b.teachers;
        case Cap::level: return b.max_level;
        case Cap::given: break;
    }
    return 0;
}

Fields fields_of(const Story& story) {
    const Bounds& b = story.bounds;
    Fields f;
    for (const Field& field : before_flags) f.list[f.size++] = field;
    for (int n = 1; n <= b.teachers; ++n)
        f.list[f.size++] = {walka_names()[static_cast<std::size_t>(n - 1)], nullptr, nullptr, nullptr, nullptr, 0, 1, n};
    for (Field field : after_flags) {
        if (field.cap != Cap::given) field.hi = story_cap(field.cap, b);
        f.list[f.size++] = field;
    }
    return f;
}

struct ActivityName {
    Activity activity;
    std::string_view name;
};
constexpr std::array<ActivityName, 5> activities = {{
    {Activity::menu, "menu"},
    {Activity::klasa, "klasa"},
    {Activity::gra, "gra"},
    {Activity::fight, "fight"},
    {Activity::ermold, "ermold"},
}};

constexpr char hex[] = "0123456789ABCDEF";

// The typed word, with every byte that is not plain visible ASCII (and '%')
// written as %XX, so the record stays one readable line per field.
std::string encode_word(std::string_view w) {
    std::string out;
    for (const char ch : w) {
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A word as the reader can return one: no blanks, at most InputReader::max_word bytes.
std::optional<std::string> decode_word(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '%') {
            const auto c = static_cast<unsigned char>(v[i]);
            if (c <= 0x20 || c >= 0x7F) return std::nullopt;
            out += v[i];
            continue;
        }
        if (i + 2 >= v.size()) return std::nullopt;
        const int hi = hex_digit(v[i + 1]), lo = hex_digit(v[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const auto c = static_cast<unsigned char>(hi * 16 + lo);
        if (is_blank(c)) return std::nullopt;  // the reader ends a word there; every other byte can be typed
        out += static_cast<char>(c);
        i += 2;
    }
    if (out.size() > InputReader::max_word) return std::nullopt;
    return out;
}

// A plain decimal number: an optional minus and digits, nothing else.
std::optional<std::int64_t> parse_number(std::string_view v) {
    if (v.empty() || v.size() > 11 || v == "-") return std::nullopt;
    std::int64_t n = 0;
    const auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (err != std::errc() || end != v.data() + v.size()) return std::nullopt;
    if (v[0] == '-' ? v.size() > 1 && v[1] == '0' : v.size() > 1 && v[0] == '0') return std::nullopt;  // no leading zeros
    return n;
}

// The lowest damage bound a duel of this story can be played with: a blow
// draws from 0 to one less than it, and where a teacher only ever strikes 0
// the player must be able to do more.
int lowest_damage(const Story& story) {
    for (const Place& p : story.places)
        if (p.kind == Place::Kind::teacher && hardest_blow(p.dmg) == 0) return 2;
    return 1;
}

// A record refused, why in the player's words: tr(english) with `arg` for
// its %s. Said here once rather than at each of the many refusals, whose
// messages would each make and free their string there (a tenth of the
// page's code to read a record).
Parsed bad(std::string_view english, std::string_view arg = {}) { return Parsed{std::nullopt, tr(english, {arg})}; }
// Whole and sound, but not a game this story could have left: for a story
// other than the game's own, most likely one that changed since.
Parsed misfit(std::string_view english, std::string_view arg = {}) {
    return Parsed{std::nullopt, tr(english, {arg}), true};
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string to_record(const State& st, Activity next, const Story& story, std::string_view id) {
    std::string r(version_line);
    r += "story=";
    r += id;
    r += "\nactivity=";
    for (const auto& a : activities)
        if (a.activity == next) r += a.name;
    // Each teacher's cell, in the order of its flag: "x,y" (a map is at most 9 x 9), a blank apart.
    r += "\nteachers=";
    std::array<const Place*, max_teachers> by_flag{};
    for (const Place& p : story.places)
        if (p.kind == Place::Kind::teacher) by_flag[static_cast<std::size_t>(p.teacher - 1)] = &p;
    for (int n = 0; n < story.bounds.teachers; ++n) {
        const Place& p = *by_flag[static_cast<std::size_t>(n)];
        if (n > 0) r += ' ';
        r += static_cast<char>('0' + p.x);
        r += ',';
        r += static_cast<char>('0' + p.y);
    }
    r += '\n';
    for (const Field& f : fields_of(story)) {
        r += f.name;
        r += '=';
        if (f.walka) r += st.walka(f.walka) ? '1' : '0';
        if (f.flag) r += (st.*f.flag) ? '1' : '0';
        if (f.number) r += std::to_string(st.*f.number);
        if (f.real) r += num(st.*f.real);
        if (f.word) r += encode_word(st.*f.word);
        r += '\n';
    }
    const std::uint32_t sum = crc32(r);
    r += checksum_key;
    r += hex32(sum);
    r += '\n';
    return r;
}

Parsed from_record(std::string_view text, const Story& story, std::string_view id) {
    if (text.empty()) return bad("empty save");
    if (text.size() > max_record) return bad("save too large");
    if (!text.starts_with(version_key)) return bad("not a saved game");
    const bool first_version = text.starts_with(first_version_line);
    if (!first_version && !text.starts_with(version_line)) return bad("unknown version of the save");
    if (text.back() != '\n') return bad("incomplete save");

    // The checksum line ends the record and covers everything before it.
    const std::size_t last = text.rfind('\n', text.size() - 2);
    const std::string_view tail = text.substr(last + 1, text.size() - last - 2);
    if (!tail.starts_with(checksum_key)) return bad("incomplete save");
    const std::string_view sum = tail.substr(checksum_key.size());
    const std::string_view body = text.substr(0, last + 1);
    if (sum != hex32(crc32(body))) return bad("wrong checksum");

    Kept k;
    k.st = fresh_state(story);
    const Fields fields = fields_of(story);
    std::array<bool, std::tuple_size_v<decltype(Fields::list)>> seen{};
    bool have_activity = false;
    std::optional<std::string_view> whose, cells;
    // The teachers' flags as the record numbers them.
    std::array<bool, max_teachers> flags{};
    std::size_t pos = version_line.size();
    while (pos < body.size()) {
        const std::size_t end = body.find('\n', pos);
        const std::string_view line = body.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return bad("bad line in the save");
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "activity") {
            if (have_activity) return bad("field %s repeated", "activity");
            have_activity = true;
            bool known = false;
            for (const auto& a : activities)
                if (a.name == value) k.next = a.activity, known = true;
            if (!known) return bad("unknown activity in the save");
            continue;
        }
        if (!first_version && (key == "story" || key == "teachers")) {
            std::optional<std::string_view>& given = key == "story" ? whose : cells;
            if (given) return bad("field %s repeated", key);
            given = value;
            // Another story's game is none of this one's business, however it reads.
            if (key == "story" && value != id) return Parsed{std::nullopt, {}, false, true};
            continue;
        }
        std::size_t i = 0;
        while (i < fields.size && fields.list[i].name != key) ++i;
        if (i == fields.size) {
            // A record of a story with more teachers: in version 2 too, one
            // this story has no place for.
            if (key.starts_with(walka_key)) return misfit("the save has more teachers than the story");
            return bad("unknown field %s", visible(first_bytes(key, 32)));
        }
        const Field& f = fields.list[i];
        if (seen[i]) return bad("field %s repeated", f.name);
        seen[i] = true;
        if (f.word) {
            const auto w = decode_word(value);
            if (!w) return bad("bad value of field %s", f.name);
            k.st.*f.word = *w;
            continue;
        }
        const auto n = parse_number(value);
        if (!n) return bad("bad value of field %s", f.name);
        const bool ranged = !f.in_play || *n < int_min || *n > int_max;  // the rest once the activity is known
        if (ranged && (*n < f.lo || *n > f.hi)) return misfit("field %s out of range", f.name);
        if (f.walka) flags[static_cast<std::size_t>(f.walka - 1)] = *n != 0;
        if (f.flag) k.st.*f.flag = *n != 0;
        if (f.number) k.st.*f.number = static_cast<int>(*n);
        if (f.real) {
            if (*n % victory_exp != 0) return misfit("field %s out of range", f.name);
            k.st.*f.real = static_cast<float>(*n);
        }
    }
    if (!have_activity) return bad("field %s missing", "activity");
    if (!first_version && (!whose || !cells)) return bad("field %s missing", whose ? "teachers" : "story");
    // Teachers the story has and the record has not are still to be met
    // (their flags stay 1): a record kept before the story grew. Play leaves
    // the flags from walka1 on, so only the last ones may be missing.
    std::size_t recorded = 0;  // the flags the record holds
    const Field* flags_end = nullptr;  // the first flag missing
    for (std::size_t i = 0; i < fields.size; ++i) {
        const Field& f = fields.list[i];
        if (f.walka && !seen[i]) flags_end = flags_end ? flags_end : &f;
        else if (f.walka && flags_end) return bad("field %s missing", flags_end->name);
        else if (f.walka) ++recorded;
        else if (!seen[i]) return bad("field %s missing", f.name);
    }
    // Each flag goes to its teacher: in version 1 the story's teacher of its
    // number, in version 2 the teacher at its cell, as to_record() lists them.
    const std::string_view list = cells.value_or("");
    bool malformed = !first_version && list.size() != (recorded == 0 ? 0 : 4 * recorded - 1);
    std::array<bool, max_teachers> placed{};
    for (std::size_t n = 0; n < recorded && !malformed; ++n) {
        int teacher = static_cast<int>(n + 1);
        if (!first_version) {
            const char x = list[4 * n], comma = list[4 * n + 1], y = list[4 * n + 2];
            malformed = x < '1' || x > '9' || comma != ',' || y < '1' || y > '9' || (n + 1 < recorded && list[4 * n + 3] != ' ');
            const Place* p = malformed ? nullptr : story.at(x - '0', y - '0');
            if (!malformed && (p == nullptr || p->kind != Place::Kind::teacher))
                return misfit("the save has a teacher the story no longer has");
            teacher = malformed ? 1 : p->teacher;
            malformed = malformed || std::exchange(placed[static_cast<std::size_t>(teacher - 1)], true);
        }
        k.st.walka(teacher) = flags[n];
    }
    if (malformed) return bad("bad value of field %s", "teachers");

    // What the activity about to begin reads, as play always leaves it.
    const Bounds& b = story.bounds;
    const State& st = k.st;
    const bool playing = k.next == Activity::gra || k.next == Activity::fight || k.next == Activity::ermold;
    if (playing) {
        for (const Field& f : fields)
            if (f.in_play && (st.*f.number < f.lo || st.*f.number > f.hi)) return misfit("field %s out of range", f.name);
        if (st.hp < 1) return misfit("a game in play without a class chosen");
        if (st.dmg < lowest_damage(story)) return misfit("field %s out of range", "dmg");
    }
    if (k.next == Activity::fight) {
        // The duel its teacher's scene began, where the player stands.
        const Place* p = story.at(st.x, st.y);
        if (p == nullptr || p->kind != Place::Kind::teacher || st.walka(p->teacher))
            return misfit("a duel without an opponent");
        if (st.ehp != p->hp || st.edmg != p->dmg) return misfit("the duel under way no longer matches its teacher");
    }
    if (k.next == Activity::ermold && !st.all_met(b.teachers))
        return misfit("the finale before the teachers are beaten");

    // The ties above, so that play from here never leaves the ranges.
    int met = 0;
    for (int n = 1; n <= b.teachers; ++n) met += !st.walka(n);
    const int duel_to_come = k.next == Activity::fight ? victory_exp : 0;
    if (level_exp * (st.lvl - 1) + static_cast<int>(st.exp) + duel_to_come > victory_exp * met)
        return misfit("level and experience beyond the teachers beaten");
    if (playing && st.hp > b.class_hp_max + level_hp * (st.lvl - 1))
        return misfit("field %s out of range for the level", "hp");
    if (playing && st.dmg > b.class_dmg_max + level_dmg * (st.lvl - 1))
        return misfit("field %s out of range for the level", "dmg");
    return Parsed{k, {}};
}

}  // namespace szkolne
