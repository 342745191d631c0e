// The command line's options that take a story file, and what goes with what.
#include <gtest/gtest.h>

#include "console/cli.hpp"
#include "console/language.hpp"
#include "param_names.hpp"

namespace szkolne::test {
namespace {

// Runs command_line over a table of argument lists and checks one of two outcomes. A line that is
// taken returns no answer and leaves its request in Start; a refused one returns status 2, nothing
// on out and an exact message on err. Each row holds the arguments and what is expected of them,
// and the fixture fixes the language so the messages can be compared word for word.
struct FileArgsCase {
    const char* name;
    std::vector<std::string_view> args;
    // Null marks a row whose line must be taken; the fields below are compared only then, so
    // refused rows leave them out.
    const char* refused = nullptr;  // what the refusal says before the hint, in English
    // What a command line taken asks for.
    std::optional<std::string> story{}, check{}, balance{};
    // Stays at 1000 in rows without --runs, which checks that Start's default is left alone.
    int runs = 1000;
};

class FileOptions : public ::testing::TestWithParam<FileArgsCase> {
protected:
    void SetUp() override { set_speech({Language::english, false}); }
    // Goes back to the default speech, not to whatever was set before SetUp.
    void TearDown() override { set_speech({}); }
};

TEST_P(FileOptions, AskForOneThingOrAreRefusedWithStatus2) {
    const FileArgsCase& c = GetParam();
    Start start;
    const auto answer = command_line(c.args, start);
    if (c.refused == nullptr) {
        ASSERT_FALSE(answer) << answer->err;
        // An option the row leaves empty must be empty in Start too: "check_joined" fails if story
        // or balance gets a value. For an option given twice the last value counts, so "--story a
        // --story=b" expects b.
        EXPECT_EQ(start.story, c.story);
        EXPECT_EQ(start.check, c.check);
        EXPECT_EQ(start.balance, c.balance);
        EXPECT_EQ(start.runs, c.runs);
        return;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 2);
    EXPECT_EQ(answer->out, "");
    EXPECT_EQ(answer->err, std::string("szkolne-rpg: ") + c.refused + "\nTry 'szkolne-rpg --help' for more information.\n");
}

// A clash names the two options in the order typed. "balance_with_runs" puts --runs first, so it
// cannot be refused before the rest of the line is read.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOptions,
    ::testing::Values(
        FileArgsCase{"story", {"--story", "a.story", "--new"}, nullptr, "a.story"},
        FileArgsCase{"check_joined", {"--check=a.story"}, nullptr, {}, "a.story"},
        FileArgsCase{"balance_with_runs", {"--runs=5", "--balance", "a.story"}, nullptr, {}, {}, "a.story", 5},
        FileArgsCase{"the_same_option_again", {"--story", "a", "--story=b"}, nullptr, "b"},
        FileArgsCase{"check_and_story", {"--check", "a", "--story", "b"}, "options '--check' and '--story' cannot be used together"},
        FileArgsCase{"story_and_check", {"--story=a", "--check=a"}, "options '--story' and '--check' cannot be used together"},
        FileArgsCase{"check_and_balance", {"--check", "a", "--balance", "a"}, "options '--check' and '--balance' cannot be used together"},
        FileArgsCase{"balance_and_story", {"--balance", "a", "--story", "a"}, "options '--balance' and '--story' cannot be used together"},
        FileArgsCase{"runs_alone", {"--runs", "5"}, "option '--runs' goes with '--balance' only"},
        FileArgsCase{"runs_with_check", {"--check", "a", "--runs=5"}, "option '--runs' goes with '--balance' only"},
        FileArgsCase{"runs_with_story", {"--story", "a", "--runs=5"}, "option '--runs' goes with '--balance' only"},
        FileArgsCase{"no_file", {"--check"}, "option '--check' needs a file"},
        // An argument's escapes are quoted, not sent to the terminal.
        FileArgsCase{"escapes_in_an_argument", {"--x\x1b]0;t\x07\xc2\x9b\u202E"},
                     "unknown argument '--x\\x1b]0;t\\x07\\u009b\\u202e'"},
        FileArgsCase{"escapes_in_a_value", {"--speed=\x1b[2J"}, "unknown speed '\\x1b[2J' (normal, fast or instant)"}),
    NAMED_BY(p.name));

// --help and --version answer whatever else the line holds that it takes.
TEST_F(FileOptions, HelpAnswersOverAFileOption) {
    // This test runs once, outside the table, so it has no parameter and must not call GetParam.
    Start start;
    const auto answer = command_line({"--check", "a", "--help"}, start);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 0);
    EXPECT_TRUE(answer->out.starts_with("Usage: szkolne-rpg")) << answer->out;
}

}  // namespace
}  // namespace szkolne::test
