// The player's settings: the command line, the settings record, and choosing what to play with.
#include <gtest/gtest.h>

#include "game/settings.hpp"
#include "param_names.hpp"
#include "scripted_console.hpp"

namespace szkolne::test {
namespace {

// Checks the typing settings at three levels: what the command line asks for, what settle_typing()
// makes of that together with the kept record, and how records and speed names convert both ways.
// Most tests are tables run through one parameterised body. For the middle level, MemorySettings
// stands in for the file and a ScriptedConsole collects what the player is told. Records that were
// stored are parsed again and compared as values.
struct ArgsCase {
    const char* name;
    std::vector<std::string_view> args;
    // nullopt means the option was not given, which differs from asking for normal speed or for
    // false.
    std::optional<TextSpeed> speed;
    std::optional<bool> whole_lines;
};

class SettingsOptions : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SettingsOptions, AskForAGameWithThem) {
    const ArgsCase& c = GetParam();
    Start start;
    // No answer means the game goes on with what was put into start.
    EXPECT_FALSE(command_line(c.args, start));
    EXPECT_EQ(start.speed, c.speed);
    EXPECT_EQ(start.whole_lines, c.whole_lines);
}

// The last case ends with false, not nullopt: a later --no-whole-lines overrides the earlier
// option but still counts as asked.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsOptions,
    ::testing::Values(ArgsCase{"none", {}, std::nullopt, std::nullopt},
                      ArgsCase{"fast", {"--speed=fast"}, TextSpeed::fast, std::nullopt},
                      ArgsCase{"instant_apart", {"--speed", "instant"}, TextSpeed::at_once, std::nullopt},
                      ArgsCase{"normal_and_new", {"--new", "--speed=normal"}, TextSpeed::normal, std::nullopt},
                      ArgsCase{"whole_lines", {"--whole-lines"}, std::nullopt, true},
                      ArgsCase{"the_last_one_counts", {"--whole-lines", "--no-whole-lines", "--speed=fast"},
                               TextSpeed::fast, false}),
    NAMED_BY(p.name));

TEST(SettingsOptions, AWrongOrMissingSpeedIsRefused) {
    // FAST is among the refused, since the speed words are matched by exact case.
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--speed=turbo"}, {"--speed"}, {"--speed="}, {"--speed", "FAST"}}) {
        Start start;
        const auto answer = command_line(args, start);
        // Must stop the test here, because the lines below dereference the answer.
        ASSERT_TRUE(answer) << args[0];
        EXPECT_EQ(answer->status, 2);
        EXPECT_EQ(answer->out, "");
        EXPECT_TRUE(answer->err.starts_with("szkolne-rpg: ")) << answer->err;
    }
}

// Settings in memory: what is there, whether it can be read, what was stored.
class MemorySettings final : public SettingsStore {
public:
    std::optional<std::string> file;
    std::optional<std::string> unreadable;
    bool full = false;
    std::vector<std::string> stored;

    Loaded load() override {
        // Goes before the file check, so a case can hold a good record and still fail to read it.
        if (unreadable) return Loaded::cannot_read(*unreadable);
        return file ? Loaded::record(*file) : Loaded::nothing();
    }
    bool store(std::string_view r, std::string& why) override {
        // A full store fails before anything changes: the old file stays and stored does not grow.
        if (full) {
            why = "brak miejsca na dysku";
            return false;
        }
        file = std::string(r);
        // A log of successful stores, so a test can tell one store from none or two.
        stored.push_back(*file);
        return true;
    }
};

// One start of the game: what the store holds and the command line asks for, then the settings,
// the notice and the store expected.
struct SettleCase {
    const char* name;
    std::optional<std::string> file;
    const char* unreadable;  // nullptr: readable
    bool full;
    Start start;
    Typing typing;           // played with
    const char* said;        // the one line said, or ""
    bool stored;             // the settings were kept for the next runs
};

class Settle : public ::testing::TestWithParam<SettleCase> {};

TEST_P(Settle, PlaysWithTheKeptOnesAndTheCommandLinesOnTop) {
    const SettleCase& c = GetParam();
    MemorySettings store;
    store.file = c.file;
    // The check is needed because a std::string cannot be built from a null pointer.
    if (c.unreadable) store.unreadable = c.unreadable;
    store.full = c.full;
    ScriptedConsole con("");
    EXPECT_EQ(settle_typing(store, con, c.start), c.typing);
    // notices() ends each notice with a line break, so this also proves that there was exactly
    // one, or none when said is empty.
    EXPECT_EQ(con.notices(), std::string(c.said) + (*c.said ? "\n" : ""));
    // A silent case may leave no events at all, and back() on an empty list is undefined.
    if (*c.said) {
        EXPECT_EQ(con.events().back().ms, 1500);  // held long enough to read
    }
    // Must hold before stored[0] is read below; it also catches a store nobody asked for.
    ASSERT_EQ(store.stored.size(), c.stored ? 1u : 0u);
    if (c.stored) {
        const ParsedSettings back = from_settings(store.stored[0]);
        ASSERT_TRUE(back.typing) << back.why;
        EXPECT_EQ(*back.typing, c.typing);
    }
}

// Sets only the typing options, leaving the rest of Start at its defaults, so a table row can be
// written inline.
Start asking(std::optional<TextSpeed> speed, std::optional<bool> whole_lines) {
    Start s;
    s.speed = speed;
    s.whole_lines = whole_lines;
    return s;
}

