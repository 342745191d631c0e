// The line editor and the keyboard reader: what keys make of a line, what the
// screen shows, and what is left for later.
#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "console/console.hpp"
#include "param_names.hpp"

namespace szkolne::test {
namespace {

// One row of the table: what is typed, and the line, echo and status that must come of it. In
// `echo` a \x7f stands for one character taken off the screen, whichever key erased it and however
// many bytes or cells it had. `status` defaults to a finished line, so a row names it just where
// the input stops short or ends.
struct EditCase {
    const char* name;
    std::string keys;
    std::string line;  // the finished line ("" when none is finished)
    std::string echo;
    LineEditor::Status status = LineEditor::Status::line;
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, GivesTheLineAndTheEcho) {
    const EditCase& c = GetParam();
    // Whole, and one byte at a time as a slow terminal delivers them.
    for (bool bytewise : {false, true}) {
        // Both passes start from a new editor and must agree, so a key cut between two feeds has
        // to come out the same as one fed whole.
        LineEditor ed;
        std::string echo;
        LineEditor::Status status = LineEditor::Status::more;
        if (bytewise) {
            for (char k : c.keys) {
                // The line may finish on the last byte and no sooner, which is why every row ends
                // with the key that finishes it, or with none.
                ASSERT_EQ(status, LineEditor::Status::more) << c.name << ": finished early";
                ed.feed(std::string_view(&k, 1));
                // The false says more bytes may follow, so a half-arrived letter or sequence can
                // be held back. Echo is appended over the calls and compared as one string at the
                // end.
                status = ed.edit(echo, false);
            }
        } else {
            ed.feed(c.keys);
            status = ed.edit(echo, false);
        }
        // With true, what was held back is settled as it stands. A lone escape is then dropped and
        // the status is still `more`, as the row "lone_escape" expects.
        if (status == LineEditor::Status::more) status = ed.edit(echo, true);  // the keyboard went quiet
        EXPECT_EQ(status, c.status) << c.name;
        if (status == LineEditor::Status::line) {
            EXPECT_EQ(ed.line(), c.line) << c.name;
        }
        EXPECT_EQ(echo, c.echo) << c.name << (bytewise ? " (byte by byte)" : "");
    }
}

using S = LineEditor::Status;
// Enter comes out as "\n" in both line and echo, be it \r or \n. Ctrl-W takes the blanks before
// the cursor and then the word: "abc def  " loses two blanks and "def", hence five \x7f, and the x
// typed next gives "abc x". Some literals are split in two because a hex escape takes in every hex
// digit after it: "\x15EAST" would not be Ctrl-U and then EAST.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(EditCase{"word", "NORTH\r", "NORTH\n", "NORTH\n"}, EditCase{"lf", "2\n", "2\n", "2\n"},
                      EditCase{"two_words", "NORTH EAST\r", "NORTH EAST\n", "NORTH EAST\n"},
                      EditCase{"backspace", "NORTX\x7fH\r", "NORTH\n", "NORTX\x7fH\n"},
                      EditCase{"ctrl_h", "12\b3\n", "13\n", "12\x7f" "3\n"},
                      EditCase{"backspace_on_empty",
                               "\x7f\x7f"
                               "1\r",
                               "1\n", "1\n"},
                      EditCase{"utf8_letter_is_one", "z\xc5\xbc\x7f\r", "z\n", "z\xc5\xbc\x7f\n"},
                      EditCase{"ctrl_u",
                               "abc def\x15"
                               "EAST\r",
                               "EAST\n", "abc def\x7f\x7f\x7f\x7f\x7f\x7f\x7f" "EAST\n"},
                      EditCase{"ctrl_w", "abc def  \x17x\r", "abc x\n", "abc def  \x7f\x7f\x7f\x7f\x7fx\n"},
                      EditCase{"arrows_and_f_keys", "N\x1b[A\x1b[15~\x1bOPO\x1b[1;5D\r", "NO\n", "NO\n"},
                      // Escape does nothing in a line, and the key after it is a key of its own.
                      EditCase{"escape_then_a_key", "\x1bxW\x1b\xc5\xbc\r", "xW\xc5\xbc\n", "xW\xc5\xbc\n"},
                      EditCase{"escape_then_a_number", "\x1b" "2\r", "2\n", "2\n"},
                      EditCase{"escape_then_enter", "\x1b\r", "\n", "\n"},
                      EditCase{"linux_console_f1_f5", "1\x1b[[A\x1b[[E\r", "1\n", "1\n"},
                      // Cells on the screen: a wide character and one with a combining mark erase whole.
                      EditCase{"wide_erases_whole", "a\xf0\x9f\x98\x80\x7f\r", "a\n", "a\xf0\x9f\x98\x80\x7f\n"},
                      EditCase{"mark_goes_with_its_letter", "ae\xcc\x81\x7f\r", "a\n", "ae\xcc\x81\x7f\n"},
                      EditCase{"lone_escape", "\x1b", "", "", S::more},
                      EditCase{"control_keys",
                               "\x01\x02\x07\x0f\x16"
                               "3\r",
                               "3\n", "3\n"},
                      // C1 controls as UTF-8 (CSI, NEL, OSC...), which some terminals act on; U+00A0 is a letter.
                      EditCase{"c1_control_keys", "\xc2\x80N\xc2\x85O\xc2\x9b" "2J\xc2\x9d\xc2\x9f\xc2\xa0\r",
                               "NO2J\xc2\xa0\n", "NO2J\xc2\xa0\n"},
                      EditCase{"tab_is_a_blank", "1\t2\r", "1 2\n", "1 2\n"},
                      EditCase{"stray_bytes",
                               "\x80\xff\xc5"
                               "A\r",
                               "A\n", "A\n"},
                      EditCase{"ctrl_d_on_empty", "\x04", "", "", S::ended},
                      EditCase{"ctrl_d_after_text", "1\x04\r", "1\n", "1\n"},
                      EditCase{"ctrl_d_after_erasing", "1\x7f\x04", "", "1\x7f", S::ended},
                      EditCase{"unfinished", "WES", "", "WES", S::more}),
    NAMED_BY(p.name));

