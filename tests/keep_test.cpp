// The kept game in-process: the record, restoring it, bad records, and
// storage that fails or belongs to another game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "game/record.hpp"
#include "story/file.hpp"
#include "memory_storage.hpp"
#include "old_names.hpp"
#include "param_names.hpp"
#include "test_play.hpp"

namespace szkolne::test {
namespace {

using Kind = ScriptedConsole::Kind;

// A record with `key`'s line replaced by `key=value`, sealed with a fresh checksum.
std::string with(std::string record, const std::string& key, const std::string& value) {
    const std::size_t at = record.find("\n" + key + "=");
    if (at != std::string::npos) {
        const std::size_t end = record.find('\n', at + 1);
        record.replace(at + 1, end - at - 1, key + "=" + value);
    }
    record.erase(record.rfind("checksum="));
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", crc32(record));
    return record + "checksum=" + sum + "\n";
}

// Where play stood after the entrance, with a class chosen: a turn.
State at_a_turn() {
    State st;
    st.command = 1;
    st.hp = 30;
    st.dmg = 6;
    st.wejsciex = false;
    st.ruch = "NORTH";
    st.y = 2;
    return st;
}

// `met` bosses met, in the order of their flags.
State with_bosses_met(State st, int met) {
    for (bool State::*flag : {&State::walka1, &State::walka2, &State::walka3, &State::walka4, &State::walka5,
                              &State::walka6, &State::walka7})
        if (met-- > 0) st.*flag = false;
    return st;
}

TEST(Record, ReadsBackWhatItWrote) {
    State st = with_bosses_met(at_a_turn(), 5);
    st.x = -2147483647 - 1;
    st.y = 2147483647;
    st.ruch = std::string("a%b\0\xc5\xbc=\x01", 8);  // bytes a word can hold (a NUL too), kept on one line
    st.exp = 50;
    st.lvl = 3;
    for (Activity a : {Activity::menu, Activity::klasa, Activity::gra}) {
        const std::string r = to_record(st, a);
        EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 29) << r;
        const Parsed p = from_record(r);
        ASSERT_TRUE(p.kept) << p.why;
        EXPECT_EQ(p.kept->st, st);
        EXPECT_EQ(p.kept->next, a);
    }
    EXPECT_EQ(from_record(to_record(State{}, Activity::menu)).kept->st, State{});
}

// The record accepts exactly the words the reader can give: for every byte,
// a word with it inside is kept and read back when the reader returns it
// whole, and refused when the reader ends the word there.
TEST(Record, AcceptsAWordByteExactlyWhenTheReaderKeepsItInAWord) {
    for (int b = 0; b < 256; ++b) {
        const std::string typed = std::string("A") + static_cast<char>(b) + "B";
        ScriptedConsole con(typed + "\n");
        const bool one_word = con.read_word() == typed;
        State st = at_a_turn();
        st.ruch = typed;
        const std::string record = to_record(st, Activity::gra);
        const Parsed back = from_record(record);
        EXPECT_EQ(back.kept.has_value(), one_word) << "byte " << b << ": " << back.why;
        if (back.kept) {
            EXPECT_EQ(back.kept->st.ruch, typed) << "byte " << b;
        }
    }
}

TEST(Record, IsReadableAndItsChecksumIsZlibsCrc32) {
    const std::string r = to_record(at_a_turn(), Activity::gra);
    EXPECT_TRUE(r.starts_with("szkolne-rpg=2\nstory=" + std::string(own_kept_id) +
                              "\nactivity=gra\nteachers=2,2 1,1 3,3 1,3 2,3 1,2 3,2\nplayer_code=0\ncommand=1\n")) << r;
    EXPECT_NE(r.find("\nruch=NORTH\nhp=30\ndmg=6\n"), std::string::npos) << r;
    EXPECT_NE(r.find("\nexp=0\nnexp=100\nlvl=1\n"), std::string::npos) << r;
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);  // the standard check value
}

TEST(Record, AHandEditedRecordWithValuesInRangeIsAccepted) {
    std::string r = to_record(at_a_turn(), Activity::gra);
    r = with(r, "x", "-7");
    r = with(r, "y", "100");
    r = with(r, "ruch", "WEST");
    // The highest level, health and damage: six teachers beaten make three levels.
    for (const char* flag : {"walka1", "walka2", "walka3", "walka4", "walka5", "walka6"}) r = with(r, flag, "0");
    r = with(r, "lvl", "4");
    r = with(r, "hp", "54");
    r = with(r, "dmg", "12");
    const Parsed p = from_record(r);
    ASSERT_TRUE(p.kept) << p.why;
    EXPECT_EQ(p.kept->st.x, -7);
    EXPECT_EQ(p.kept->st.y, 100);
    EXPECT_EQ(p.kept->st.hp, 54);
    EXPECT_EQ(p.kept->st.lvl, 4);
    EXPECT_FALSE(p.kept->st.walka3);
    EXPECT_TRUE(p.kept->st.walka7);
}