const std::string fast_whole = "szkolne-rpg-ustawienia=1\nspeed=fast\nwhole_lines=1\n";
const Typing normal{};

// The command line replaces only what it names: with fast and whole lines kept, asking for instant
// gives instant and whole lines, and that mix is stored. With nothing asked, nothing is stored,
// even when the record is damaged. One bad line discards the whole record: the repeated speed also
// loses the valid whole_lines=1. One CR before the line break is dropped, a second stays in the
// value and spoils it. A failed store still leaves the asked settings in force for this run. The
// junk string passes its length because it contains a NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, Settle,
    ::testing::Values(
        SettleCase{"nothing_kept", std::nullopt, nullptr, false, {}, normal, "", false},
        SettleCase{"kept", fast_whole, nullptr, false, {}, {TextSpeed::fast, true}, "", false},
        SettleCase{"hand_written_in_any_order", "szkolne-rpg-ustawienia=1\nwhole_lines=1\n", nullptr, false, {},
                   {TextSpeed::normal, true}, "", false},
        SettleCase{"command_line_on_top", fast_whole, nullptr, false, asking(TextSpeed::at_once, std::nullopt),
                   {TextSpeed::at_once, true}, "", true},
        SettleCase{"crlf_from_notepad", "szkolne-rpg-ustawienia=1\r\nspeed=fast\r\nwhole_lines=1\r\n", nullptr, false,
                   {}, {TextSpeed::fast, true}, "", false},
        SettleCase{"a_lone_cr_stays_in_its_value", "szkolne-rpg-ustawienia=1\nspeed=fast\r\r\n", nullptr, false, {},
                   normal, "Plik ustawien jest uszkodzony (zla wartosc speed); obowiazuja domyslne.", false},
        SettleCase{"damaged", "szkolne-rpg-ustawienia=1\nspeed=turbo\n", nullptr, false, {}, normal,
                   "Plik ustawien jest uszkodzony (zla wartosc speed); obowiazuja domyslne.", false},
        SettleCase{"junk", std::string("\x7f" "ELF\0", 5), nullptr, false, {}, normal,
                   "Plik ustawien jest uszkodzony (to nie sa ustawienia tej wersji); obowiazuja domyslne.", false},
        SettleCase{"torn", "szkolne-rpg-ustawienia=1\nspeed=fa", nullptr, false, {}, normal,
                   "Plik ustawien jest uszkodzony (niepelny plik); obowiazuja domyslne.", false},
        SettleCase{"repeated", fast_whole + "speed=normal\n", nullptr, false, {}, normal,
                   "Plik ustawien jest uszkodzony (zla linia speed=normal); obowiazuja domyslne.", false},
        // A damaged file is replaced by what the command line asks for.
        SettleCase{"damaged_then_asked", "junk", nullptr, false, asking(std::nullopt, true),
                   {TextSpeed::normal, true},
                   "Plik ustawien jest uszkodzony (to nie sa ustawienia tej wersji); obowiazuja domyslne.", true},
        SettleCase{"unreadable", fast_whole, "brak uprawnien", false, {}, normal,
                   "Nie mozna odczytac ustawien (brak uprawnien); obowiazuja domyslne.", false},
        SettleCase{"cannot_be_kept", std::nullopt, nullptr, true, asking(TextSpeed::fast, std::nullopt),
                   {TextSpeed::fast, false},
                   "Nie mozna zapamietac ustawien (brak miejsca na dysku); obowiazuja tylko teraz.", false}),
    NAMED_BY(p.name));

TEST(SettingsRecord, IsReadableAndReadsBack) {
    // Pins the exact text, so a change of the format or of the defaults shows here.
    EXPECT_EQ(to_settings({}), "szkolne-rpg-ustawienia=1\nspeed=normal\nwhole_lines=0\n");
    // All six combinations of speed and whole lines must survive writing and reading.
    for (TextSpeed s : {TextSpeed::normal, TextSpeed::fast, TextSpeed::at_once})
        for (bool whole : {false, true}) EXPECT_EQ(from_settings(to_settings({s, whole})).typing, (Typing{s, whole}));
}

// Each speed by every name it has: the command line's and the settings'
// word, and the number the page's control sends (the page is written to them).
TEST(SpeedNames, EachSpeedHasOneWordAndOnePageNumber) {
    struct Names {
        TextSpeed speed;
        std::string_view word;
        int page_number;
    };
    // Each row is checked in three directions: speed to word, word to speed, and page number to
    // speed.
    for (const Names& n : {Names{TextSpeed::normal, "normal", 0}, Names{TextSpeed::fast, "fast", 1},
                           Names{TextSpeed::at_once, "instant", 2}}) {
        EXPECT_EQ(speed_name(n.speed), n.word);
        EXPECT_EQ(speed_named(n.word), n.speed);
        EXPECT_EQ(speed_numbered(n.page_number), n.speed);
    }
    // The numbers just outside 0 to 2 give no speed rather than the nearest one.
    EXPECT_EQ(speed_numbered(3), std::nullopt);
    EXPECT_EQ(speed_numbered(-1), std::nullopt);
    // The enumerator's own name is not accepted; the word for it is instant.
    EXPECT_EQ(speed_named("at_once"), std::nullopt);
}

}  // namespace
}  // namespace szkolne::test