// The \n straight after \r belongs to the same Enter, while the second of two \n is an empty line
// of its own. All the keys are fed at once, so the loop also shows that `edit` stops at each line
// end and keeps the rest queued until `next_line` has been called.
TEST(Editing, CrLfIsOneEnterButTwoLfsAreTwo) {
    LineEditor ed;
    std::string echo;
    ed.feed("1\r\n2\n\n3\r");
    std::vector<std::string> lines;
    while (ed.edit(echo, false) == LineEditor::Status::line) {
        lines.emplace_back(ed.line());
        ed.next_line();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"1\n", "2\n", "\n", "3\n"}));
    EXPECT_EQ(echo, "1\n2\n\n3\n");
}

TEST(Editing, ALineStopsGrowingAtItsLimitAndStillEnds) {
    LineEditor ed;
    std::string echo;
    // 100 batches of 1000 letters go well past the limit. Editing after each batch empties the
    // queue, so it is the line that fills up here and not the queue.
    for (int i = 0; i < 100; ++i) {
        ed.feed(std::string(1000, 'N'));
        ASSERT_EQ(ed.edit(echo, false), LineEditor::Status::more);
    }
    ed.feed("\r");
    ASSERT_EQ(ed.edit(echo, false), LineEditor::Status::line);
    // The size includes the closing "\n", so the letters stop one short of `max_line` and Enter
    // still has its place.
    EXPECT_EQ(ed.line().size(), LineEditor::max_line);
    EXPECT_EQ(echo.size(), LineEditor::max_line);  // refused keys are not shown
}

// Feeding too much is no error: the queue takes `max_pending` bytes and the other 100 are lost.
// Each x is a key of one byte, so counting keys counts the bytes kept.
TEST(Editing, KeysTypedAheadPastTheQueueAreDropped) {
    LineEditor ed;
    ed.feed(std::string(LineEditor::max_pending + 100, 'x'));
    EXPECT_EQ(ed.room(), 0u);
    int keys = 0;
    while (ed.take_key(true)) ++keys;
    EXPECT_EQ(keys, static_cast<int>(LineEditor::max_pending));
}

// A length of 0 means that the bytes so far may be the start of a longer key, so the caller has to
// wait. Once nothing more comes, the length is at least 1 in every row, so a reader always moves
// on.
struct KeyCase {
    const char* name;
    std::string keys;
    std::size_t waiting;  // length of the first key while more may come
    std::size_t settled;  // its length once nothing more comes
};

class KeyLength : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyLength, TakesOneWholeKey) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(key_length(c.keys, false), c.waiting) << c.name;
    EXPECT_EQ(key_length(c.keys, true), c.settled) << c.name;
}

