// Every read of the game against input that is no answer at all.
#include <gtest/gtest.h>

#include "test_play.hpp"

namespace szkolne::test {
namespace {

struct ReadPoint {
    const char* name;
    Activity start;
    const char* prefix;   // input that brings the game to the read
    const char* refusal;  // what that read answers to nonsense
};

const ReadPoint read_points[] = {
    {"menu", Activity::menu, "", "Nie ma takiej opcji!\n"},
    {"class", Activity::menu, "1\n", "Nie ma takiej klasy\n"},
    {"direction", Activity::menu, "1\n1\n", "Nie ma takiego polecenia!\n"},
    {"pill", Activity::ermold, "", "Nie ma takiej opcji"},
    {"mask", Activity::ermold, "1\n", "Nie ma takiej opcji"},
};

const std::string bad_inputs[] = {
    "abc",
    std::string("\0\0\0", 3),
    "\xff\xfe\x80",
    "\x1b[A",
    "99999999999999999999",
    "-2147483649",
    "+",
    "--1",
    "0x1",
    "0e5x",  // a number the menus refuse, and letters that stay for the next read
    std::string(100000, '#'),
};

TEST(BadInput, EveryReadRefusesItAndStaysPlayable) {
    for (const ReadPoint& rp : read_points) {
        for (const std::string& bad : bad_inputs) {
            // The nonsense, then the end of input: the game must refuse it and end cleanly.
            Play p(std::string(rp.prefix) + bad + "\n");
            p.con.set_budget(100000);
            ASSERT_NO_THROW(p.from(rp.start)) << rp.name << " / " << bad.substr(0, 20);
            EXPECT_EQ(p.status, 0) << rp.name;
            EXPECT_NE(p.con.output().find(rp.refusal), std::string::npos) << rp.name << " / " << bad.substr(0, 20);
            EXPECT_EQ(p.con.output().back(), '\n') << rp.name;
        }
    }
}

TEST(BadInput, EndOfInputAtEveryReadEndsTheGame) {
    for (const ReadPoint& rp : read_points) {
        for (const char* tail : {"", " ", "\n\n\t"}) {
            Play p(std::string(rp.prefix) + tail);
            p.con.set_budget(100000);
            ASSERT_NO_THROW(p.from(rp.start)) << rp.name;
            EXPECT_EQ(p.status, 0) << rp.name;
            EXPECT_EQ(p.con.output().find(rp.refusal), std::string::npos) << rp.name;
            ASSERT_FALSE(p.con.events().empty());
            EXPECT_EQ(p.con.events().back().text, "\n") << rp.name;  // the shell gets a fresh line
        }
    }
}

TEST(BadInput, ClosedOutputEndsTheGameWherever) {
    // Cut the output at every few bytes of a long play: the game stops at once.
    const std::string input = "3\n1\n1\nNORTH\nWEST\n";
    for (std::size_t limit = 0; limit < 4000; limit += 37) {
        Play p(input, {5, 0});
        p.con.close_output_after(limit);
        p.con.set_budget(100000);
        p.from();
        EXPECT_EQ(p.status, 1) << "cut after " << limit << " bytes";
        // After the failed write nothing else is attempted but leaving.
        const auto& ev = p.con.events();
        std::size_t written = 0;
        for (const auto& e : ev) written += e.kind == ScriptedConsole::Kind::write ? e.text.size() : 0;
        EXPECT_LE(written, limit);
    }
}

}  // namespace
}  // namespace szkolne::test