struct BadCase {
    const char* name;
    std::string record;
    const char* why;  // part of the reason the player reads
};

const std::string good = to_record(at_a_turn(), Activity::gra);
const std::string good_fight = [] {
    State st = at_a_turn();
    st.ehp = 15;
    st.edmg = 3;
    st.walka1 = false;
    return to_record(st, Activity::fight);
}();

std::string flipped(std::string r, const std::string& from, const std::string& to) {
    r.replace(r.find(from), from.size(), to);
    return r;
}

class BadRecord : public ::testing::TestWithParam<BadCase> {};

// Refused by the parser, and in a game: said in one line, moved aside, a fresh start.
TEST_P(BadRecord, IsSetAsideAndTheGameStartsFresh) {
    const BadCase& c = GetParam();
    const Parsed parsed = from_record(c.record);
    EXPECT_FALSE(parsed.kept) << c.name;
    EXPECT_NE(parsed.why.find(c.why), std::string::npos) << c.name << ": " << parsed.why;

    MemoryStorage storage;
    storage.record = c.record;
    Play p("");
    p.g.storage = &storage;
    EXPECT_EQ(begin(p.g, false), Activity::menu);
    EXPECT_EQ(p.g.st, State{});
    EXPECT_EQ(storage.aside, std::vector<std::string>{c.record});
    ASSERT_EQ(p.con.events().size(), 2u);
    EXPECT_EQ(p.con.notices(), "Zapis gry byl uszkodzony (" + parsed.why +
                                   "), odlozono go jako zapis.txt.bad-1. Zaczynasz od nowa.\n");
    EXPECT_EQ(p.con.events()[1].ms, 1500);
    EXPECT_EQ(p.from(Activity::menu).status, 0);  // and it plays on: the input just ends here
    EXPECT_EQ(from_record(*storage.record).kept->st, State{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadRecord,
    ::testing::Values(
        BadCase{"empty", "", "pusty"}, BadCase{"binary_junk", std::string("\x7f" "ELF\0\x01\x02\xff", 8), "to nie jest"},
        BadCase{"torn", good.substr(0, good.size() / 2), "niepelny"},
        BadCase{"torn_checksum", good.substr(0, good.size() - 4), "niepelny"},
        BadCase{"bad_checksum", flipped(good, "hp=30", "hp=31"), "suma kontrolna"},
        BadCase{"unknown_version", flipped(good, "szkolne-rpg=2", "szkolne-rpg=3"), "wersja"},
        BadCase{"too_large", with(good, "ruch", std::string(5000, 'A')), "za duzy"},
        BadCase{"unknown_activity", with(good, "activity", "about"), "czynnosc"},
        BadCase{"unknown_field", with(flipped(good, "lvl=1\n", "lvl=1\nmana=3\n"), "x", "2"), "nieznane pole"},
        BadCase{"missing_field", with(flipped(good, "lvl=1\n", ""), "x", "2"), "brak pola lvl"},
        BadCase{"repeated_field", with(flipped(good, "lvl=1\n", "lvl=1\nlvl=1\n"), "x", "2"), "powtorzone"},
        BadCase{"not_a_number", with(good, "hp", "abc"), "zla wartosc pola hp"},
        BadCase{"plus_sign", with(good, "hp", "+5"), "zla wartosc pola hp"},
        BadCase{"leading_zero", with(good, "hp", "05"), "zla wartosc pola hp"},
        BadCase{"overflow", with(good, "x", "2147483648"), "pole x poza zakresem"},
        BadCase{"far_overflow", with(good, "y", "-99999999999"), "wartosc pola y"},
        BadCase{"flag_two", with(good, "walka1", "2"), "pole walka1 poza zakresem"},
        BadCase{"player_code_set", with(good, "player_code", "1"), "pole player_code poza zakresem"},
        BadCase{"hp_high", with(good, "hp", "55"), "pole hp poza zakresem"},
        BadCase{"hp_low", with(good, "hp", "-2"), "pole hp poza zakresem"},
        BadCase{"dmg_high", with(good, "dmg", "13"), "pole dmg poza zakresem"},
        BadCase{"dmg_zero", with(good, "dmg", "0"), "pole dmg poza zakresem"},
        BadCase{"hp_past_32_bits_at_the_menu", with(with(good, "activity", "menu"), "hp", "2147483648"),
                "pole hp poza zakresem"},
        BadCase{"fhp_past_32_bits", with(good, "fhp", "-2147483649"), "pole fhp poza zakresem"},
        BadCase{"exp_between", with(good, "exp", "25"), "pole exp poza zakresem"},
        BadCase{"exp_high", with(good, "exp", "400"), "pole exp poza zakresem"},
        // Level, experience, health and damage beyond what the teachers met can give.
        BadCase{"level_beyond_the_bosses",
                with(with(with(with(with(with(with(good, "walka1", "0"), "walka2", "0"), "walka3", "0"), "lvl", "4"),
                               "exp", "100"),
                          "hp", "54"),
                     "dmg", "12"),
                "ponad pokonanych bosow"},
        BadCase{"exp_beyond_the_bosses", with(good, "exp", "50"), "ponad pokonanych bosow"},
        BadCase{"duel_already_won", with(good_fight, "exp", "50"), "ponad pokonanych bosow"},
        BadCase{"hp_above_the_level", with(good, "hp", "31"), "pole hp poza zakresem poziomu"},
        BadCase{"dmg_above_the_level", with(good, "dmg", "7"), "pole dmg poza zakresem poziomu"},
        BadCase{"nexp_changed", with(good, "nexp", "50"), "pole nexp poza zakresem"},
        BadCase{"lvl_zero", with(good, "lvl", "0"), "pole lvl poza zakresem"},
        BadCase{"lvl_high", with(good, "lvl", "5"), "pole lvl poza zakresem"},
        // A duel under way is the one its teacher's scene began: that teacher's numbers, met, where the player stands.
        BadCase{"duel_ehp_not_the_teachers", with(good_fight, "ehp", "14"), "nie zgadza sie juz z nauczycielem"},
        BadCase{"duel_edmg_not_the_teachers", with(good_fight, "edmg", "2"), "nie zgadza sie juz z nauczycielem"},
        BadCase{"duel_with_a_teacher_not_met", with(good_fight, "walka1", "1"), "pojedynek bez przeciwnika"},
        BadCase{"duel_at_the_entrance", with(good_fight, "y", "1"), "pojedynek bez przeciwnika"},
        BadCase{"duel_without_a_class", with(good_fight, "hp", "0"), "bez wybranej klasy"},
        BadCase{"teacher_flag_missing_between", with(flipped(good, "walka3=1\n", ""), "x", "2"), "brak pola walka3"},
        BadCase{"word_with_a_blank", with(good, "ruch", "NO%20RTH"), "zla wartosc pola ruch"},
        // Where the teachers stand: one cell each, as play writes them, every teacher once.
        BadCase{"teachers_too_few", with(good, "teachers", "2,2 1,1"), "zla wartosc pola teachers"},
        BadCase{"teachers_twice", with(good, "teachers", "2,2 2,2 3,3 1,3 2,3 1,2 3,2"), "zla wartosc pola teachers"},
        BadCase{"teachers_malformed", with(good, "teachers", "2;2 1,1 3,3 1,3 2,3 1,2 3,2"), "zla wartosc pola teachers"},
        BadCase{"teachers_past_the_map_digits", with(good, "teachers", "0,2 1,1 3,3 1,3 2,3 1,2 3,2"), "zla wartosc pola teachers"},
        BadCase{"story_missing", with(flipped(good, "story=" + std::string(own_kept_id) + "\n", ""), "x", "2"), "brak pola story"},
        // What the activity about to begin needs: a duel with no boss would divide by zero.
        BadCase{"turn_without_a_class", with(with(good, "hp", "0"), "dmg", "0"), "bez wybranej klasy"},
        BadCase{"finale_too_early", with(good, "activity", "ermold"), "przed pokonaniem"}),
    NAMED_BY(p.name));

struct PlayedOnCase {
    const char* name;
    std::optional<Kept> kept;  // the record play starts from (none: a fresh game)
    std::string input;
    std::function<void(const State&)> then;  // where play stood at the end
};

Kept kept_at(Activity next, State st) { return Kept{std::move(st), next}; }

// The highest level a record may hold with six teachers beaten, one level-up still owed.
State owed_a_level() {
    State st = with_bosses_met(at_a_turn(), 6);
    st.lvl = 3;
    st.exp = 100;
    st.hp = 46;
    st.dmg = 10;
    st.y = 1;  // the entrance
    return st;
}

// What a duel leaves in the state: the player's health as it began, the last
// blows, and the teacher's numbers.
State duel_left(State st, int fhp, int fdmg, int ehp, int edmg, int fedmg) {
    st.fhp = fhp;
    st.fdmg = fdmg;
    st.ehp = ehp;
    st.edmg = edmg;
    st.fedmg = fedmg;
    return st;
}

// A duel about to begin with 100 experience already: three teachers met, the third is the duel's.
State duel_with_exp_100() {
    State st = with_bosses_met(at_a_turn(), 3);
    st.exp = 100;
    st.ehp = 35;
    st.edmg = 3;
    st.x = 3;
    st.y = 3;  // Blok B
    return st;
}

class PlayedOn : public ::testing::TestWithParam<PlayedOnCase> {};

// Whatever play keeps from a record the game accepts, the next start reads
// back as exactly that record, and play goes on from it.
TEST_P(PlayedOn, EveryRecordKeptReadsBackAndTheNextStartGoesOn) {
    const PlayedOnCase& c = GetParam();
    MemoryStorage storage;
    if (c.kept) {
        storage.record = to_record(c.kept->st, c.kept->next);
        ASSERT_TRUE(from_record(*storage.record).kept) << from_record(*storage.record).why;
    }
    Play p(c.input);
    rig_duels(p, {});
    p.g.storage = &storage;
    p.status = run(p.g, begin(p.g, false));
    EXPECT_EQ(p.status, 0);
    EXPECT_TRUE(storage.aside.empty());
    ASSERT_FALSE(storage.stored.empty());
    for (const std::string& r : storage.stored) EXPECT_EQ(read_back_fault(r), "") << r;
    c.then(p.g.st);

    Play again("");
    again.g.storage = &storage;
    const Activity at = begin(again.g, false);
    EXPECT_EQ(again.con.notices(), "Wczytano zapisana gre. Nowa gra od zera: szkolne-rpg --new\n");
    EXPECT_EQ(again.g.st, p.g.st);
    EXPECT_EQ(run(again.g, at), 0);  // and it plays on until the input ends
    EXPECT_TRUE(storage.aside.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayedOn,
    ::testing::Values(
        // A NUL inside a typed word, as a script or a paste can send one.
        PlayedOnCase{"nul_in_a_word", std::nullopt, std::string("1\n1\nA\0B\n", 8),
                     [](const State& st) { EXPECT_EQ(st.ruch, std::string("A\0B", 3)); }},
        PlayedOnCase{"level_up_to_the_highest", kept_at(Activity::gra, owed_a_level()), "NORTH\n",
                     [](const State& st) {
                         EXPECT_EQ(st.lvl, 4);
                         EXPECT_EQ(st.hp, 54);
                         EXPECT_EQ(st.dmg, 12);
                     }},
        PlayedOnCase{"duel_won_with_exp_100", kept_at(Activity::fight, duel_with_exp_100()), "",
                     [](const State& st) { EXPECT_EQ(st.exp, 150); }},
        PlayedOnCase{"duel_won_then_the_level", kept_at(Activity::fight, duel_with_exp_100()),
                     "NORTH\n",  // off the map: no next duel
                     [](const State& st) {
                         EXPECT_EQ(st.exp, 0);
                         EXPECT_EQ(st.lvl, 2);
                     }},
        // What the last duel left, and health and damage before a class is
        // chosen, are read by no step before it writes them: any number will do.
        PlayedOnCase{"a_lost_duels_leftovers_at_the_menu",
                     kept_at(Activity::menu,
                             [] {
                                 State st = duel_left(with_bosses_met(at_a_turn(), 1), 1000, 90, 500, 40, 60);
                                 st.hp = -50;
                                 st.dmg = 3;
                                 return st;
                             }()),
                     "1\n1\nNORTH\n",  // Matfiz, then Orlik's duel
                     [](const State& st) {
                         EXPECT_FALSE(st.walka5);
                         EXPECT_EQ(st.fhp, 30);
                         EXPECT_EQ(st.edmg, 3);
                     }},
        PlayedOnCase{"a_won_duels_leftovers_at_a_turn",
                     kept_at(Activity::gra,
                             duel_left(at_a_turn(), -3, 500, -300, 77, -2147483647 - 1)),
                     "NORTH\n",
                     [](const State& st) {
                         EXPECT_FALSE(st.walka5);
                         EXPECT_EQ(st.fhp, 30);
                         EXPECT_LE(st.ehp, 0);  // won
                     }},
        // Walking past either end of a 32-bit position comes back at the other.
        PlayedOnCase{"from_the_far_corner",
                     kept_at(Activity::gra,
                             [] {
                                 State st = at_a_turn();
                                 st.x = 2147483647;
                                 st.y = -2147483647 - 1;
                                 return st;
                             }()),
                     "EAST\nSOUTH\n",
                     [](const State& st) {
                         EXPECT_EQ(st.x, -2147483647 - 1);
                         EXPECT_EQ(st.y, 2147483647);
                     }},
        PlayedOnCase{"and_back_again",
                     kept_at(Activity::gra,
                             [] {
                                 State st = at_a_turn();
                                 st.x = -2147483647 - 1;
                                 st.y = 2147483647;
                                 return st;
                             }()),
                     "WEST\nNORTH\n",
                     [](const State& st) {
                         EXPECT_EQ(st.x, 2147483647);
                         EXPECT_EQ(st.y, -2147483647 - 1);
                     }}),
    NAMED_BY(p.name));

// A school of two teachers, and the changes a writer makes to it while games are kept.
std::string changed_school(std::string_view change) {
    std::string s =
        "*title Mala szkola\n*welcome Witaj\n*about\nO grze\n*class Uczen\n*health 20\n*damage 4\n"
        "*map 3 2\n*start 1 1\n*place 1 1 Hol\n"
        "*place 2 1 Sala\n*teacher\n*health 5\n*damage 3\nPani Kowalska!\n"
        "*place 2 2 Pracownia\n*teacher\n*health 4\n*damage 2\nPan Nowak!\n"
        "*place 3 2 Strych\n"
        "*place 3 1 Gabinet\n*locked\nKoniec.\n*end\n";
    const auto swap = [&s](std::string_view from, std::string_view to) { s.replace(s.find(from), from.size(), to); };
    if (change == "lower") swap("*damage 3", "*damage 2");
    if (change == "more") swap("*place 3 2 Strych\n", "*place 3 2 Strych\n*teacher\n*health 4\n*damage 2\nDozorca!\n");
    if (change == "fewer") swap("*teacher\n*health 4\n*damage 2\nPan Nowak!\n", "");
    // Pracownia's block above Sala's: the same school, its teachers in another order.
    if (change == "reordered") {
        const std::string pracownia = "*place 2 2 Pracownia\n*teacher\n*health 4\n*damage 2\nPan Nowak!\n";
        swap(pracownia, "");
        swap("*place 2 1 Sala\n", pracownia + "*place 2 1 Sala\n");
    }
    // The weakest class (here the only one) made stronger, as a writer tunes a school.
    if (change == "stronger") swap("*damage 4\n", "*damage 5\n");
    if (change == "first_gone") {
        swap("*teacher\n*health 5\n*damage 3\nPani Kowalska!\n", "");
        swap("*place 3 2 Strych\n", "*place 3 2 Strych\n*teacher\n*health 4\n*damage 2\nDozorca!\n");
    }
    return s;
}

// Kept in the school as it was: a turn in the hall after Sala's duel was won,
// that duel under way, and the menu after it was lost.
Kept kept_in_the_school(Activity next) {
    const Story school = *read_story(changed_school("")).story;
    State st = fresh_state(school);
    st.walka1 = false;
    st.hp = 20;
    st.dmg = 4;
    st.x = 2;
    st = duel_left(st, 0, 0, 5, 3, 0);  // the duel about to begin
    if (next == Activity::gra) {
        st = duel_left(st, 20, 3, -1, 3, 2);
        st.x = 1;
        st.hp = 18;
        st.exp = 50;
    }
    if (next == Activity::menu) {
        st = duel_left(st, 20, 1, 3, 3, 2);
        st.hp = -2;
    }
    return Kept{st, next};
}

struct ChangedStoryCase {
    const char* name;
    const char* change;
    Activity kept;
    const char* why;  // empty: the game goes on
};

class ChangedStory : public ::testing::TestWithParam<ChangedStoryCase> {};

// A game is judged by what its next step reads from the story as it is now:
// it goes on, and what it keeps reads back, unless that step could not.
TEST_P(ChangedStory, AKeptGameGoesOnWhereItsNextStepStillFits) {
    const ChangedStoryCase& c = GetParam();
    const Kept kept = kept_in_the_school(c.kept);
    const std::string record = to_record(kept.st, kept.next, *read_story(changed_school("")).story);
    ASSERT_EQ(read_back_fault(record, *read_story(changed_school("")).story), "");
    const Story story = *read_story(changed_school(c.change)).story;
    const Parsed parsed = from_record(record, story);
    if (*c.why != '\0') {
        EXPECT_FALSE(parsed.kept) << c.name;
        EXPECT_TRUE(parsed.misfit) << c.name;
        EXPECT_EQ(parsed.why, c.why) << c.name;
        return;
    }
    ASSERT_TRUE(parsed.kept) << c.name << ": " << parsed.why;
    EXPECT_EQ(parsed.kept->next, kept.next);
    // Every teacher the record knows as it was, by its cell; one it does not is still to be met.
    const Story before = *read_story(changed_school("")).story;
    for (const Place& p : story.places) {
        if (p.kind != Place::Kind::teacher) continue;
        const Place* was = before.at(p.x, p.y);
        const bool pending = was == nullptr || was->kind != Place::Kind::teacher || kept.st.walka(was->teacher);
        EXPECT_EQ(parsed.kept->st.walka(p.teacher), pending) << c.name << ": " << p.name;
    }

    MemoryStorage storage(story);
    storage.record = record;
    Play p("1\n1\nEAST\n", {3});  // at the menu, a class; in the hall, east to Sala, met
    Game g{fresh_state(story), p.con, 0, &storage, {}, story};
    const Activity at = begin(g, false);
    EXPECT_EQ(at, kept.next);
    EXPECT_EQ(g.st, parsed.kept->st);
    EXPECT_EQ(run(g, at), 0);
    EXPECT_TRUE(storage.aside.empty());
    for (const std::string& r : storage.stored) EXPECT_EQ(read_back_fault(r, story), "") << r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedStory,
    ::testing::Values(
        ChangedStoryCase{"lower_damage_at_a_turn", "lower", Activity::gra, ""},
        ChangedStoryCase{"lower_damage_at_the_menu_after_a_defeat", "lower", Activity::menu, ""},
        ChangedStoryCase{"lower_damage_in_the_duel", "lower", Activity::fight,
                         "trwajacy pojedynek nie zgadza sie juz z nauczycielem"},
        ChangedStoryCase{"more_teachers_at_a_turn", "more", Activity::gra, ""},
        ChangedStoryCase{"more_teachers_in_the_duel", "more", Activity::fight, ""},
        ChangedStoryCase{"fewer_teachers_at_a_turn", "fewer", Activity::gra, "zapis ma wiecej nauczycieli niz historia"},
        ChangedStoryCase{"fewer_teachers_at_the_menu", "fewer", Activity::menu, "zapis ma wiecej nauczycieli niz historia"},
        // Sala no longer a teacher's, Strych one: as many teachers, but the one met is gone.
        ChangedStoryCase{"a_met_teachers_place_made_plain", "first_gone", Activity::gra,
                         "zapis ma nauczyciela, ktorego nie ma juz w historii"},
        ChangedStoryCase{"teachers_reordered_at_a_turn", "reordered", Activity::gra, ""},
        ChangedStoryCase{"teachers_reordered_in_the_duel", "reordered", Activity::fight, ""},
        ChangedStoryCase{"teachers_reordered_at_the_menu", "reordered", Activity::menu, ""},
        ChangedStoryCase{"a_stronger_class_at_a_turn", "stronger", Activity::gra, ""},
        ChangedStoryCase{"a_stronger_class_in_the_duel", "stronger", Activity::fight, ""}),
    NAMED_BY(p.name));

// A record kept before records said whose they are and where each teacher
// stands (version 1, as 1.0.0 on kept them) goes on as it always did: its
// flags are the story's teachers in their order, and a story with fewer
// teachers than it holds cannot go on from it.
TEST(Record, OneOfTheFirstVersionGoesOnAsItAlwaysDid) {
    const Story school = *read_story(changed_school("")).story;
    for (const Activity next : {Activity::menu, Activity::gra, Activity::fight}) {
        const Kept kept = kept_in_the_school(next);
        const std::string record = test::first_version(to_record(kept.st, next, school));
        ASSERT_TRUE(record.starts_with("szkolne-rpg=1\nactivity=")) << record;
        const Parsed parsed = from_record(record, school);
        ASSERT_TRUE(parsed.kept) << parsed.why;
        EXPECT_EQ(parsed.kept->st, kept.st);
        EXPECT_EQ(parsed.kept->next, next);
        const Parsed fewer = from_record(record, *read_story(changed_school("fewer")).story);
        EXPECT_TRUE(fewer.misfit);
        EXPECT_EQ(fewer.why, "zapis ma wiecej nauczycieli niz historia");
        // What a version 2 record alone may say is unknown to version 1.
        EXPECT_EQ(from_record(with(flipped(record, "activity=", "story=" + kept_id(school) + "\nactivity="), "x", "2"), school).why,
                  "nieznane pole story");
    }
}

// A record says whose game it is: one of another story's, under this
// story's name however it got there, is neither played, set aside nor
// written over, and play goes on without keeping.
TEST(Record, AnotherStorysGameIsLeftAsItIs) {
    const Story school = *read_story(changed_school("")).story;
    Story other = school;
    other.title = "Inna szkola";
    const Kept kept = kept_in_the_school(Activity::gra);
    const std::string theirs = to_record(kept.st, kept.next, other);
    const Parsed parsed = from_record(theirs, school);
    EXPECT_FALSE(parsed.kept);
    EXPECT_TRUE(parsed.other_story);
    EXPECT_TRUE(from_record(theirs, other).kept);

    MemoryStorage storage(school);
    storage.record = theirs;
    Play p("1\n1\nEAST\n", {3});
    Game g{fresh_state(school), p.con, 0, &storage, {}, school};
    EXPECT_EQ(begin(g, false), Activity::menu);
    EXPECT_EQ(g.storage, nullptr);
    EXPECT_EQ(p.con.notices(),
              "Zapisana tu gra nalezy do innej historii; grasz bez zapisywania.\n");
    EXPECT_EQ(run(g, Activity::menu), 0);
    EXPECT_EQ(storage.record, theirs);
    EXPECT_TRUE(storage.aside.empty());
    EXPECT_TRUE(storage.stored.empty());
}

// One place of every kind that a whole game hands over at: what was kept
// there, how much input and how many blows were used, and the events so far.
struct HandOver {
    std::string record;
    std::size_t input_taken;
    std::size_t events;
};

class Recording final : public Storage {
public:
    explicit Recording(const ScriptedConsole& con) : con_(con) { story_id = std::string(own_kept_id); }
    std::vector<HandOver> seen;
    Claim claim(std::string&) override { return Claim::ours; }
    Loaded load() override { return Loaded::nothing(); }
    bool store(std::string_view r, std::string&) override {
        seen.push_back({std::string(r), con_.input_taken(), con_.events().size()});
        return true;
    }
    std::string set_aside() override { return {}; }

private:
    const ScriptedConsole& con_;
};

// Kept at each hand-over of a whole game and restored in a fresh one, play
// goes on exactly as it did: the same screens, pauses and reads to the end.
TEST(Resume, FromEveryKindOfHandOverPlaysOnAsTheFirstGameDid) {
    Play first(whole_game_input);
    rig_duels(first, {"Blok B"});
    Recording rec(first.con);
    first.g.storage = &rec;
    first.from();
    ASSERT_EQ(first.status, 0);

    std::map<Activity, int> tried;
    for (const HandOver& h : rec.seen) {
        const Parsed parsed = from_record(h.record);
        ASSERT_TRUE(parsed.kept) << parsed.why << "\n" << h.record;
        if (tried[parsed.kept->next]++ >= 2) continue;  // the first two of each kind

        MemoryStorage storage;
        storage.record = h.record;
        Play again(std::string(whole_game_input).substr(h.input_taken));
        rig_duels(again, {"Blok B"});
        again.g.storage = &storage;
        const Activity at = begin(again.g, false);
        EXPECT_EQ(at, parsed.kept->next);
        EXPECT_EQ(again.con.notices(), "Wczytano zapisana gre. Nowa gra od zera: szkolne-rpg --new\n");
        const std::size_t after_notice = again.con.events().size();
        EXPECT_EQ(again.con.events().back().ms, 1500);
        again.status = run(again.g, at);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.g.st, first.g.st);
        EXPECT_EQ(again.con.transcript(after_notice), first.con.transcript(h.events)) << h.record;
    }
    for (Activity a : {Activity::menu, Activity::klasa, Activity::gra, Activity::fight, Activity::ermold})
        EXPECT_GT(tried[a], 0) << "no hand-over to activity " << static_cast<int>(a);
}

TEST(Resume, LeavingThroughTheMenuIsKeptAsTheMenuAndTheWorldStays) {
    MemoryStorage storage;
    Play first("1\n1\n");  // Matfiz; the input ends during the entrance
    first.g.storage = &storage;
    first.from();
    Play left("2\n");
    left.g.storage = &storage;
    left.g.st = from_record(*storage.record).kept->st;
    left.from(Activity::menu);
    const Parsed kept = from_record(*storage.record);
    ASSERT_TRUE(kept.kept);
    EXPECT_EQ(kept.kept->next, Activity::menu);
    EXPECT_EQ(kept.kept->st.hp, 30);  // the class chosen stays in the world
}

TEST(Keeping, ANewGameStartsFreshAndReplacesTheKeptOneAtTheFirstHandOver) {
    MemoryStorage storage;
    storage.record = to_record(at_a_turn(), Activity::gra);
    Play p("");
    p.g.storage = &storage;
    EXPECT_EQ(begin(p.g, true), Activity::menu);
    EXPECT_TRUE(p.con.events().empty());  // nothing to say
    p.from(Activity::menu);
    ASSERT_FALSE(storage.stored.empty());
    EXPECT_EQ(storage.stored.front(), to_record(State{}, Activity::menu));
}

TEST(Keeping, NothingKeptPlaysExactlyAsWithoutKeepingAndStoresOnlyChanges) {
    MemoryStorage storage;
    Play kept(whole_game_input), plain(whole_game_input);
    rig_duels(kept, {"Blok B"});
    rig_duels(plain, {"Blok B"});
    kept.g.storage = &storage;
    EXPECT_EQ(begin(kept.g, false), Activity::menu);
    kept.from();
    plain.from();
    EXPECT_EQ(kept.con.transcript(), plain.con.transcript());
    for (std::size_t i = 1; i < storage.stored.size(); ++i) EXPECT_NE(storage.stored[i], storage.stored[i - 1]);
    EXPECT_EQ(from_record(*storage.record).kept->next, Activity::menu);  // it ended by leaving
}

struct TroubleCase {
    const char* name;
    Storage::Claim claim;
    int fail_after;
    const char* said;
};

class Trouble : public ::testing::TestWithParam<TroubleCase> {};

// Storage that cannot be had or fails on the way: said (a failing store
// once when it is tried again, and once when keeping stops), and play goes
// on to its end as it would have.
TEST_P(Trouble, IsSaidOnceAndPlayGoesOn) {
    const TroubleCase& c = GetParam();
    MemoryStorage storage;
    storage.claim_answer = c.claim;
    storage.fail_after = c.fail_after;
    Play p(whole_game_input), plain(whole_game_input);
    rig_duels(p, {"Blok B"});
    rig_duels(plain, {"Blok B"});
    p.g.storage = &storage;
    p.status = run(p.g, begin(p.g, false));
    plain.from();
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.con.notices(), c.said) << c.name;
    EXPECT_EQ(p.g.st, plain.g.st);
    EXPECT_EQ(p.con.output(), plain.con.output());
    EXPECT_LE(storage.stored.size(), static_cast<std::size_t>(std::max(c.fail_after, 0)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Trouble,
    ::testing::Values(TroubleCase{"open_elsewhere", Storage::Claim::elsewhere, -1,
                                  "Gra jest juz otwarta w innym oknie; tutaj grasz bez zapisu.\n"},
                      TroubleCase{"cannot_be_had", Storage::Claim::unavailable, -1,
                                  "Nie mozna zapisac gry (brak miejsca); grasz dalej bez zapisu.\n"},
                      TroubleCase{"disk_full_at_once", Storage::Claim::ours, 0,
                                  "Nie mozna teraz zapisac gry (dysk pelny); gra sprobuje znowu przy nastepnym kroku.\n"
                                  "Nie mozna zapisac gry (dysk pelny); grasz dalej bez zapisu.\n"},
                      TroubleCase{"disk_full_later", Storage::Claim::ours, 5,
                                  "Nie mozna teraz zapisac gry (dysk pelny); gra sprobuje znowu przy nastepnym kroku.\n"
                                  "Nie mozna zapisac gry (dysk pelny); grasz dalej bez zapisu.\n"}),
    NAMED_BY(p.name));

struct HeldCase {
    const char* name;
    std::set<int> failing;  // the stores that fail, counted from 0
    bool keeps;             // still keeping at the end
    const char* said;
};

class HeldRecord : public ::testing::TestWithParam<HeldCase> {};

// A store that fails now and then (a scanner holding the file) is tried
// again at the next hand-over, said once; keeping stops only after three
// failed hand-overs in a row. Play is the same either way, and a game that
// kept on keeping ends with the record it would have had.
TEST_P(HeldRecord, IsTriedAgainAtTheNextHandOver) {
    const HeldCase& c = GetParam();
    MemoryStorage held, clean;
    held.failing_tries = c.failing;
    Play p(whole_game_input), plain(whole_game_input);
    rig_duels(p, {"Blok B"});
    rig_duels(plain, {"Blok B"});
    p.g.storage = &held;
    plain.g.storage = &clean;
    p.status = run(p.g, begin(p.g, false));
    plain.status = run(plain.g, begin(plain.g, false));
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.con.notices(), c.said);
    EXPECT_EQ(p.con.output(), plain.con.output());
    EXPECT_EQ(p.g.storage != nullptr, c.keeps);
    ASSERT_GT(clean.stored.size(), 8u);
    if (c.keeps) {
        EXPECT_EQ(held.record, clean.record);
    } else {
        EXPECT_EQ(held.tries, *c.failing.rbegin() + 1) << "stored after keeping stopped";
    }
}

const char* const held_once = "Nie mozna teraz zapisac gry (plik zajety); gra sprobuje znowu przy nastepnym kroku.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HeldRecord,
    ::testing::Values(HeldCase{"once", {1}, true, held_once}, HeldCase{"twice_in_a_row", {1, 2}, true, held_once},
                      HeldCase{"now_and_then", {0, 2, 3, 5, 6, 8}, true, held_once},
                      HeldCase{"three_in_a_row", {2, 3, 4}, false,
                               "Nie mozna teraz zapisac gry (plik zajety); gra sprobuje znowu przy nastepnym kroku.\n"
                               "Nie mozna zapisac gry (plik zajety); grasz dalej bez zapisu.\n"}),
    NAMED_BY(p.name));

}  // namespace
}  // namespace szkolne::test