// "\x1b[1;" gives 0 while more may come and 4 when settled. A byte that cannot belong to the key
// is left for the next one: "\x1b[1\n" gives 3, so the Enter survives, and \xc5 before A gives 1.
// An endless sequence is cut at 32 bytes even while waiting, so it cannot hold up the reader for
// good.
INSTANTIATE_TEST_SUITE_P(Keys, KeyLength,
                         ::testing::Values(KeyCase{"letter", "x2", 1, 1},
                                           KeyCase{"utf8_2",
                                                   "\xc5\xbc"
                                                   "2",
                                                   2, 2},
                                           KeyCase{"utf8_3", "\xe2\x82\xac", 3, 3},
                                           KeyCase{"utf8_4", "\xf0\x9f\x98\x80", 4, 4},
                                           KeyCase{"utf8_cut", "\xc5", 0, 1},
                                           KeyCase{"utf8_bad_second",
                                                   "\xc5"
                                                   "A",
                                                   1, 1},
                                           KeyCase{"overlong", "\xe0\x80\x80", 1, 1}, KeyCase{"stray", "\x80", 1, 1},
                                           KeyCase{"arrow", "\x1b[A2", 3, 3}, KeyCase{"f5", "\x1b[15~", 5, 5},
                                           KeyCase{"ss3", "\x1bOP", 3, 3}, KeyCase{"csi_cut", "\x1b[1;", 0, 4},
                                           KeyCase{"csi_broken", "\x1b[1\n", 3, 3}, KeyCase{"escape", "\x1b", 0, 1},
                                           KeyCase{"escape_escape", "\x1b\x1b[A", 1, 1},
                                           KeyCase{"escape_letter", "\x1bx", 1, 1},
                                           KeyCase{"escape_enter", "\x1b\r", 1, 1},
                                           KeyCase{"linux_f1", "\x1b[[A", 4, 4},
                                           KeyCase{"linux_f1_cut", "\x1b[[", 0, 3},
                                           KeyCase{"endless_csi", "\x1b[" + std::string(100, '1'), 32, 32}),
                         NAMED_BY(p.name));

// Keys arriving in batches, with an echo record; "quiet" answers a wait that times out.
class FakeKeys final : public KeySource {
public:
    std::deque<std::string> batches;
    std::string echoed;
    // One entry per call of `keys`, the failing ones too, so the tests can tell both how often the
    // keyboard was waited on and for how long.
    std::vector<int> timeouts;

    // Answers with the number of bytes put in `buf`, 0 when the wait ran out, or -1 when the
    // batches are used up, which `Keyboard` turns into `InputEnded`.
    long keys(char* buf, std::size_t cap, int timeout_ms) override {
        timeouts.push_back(timeout_ms);
        if (batches.empty()) return -1;
        std::string b = std::move(batches.front());
        batches.pop_front();
        if (b == "quiet") return 0;
        // A batch is handed over whole, so it has to fit in the reader's buffer.
        EXPECT_LE(b.size(), cap);
        std::copy(b.begin(), b.end(), buf);
        return static_cast<long>(b.size());
    }
    void echo(std::string_view text) override { echoed += text; }
};

TEST(Keyboard, ALineReadInPiecesIsShownOnce) {
    FakeKeys src;
    src.batches = {"NORTH NORTH\r"};
    Keyboard kb(src);
    EXPECT_EQ(kb.read_word(), "NORTH");
    EXPECT_EQ(kb.read_word(), "NORTH");
    EXPECT_EQ(src.echoed, "NORTH NORTH\n");
    EXPECT_EQ(src.timeouts.size(), 1u);  // the second word came without waiting
}

TEST(Keyboard, TheKeyWaitTakesOneKeyAndLeavesTheRest) {
    FakeKeys src;
    src.batches = {"3\r", "x2\r"};
    Keyboard kb(src);
    // The number takes its Enter with it, so the key wait that follows is not answered by what is
    // left of "3\r".
    EXPECT_EQ(kb.read_number(), 3);
    kb.wait_key();
    EXPECT_EQ(src.echoed, "3\n");  // the key shows nothing
    EXPECT_EQ(kb.read_number(), 2);
    EXPECT_EQ(src.echoed, "3\n2\n");
}

// The wait returns on \x1b alone, so the number read after it has to know "[" and "A" as the tail
// of that key and throw them away.
TEST(Keyboard, AKeyWaitEndsOnTheFirstByteOfASequenceAndDropsTheRestAsItComes) {
    FakeKeys src;
    src.batches = {"\x1b", "[", "A", "1\r"};
    Keyboard kb(src);
    kb.wait_key();
    EXPECT_EQ(src.timeouts, (std::vector<int>{-1}));  // no wait for the rest: the key was pressed
    EXPECT_EQ(kb.read_number(), 1);
    EXPECT_EQ(src.echoed, "1\n");  // "[A" never reached the line
}

