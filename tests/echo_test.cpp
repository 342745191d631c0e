// The echo of a typed line on a screen of a given width: erasing puts back
// exactly what was there, also where the terminal wrapped the line.
#include <gtest/gtest.h>

#include <vector>

#include "console/console.hpp"
#include "console/line_editor.hpp"
#include "console/text.hpp"
#include "param_names.hpp"

namespace szkolne::test {
namespace {

// Just enough of a terminal (as xterm does it) to see what the echo leaves
// on the screen: the cursor waits on the last cell after filling it (pending
// wrap) and wraps when the next character comes; a Backspace there moves left
// from the last cell. Cursor up (A), to a column (G), erase to the end (K).
class Screen {
public:
    explicit Screen(int width) : width_(width) { rows_.emplace_back(); }

    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::size_t j = i + 2;
                int n = 0;
                bool has_n = false;
                while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') n = n * 10 + (bytes[j++] - '0'), has_n = true;
                if (!has_n) n = 1;
                control(bytes[j], n);
                i = j + 1;
                continue;
            }
            const char32_t c = next_char(bytes, i);
            if (c == '\r') {
                col_ = 0, pending_ = false;
            } else if (c == '\n') {
                col_ = 0, pending_ = false, ++row_;  // the terminal's ONLCR
            } else if (c == '\b') {
                pending_ = false;
                if (col_ > 0) --col_;
            } else {
                print(c);
            }
        }
    }

    // The rows' text, blanks at their ends left out.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& r : rows_) {
            std::string line;
            for (const auto& cell : r) line += cell.empty() ? " " : cell;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out.push_back(line);
        }
        while (out.size() > 1 && out.back().empty()) out.pop_back();
        return out;
    }
    int row() const { return row_; }
    int col() const { return col_; }

private:
    void control(char final, int n) {
        pending_ = false;
        if (final == 'A') row_ = std::max(0, row_ - n);
        if (final == 'G') col_ = std::min(n, width_) - 1;
        if (final == 'K') {
            auto& r = cells_of(row_);
            for (int c = col_; c < width_; ++c) r[static_cast<std::size_t>(c)].clear();
        }
    }

    void print(char32_t c) {
        const int w = cells(c);
        if (pending_ || col_ + w > width_) {
            col_ = 0, ++row_, pending_ = false;
        }
        auto& r = cells_of(row_);
        std::string ch;
        encode(c, ch);
        r[static_cast<std::size_t>(col_)] = ch;
        if (w == 2) r[static_cast<std::size_t>(col_ + 1)] = "";
        col_ += w;
        if (col_ >= width_) col_ = width_ - 1, pending_ = true;
    }

    std::vector<std::string>& cells_of(int row) {
        while (static_cast<int>(rows_.size()) <= row) rows_.emplace_back();
        auto& r = rows_[static_cast<std::size_t>(row)];
        r.resize(static_cast<std::size_t>(width_));
        return r;
    }

    static void encode(char32_t c, std::string& out) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18)), out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    int width_;
    std::vector<std::vector<std::string>> rows_;
    int row_ = 0;
    int col_ = 0;
    bool pending_ = false;
};

struct EchoCase {
    const char* name;
    int width;
    std::string prompt;
    std::string keys;  // no Enter: the line stays on the screen as typed
    std::vector<std::string> screen;
    int row, col;  // where the cursor ends
};

class EchoOnAScreen : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoOnAScreen, ShowsExactlyWhatIsLeftOfTheLine) {
    const EchoCase& c = GetParam();
    Screen screen(c.width);
    screen.feed(c.prompt);
    int column = 0;
    for (std::size_t i = 0; i < c.prompt.size();) column += cells(next_char(c.prompt, i));
    LineEditor ed;
    EchoLine line;
    // A key at a time, as a player types.
    for (char k : c.keys) {
        std::string echo;
        ed.feed(std::string_view(&k, 1));
        ed.edit(echo, false);
        screen.feed(line.render(echo, c.width, column));
    }
    EXPECT_EQ(screen.rows(), c.screen) << c.name;
    EXPECT_EQ(screen.row(), c.row) << c.name;
    EXPECT_EQ(screen.col(), c.col) << c.name;
}

using Rows = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Table, EchoOnAScreen,
    ::testing::Values(EchoCase{"plain", 20, "? ", "NORTX\x7fH", Rows{"? NORTH"}, 0, 7},
                      // "ABC" fills the row to its last cell; the erase takes the C, not the B.
                      EchoCase{"erase_at_the_edge", 10, "Gdzie? ", "ABC\x7f", Rows{"Gdzie? AB"}, 0, 9},
                      EchoCase{"erase_back_across_the_wrap", 10, "Gdzie? ", "ABCDEFG\x7f\x7f\x7f\x7f\x7f",
                               Rows{"Gdzie? AB"}, 0, 9},
                      EchoCase{"erase_then_type_again", 10, "Gdzie? ", "ABCD\x7f\x7fXY", Rows{"Gdzie? ABX", "Y"}, 1, 1},
                      EchoCase{"ctrl_u_on_a_wrapped_line", 8, "> ", "NORTH NORTH SOUTH\x15", Rows{">"}, 0, 2},
                      EchoCase{"ctrl_w_across_the_wrap", 8, "> ", "AB CDEFGHIJ\x17", Rows{"> AB"}, 0, 5},
                      // A wide character that does not fit goes to the next row whole, and comes back.
                      EchoCase{"wide_at_the_edge", 10, "Gdzie? AB", "\xf0\x9f\x98\x80", Rows{"Gdzie? AB", "\xf0\x9f\x98\x80"},
                               1, 2},
                      EchoCase{"wide_erased", 10, "Gdzie? A", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\x7f\x7f", Rows{"Gdzie? A"},
                               0, 8},
                      EchoCase{"with_a_combining_mark", 10, "? ", "ae\xcc\x81\x7f", Rows{"? a"}, 0, 3}),
    NAMED_BY(p.name));

TEST(EchoOnAScreen, WithoutAKnownWidthErasesByStepsBack) {
    EchoLine line;
    int column = 2;
    EXPECT_EQ(line.render("ab\x7f", 0, column), "ab\b \b");
    EXPECT_EQ(column, 3);
    EXPECT_EQ(line.render("\xf0\x9f\x98\x80\x7f", 0, column), "\xf0\x9f\x98\x80\b\b  \b\b");
    EXPECT_EQ(column, 3);
}

}  // namespace
}  // namespace szkolne::test
