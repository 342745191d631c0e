// The manual pages' table of the game's words against the words themselves: names, defaults and placeholders.
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "param_names.hpp"
#include "story/words.hpp"

namespace szkolne::test {
namespace {

struct ManualCase {
    const char* name;
    const char* page;     // from the source tree's top
    const char* section;  // the heading the table stands under
};

struct Row {
    std::vector<std::string> cells;
    int line = 0;  // where the row begins in the page
};

std::string read_page(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of the first table under `.SH section`, each cell's text blocks
// (T{ ... T}) joined into one line; empty when there is none.
std::vector<Row> table_rows(const std::string& page, const std::string& section) {
    std::istringstream in(page);
    std::vector<Row> rows;
    std::string line;
    int number = 0;
    bool in_section = false, in_table = false, in_format = false, in_block = false;
    while (std::getline(in, line)) {
        ++number;
        if (line.starts_with(".SH ")) in_section = line == ".SH " + section;
        if (!in_section) continue;
        if (!in_table) {
            in_table = in_format = line == ".TS";
            continue;
        }
        if (line == ".TE") break;
        if (in_format) {
            in_format = !line.ends_with('.');  // the options, then the columns' formats up to a full stop
            continue;
        }
        if (line.starts_with(".\\\"") || line == "_") continue;
        if (in_block) {
            if (line == ".br") continue;  // a line of its own in the cell: a page word's second default
            if (!line.starts_with("T}")) {
                std::string& cell = rows.back().cells.back();
                cell += cell.empty() ? line : " " + line;
                continue;
            }
            in_block = false;
            line = line.substr(2);
            if (line.empty()) continue;
            if (line[0] != '@') {
                ADD_FAILURE() << "line " << number << ": text after T} that is not the next cell";
                continue;
            }
            line = line.substr(1);
        } else {
            rows.push_back({{}, number});
        }
        // The row's (next) cells, the last of them perhaps a text block's start.
        for (std::size_t at = 0;;) {
            const std::size_t tab = line.find('@', at);
            const std::string cell = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            if (cell == "T{") {
                rows.back().cells.emplace_back();
                in_block = true;
                if (tab != std::string::npos) ADD_FAILURE() << "line " << number << ": text after T{";
                break;
            }
            rows.back().cells.push_back(cell);
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
    }
    return rows;
}

// The text a reader sees for roff's escapes in the table: \  (a blank
// that stays), \: (a place to break, unseen), \e, \- and \&. Any other
// escape is refused, so the table cannot say what this test does not read.
std::string unescape(const std::string& roff, int line) {
    std::string out;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] != '\\') {
            out += roff[i];
            continue;
        }
        const char next = i + 1 < roff.size() ? roff[i + 1] : '\0';
        ++i;
        switch (next) {
            case ' ': out += ' '; break;
            case ':': break;
            case 'e': out += '\\'; break;
            case '-': out += '-'; break;
            case '&': break;
            default: ADD_FAILURE() << "line " << line << ": an escape the table should not need: \\" << next;
        }
    }
    return out;
}

// The default between its quotes.
std::string quoted(const std::string& cell, int line) {
    if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"') {
        ADD_FAILURE() << "line " << line << ": a default not between quotes: " << cell;
        return cell;
    }
    return unescape(cell.substr(1, cell.size() - 2), line);
}

// "{a} {b}" as the words' own list says it: "a b".
std::string placeholder_list(const std::string& cell, int line) {
    std::istringstream in(cell);
    std::string one, list;
    while (in >> one) {
        if (one.size() < 3 || one.front() != '{' || one.back() != '}')
            ADD_FAILURE() << "line " << line << ": not a placeholder: " << one;
        else
            list += (list.empty() ? "" : " ") + one.substr(1, one.size() - 2);
    }
    return list;
}

// A page word's two defaults, `pl: "..." other: "..."`: the Polish one and the one for any other language.
std::pair<std::string, std::string> two_defaults(const std::string& cell, int line) {
    const std::string between = "\" other: \"";
    const std::size_t split = cell.find(between);
    if (!cell.starts_with("pl: ") || split == std::string::npos) {
        ADD_FAILURE() << "line " << line << ": not pl: \"...\" other: \"...\": " << cell;
        return {};
    }
    return {quoted(cell.substr(4, split + 1 - 4), line), quoted(cell.substr(split + between.size() - 1), line)};
}

class ManualWords : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualWords, ListEveryWordInOrderWithItsDefaultAndPlaceholders) {
    const ManualCase& c = GetParam();
    const std::string path = std::string(SZKOLNE_TEST_DATA) + "/../../" + c.page;
    const std::string page = read_page(path);
    ASSERT_FALSE(page.empty()) << path;
    std::vector<Row> rows = table_rows(page, c.section);
    ASSERT_FALSE(rows.empty()) << "no table under .SH " << c.section << " in " << c.page;
    rows.erase(rows.begin());  // the heading
    const std::span<const PageWordInfo> page_words = page_word_table();
    ASSERT_EQ(rows.size(), word_count + page_words.size()) << c.page << ": the engine's words, then the page's";
    for (std::size_t i = 0; i < word_count; ++i) {
        const WordInfo& word = word_info(static_cast<Word>(i));
        const Row& row = rows[i];
        ASSERT_EQ(row.cells.size(), 3u) << c.page << ":" << row.line;
        EXPECT_EQ(row.cells[0], word.name) << c.page << ":" << row.line;
        EXPECT_EQ(quoted(row.cells[1], row.line), word.text) << c.page << ":" << row.line << " " << word.name;
        EXPECT_EQ(placeholder_list(row.cells[2], row.line), word.placeholders)
            << c.page << ":" << row.line << " " << word.name;
    }
    for (std::size_t i = 0; i < page_words.size(); ++i) {
        const PageWordInfo& word = page_words[i];
        const Row& row = rows[word_count + i];
        ASSERT_EQ(row.cells.size(), 3u) << c.page << ":" << row.line;
        EXPECT_EQ(row.cells[0], word.name) << c.page << ":" << row.line;
        const auto [polish, english] = two_defaults(row.cells[1], row.line);
        EXPECT_EQ(polish, word.polish) << c.page << ":" << row.line << " " << word.name;
        EXPECT_EQ(english, word.english) << c.page << ":" << row.line << " " << word.name;
        EXPECT_EQ(placeholder_list(row.cells[2], row.line), word.placeholders)
            << c.page << ":" << row.line << " " << word.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualWords,
                         ::testing::Values(ManualCase{"english", "man/szkolne-rpg.5", "WORDS"},
                                           ManualCase{"polish", "man/pl/man5/szkolne-rpg.5", "SŁOWA GRY"}),
                         NAMED_BY(p.name));

}  // namespace
}  // namespace szkolne::test