TEST(Keyboard, ASequenceCutInALineGetsTheTimeASlowLinkNeeds) {
    FakeKeys src;
    src.batches = {"1\x1b", "[", "A", "\r"};
    Keyboard kb(src);
    EXPECT_EQ(kb.read_number(), 1);
    EXPECT_EQ(src.echoed, "1\n");
    // The first -1 brings "1\x1b". With the escape open, the next two waits are limited, one after
    // "\x1b" and one after "\x1b[". The A completes the arrow key, so the wait for Enter has no
    // limit again.
    EXPECT_EQ(src.timeouts, (std::vector<int>{-1, Keyboard::escape_wait_ms, Keyboard::escape_wait_ms, -1}));
    EXPECT_GE(Keyboard::escape_wait_ms, 500);
}

// Here the 2 is already queued behind the escape. It cannot continue a sequence, so it must not be
// dropped as a tail would be.
TEST(Keyboard, AnEscapeTypedAheadOfAKeyWaitLeavesTheNextKeysAlone) {
    FakeKeys src;
    src.batches = {"\x1b" "2\r"};
    Keyboard kb(src);
    kb.wait_key();
    EXPECT_EQ(kb.read_number(), 2);
}

// `line` is compared just where the status is a finished line, so the row that ends the input
// leaves it empty.
struct TerminalKeysCase {
    const char* name;
    std::string keys;
    std::string line;
    LineEditor::Status status = LineEditor::Status::line;
};

class TheTerminalsOwnKeys : public ::testing::TestWithParam<TerminalKeysCase> {};

// A terminal set with `stty erase ^H kill ^X werase undef eof ^Z`.
TEST_P(TheTerminalsOwnKeys, EditTheLine) {
    const TerminalKeysCase& c = GetParam();
    LineEditor ed;
    // The values are the control codes of ^H, ^X and ^Z, and -1 leaves an action without a key.
    // They are set before any key is fed, so the whole row is edited by them.
    ed.set_keys({.erase = 0x08, .kill = 0x18, .werase = -1, .eof = 0x1A});
    std::string echo;
    ed.feed(c.keys);
    EXPECT_EQ(ed.edit(echo, true), c.status) << c.name;
    if (c.status == LineEditor::Status::line) {
        EXPECT_EQ(ed.line(), c.line) << c.name;
    }
}

// A key that lost its action is ignored like other control keys: "ab", Ctrl-U, "c" gives "abc".
// Delete is the exception and goes on erasing beside ^H.
INSTANTIATE_TEST_SUITE_P(Keys, TheTerminalsOwnKeys,
                         ::testing::Values(TerminalKeysCase{"its_kill", "ab\x18" "cd\r", "cd\n"},
                                           TerminalKeysCase{"ctrl_u_is_not_kill_there", "ab\x15" "c\r", "abc\n"},
                                           TerminalKeysCase{"its_erase", "ab\x08\r", "a\n"},
                                           TerminalKeysCase{"delete_erases_too", "ab\x7f\r", "a\n"},
                                           TerminalKeysCase{"werase_turned_off", "ab c\x17\r", "ab c\n"},
                                           TerminalKeysCase{"its_eof", "\x1a", "", LineEditor::Status::ended},
                                           TerminalKeysCase{"ctrl_d_is_not_eof_there", "\x04" "1\r", "1\n"}),
                         NAMED_BY(p.name));

// The key wait ends on the escape, so the quiet spell falls in the number read. It closes the open
// sequence and must not be taken for the end of the input, and the 5 after it counts as typed.
TEST(Keyboard, EscapeAloneCountsOnceTheKeyboardGoesQuiet) {
    FakeKeys src;
    src.batches = {"\x1b", "quiet", "5\r"};
    Keyboard kb(src);
    kb.wait_key();
    EXPECT_EQ(kb.read_number(), 5);
    EXPECT_EQ(src.echoed, "5\n");
}

// The line finished earlier is still delivered, and the end shows as an exception from the next
// read, not as some number.
TEST(Keyboard, CtrlDOnAnEmptyLineEndsTheInput) {
    FakeKeys src;
    src.batches = {"1\r", "\x04"};
    Keyboard kb(src);
    EXPECT_EQ(kb.read_number(), 1);
    EXPECT_THROW(kb.read_number(), InputEnded);
}

TEST(Keyboard, AKeyboardThatIsGoneEndsReadsAndTheKeyWait) {
    FakeKeys gone;
    // Two keyboards, so that the word read and the key wait each meet the missing source on their
    // own first call.
    Keyboard a(gone), b(gone);
    EXPECT_THROW(a.read_word(), InputEnded);
    EXPECT_THROW(b.wait_key(), InputEnded);
}

}  // namespace
}  // namespace szkolne::test
